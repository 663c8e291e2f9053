/*
 * Turns a Model3dsFile into nested little-endian chunks and builds simple cube and grid objects.
 * ChunkWriter appends to one byte vector: begin() writes an id and a zero length and pushes the
 * chunk's start, and end() pops it and patches the length, so begin() and end() calls must pair up
 * like brackets. The helpers in the anonymous namespace write materials, objects and keyframer
 * nodes through one writer. write3ds() nests them under one root chunk, and writeFile() stores the
 * result. The cube makers share the side table kCubeSides and sideCorner().
 */
#include "common/writer_3ds.h"

#include <cstdio>
#include <cstring>

// The stack holds the offset of each open chunk's id, so chunks can nest; the zero length is a
// placeholder that end() overwrites.
void ChunkWriter::begin(uint16_t id) {
    openChunks.push_back(bytes.size());
    u16(id);
    u32(0);
}

// The length covers the whole chunk: 2 id bytes, 4 length bytes and the content. A chunk opened at
// offset 10 with 4 content bytes ends at size 20, so 10 is patched in at offset 12. Precondition:
// a chunk is open.
void ChunkWriter::end() {
    const size_t start = openChunks.back();
    openChunks.pop_back();
    patchU32(start + 2, static_cast<uint32_t>(bytes.size() - start));
}

void ChunkWriter::u8(uint8_t v) {
    bytes.push_back(v);
}

// Low byte first, whatever the host's byte order.
void ChunkWriter::u16(uint16_t v) {
    bytes.push_back(static_cast<uint8_t>(v));
    bytes.push_back(static_cast<uint8_t>(v >> 8));
}

void ChunkWriter::u32(uint32_t v) {
    for (int i = 0; i < 4; ++i) {
        bytes.push_back(static_cast<uint8_t>(v >> (8 * i)));
    }
}

// memcpy copies the float's bit pattern exactly without breaking aliasing rules, then the bits go
// out as a little-endian u32.
void ChunkWriter::f32(float v) {
    uint32_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    u32(bits);
}

void ChunkWriter::floats(std::initializer_list<float> values) {
    for (float v : values) {
        f32(v);
    }
}

// The characters are followed by a terminating 0, so an empty string takes one byte.
void ChunkWriter::cstr(const std::string& s) {
    bytes.insert(bytes.end(), s.begin(), s.end());
    bytes.push_back(0);
}

// Overwrites four bytes that are already written, so offset + 3 must lie inside bytes.
void ChunkWriter::patchU32(size_t offset, uint32_t v) {
    for (int i = 0; i < 4; ++i) {
        bytes[offset + i] = static_cast<uint8_t>(v >> (8 * i));
    }
}

namespace {

// A colour is an outer chunk of the given id wrapping an inner chunk that holds three floats.
void writeColour(ChunkWriter& w, uint16_t id, const std::array<float, 3>& c) {
    w.begin(id);
    w.begin(0x0010);
    w.floats({c[0], c[1], c[2]});
    w.end();
    w.end();
}

// Stores value * 100, rounded half away from zero, as a signed 16-bit integer: 0.126 gives 12.6 +
// 0.5 = 13.1, truncated to 13, and -0.126 gives -13.
void writePercentage(ChunkWriter& w, uint16_t id, float value) {
    w.begin(id);
    w.begin(0x0030);
    w.u16(static_cast<uint16_t>(static_cast<int16_t>(value * 100.0f + (value < 0 ? -0.5f : 0.5f))));
    w.end();
    w.end();
}

// A map with an empty file name writes nothing at all. Otherwise the chunk holds the strength
// percentage (0.5 added, then truncated), the file name, and then five float parameters in a fixed
// order.
void writeMap(ChunkWriter& w, uint16_t id, const Model3dsMap& map) {
    if (map.fileName.empty()) {
        return;
    }
    w.begin(id);
    w.begin(0x0030);
    w.u16(static_cast<uint16_t>(static_cast<int16_t>(map.strength * 100.0f + 0.5f)));
    w.end();
    w.begin(0xA300);
    w.cstr(map.fileName);
    w.end();
    const std::pair<uint16_t, float> params[] = {{0xA354, map.uScale},
                                                 {0xA356, map.vScale},
                                                 {0xA358, map.uOffset},
                                                 {0xA35A, map.vOffset},
                                                 {0xA35C, map.rotation}};
    for (const auto& [paramId, value] : params) {
        w.begin(paramId);
        w.f32(value);
        w.end();
    }
    w.end();
}

void writeMaterial(ChunkWriter& w, const Model3dsMaterial& m) {
    w.begin(0xAFFF);
    w.begin(0xA000);
    w.cstr(m.name);
    w.end();
    writeColour(w, 0xA010, m.ambient);
    writeColour(w, 0xA020, m.diffuse);
    writeColour(w, 0xA030, m.specular);
    writePercentage(w, 0xA040, m.shininess);
    writePercentage(w, 0xA050, m.shininessStrength);
    // A shading value outside 0..4 leaves out its chunk entirely.
    if (m.shading >= 0 && m.shading <= 4) {
        w.begin(0xA100);
        w.u16(static_cast<uint16_t>(m.shading));
        w.end();
    }
    writeMap(w, 0xA200, m.textureMap);
    writeMap(w, 0xA33A, m.textureMap2);
    writeMap(w, 0xA210, m.opacityMap);
    writeMap(w, 0xA230, m.bumpMap);
    writeMap(w, 0xA204, m.specularMap);
    w.end();
}

// Counts and indices are narrowed to 16 bits without a check, so vertices, texture coordinates,
// faces and group sizes must each stay at or below 65535.
void writeObject(ChunkWriter& w, const Model3dsObject& o) {
    w.begin(0x4000);
    w.cstr(o.name);
    w.begin(0x4100);
    w.begin(0x4110);
    w.u16(static_cast<uint16_t>(o.vertices.size()));
    for (const auto& v : o.vertices) {
        w.floats({v[0], v[1], v[2]});
    }
    w.end();
    if (!o.texCoords.empty()) {
        w.begin(0x4140);
        w.u16(static_cast<uint16_t>(o.texCoords.size()));
        for (const auto& t : o.texCoords) {
            w.floats({t[0], t[1]});
        }
        w.end();
    }
    // Twelve floats: the x, y and z axes, then the origin, as placeObject() fills them.
    if (o.hasAxes) {
        w.begin(0x4160);
        for (float v : o.axes) {
            w.f32(v);
        }
        w.end();
    }
    w.begin(0x4120);
    w.u16(static_cast<uint16_t>(o.faces.size()));
    for (const auto& f : o.faces) {
        w.u16(f[0]);
        w.u16(f[1]);
        w.u16(f[2]);
        w.u16(0x0007); // all three edges visible
    }
    // The group and smoothing chunks nest inside the face-list chunk, which is closed only after
    // them.
    for (const Model3dsGroup& g : o.groups) {
        w.begin(0x4130);
        w.cstr(g.material);
        w.u16(static_cast<uint16_t>(g.faces.size()));
        for (uint16_t face : g.faces) {
            w.u16(face);
        }
        w.end();
    }
    // No count is written, so there must be exactly one word per face for a reader to pair them
    // up.
    if (!o.smoothing.empty()) {
        w.begin(0x4150);
        for (uint32_t word : o.smoothing) {
            w.u32(word);
        }
        w.end();
    }
    w.end(); // face list
    w.end(); // triangle mesh
    w.end(); // named object
}

// Track header: flags, two words (the second is the frame total), key count.
void writeTrackHeader(ChunkWriter& w, uint32_t frameCount, size_t keys) {
    w.u16(0);
    w.u32(0);
    w.u32(frameCount);
    w.u32(static_cast<uint32_t>(keys));
}

// Each node's id is its index, and parent 0xFFFF makes every node a root. Each key holds its
// frame, a zero word, then its values; rotation keys put the angle before the axis.
void writeNode(ChunkWriter& w, const Model3dsNode& n, uint16_t nodeId, uint32_t frameCount) {
    w.begin(0xB002);
    w.begin(0xB030); // node id
    w.u16(nodeId);
    w.end();
    w.begin(0xB010);
    w.cstr(n.objectName);
    w.u16(0);
    w.u16(0);
    w.u16(0xFFFF); // no parent
    w.end();
    if (n.hasPivot) {
        w.begin(0xB013);
        w.floats({n.pivot[0], n.pivot[1], n.pivot[2]});
        w.end();
    }
    if (!n.positionKeys.empty()) {
        w.begin(0xB020);
        writeTrackHeader(w, frameCount, n.positionKeys.size());
        for (const auto& k : n.positionKeys) {
            w.u32(k.frame);
            w.u16(0);
            w.floats({k.x, k.y, k.z});
        }
        w.end();
    }
    if (!n.rotationKeys.empty()) {
        w.begin(0xB021);
        writeTrackHeader(w, frameCount, n.rotationKeys.size());
        for (const auto& k : n.rotationKeys) {
            w.u32(k.frame);
            w.u16(0);
            w.floats({k.angle, k.x, k.y, k.z});
        }
        w.end();
    }
    w.end();
}

void writeVersion(ChunkWriter& w) {
    w.begin(0x0002);
    w.u32(3);
    w.end();
}

} // namespace

// versionLast chooses whether the version chunk comes first inside the root or after the mesh and
// keyframer sections. The keyframer section and its frame range are written only when there are
// nodes.
std::vector<uint8_t> write3ds(const Model3dsFile& model) {
    ChunkWriter w;
    w.begin(0x4D4D);
    if (!model.versionLast) {
        writeVersion(w);
    }
    w.begin(0x3D3D);
    w.begin(0x3D3E); // mesh version
    w.u32(3);
    w.end();
    for (const Model3dsMaterial& m : model.materials) {
        writeMaterial(w, m);
    }
    for (const Model3dsObject& o : model.objects) {
        writeObject(w, o);
    }
    w.end();
    if (!model.nodes.empty()) {
        w.begin(0xB000);
        w.begin(0xB008); // active frame range
        w.u32(0);
        w.u32(model.frameCount);
        w.end();
        for (size_t i = 0; i < model.nodes.size(); ++i) {
            writeNode(w, model.nodes[i], static_cast<uint16_t>(i), model.frameCount);
        }
        w.end();
    }
    if (model.versionLast) {
        writeVersion(w);
    }
    w.end();
    return w.bytes;
}

// Returns false if the file cannot be opened, written or closed. An empty vector gives an empty
// file without calling fwrite. fclose runs even after a failed write, so the handle is always
// released.
bool writeFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) {
        return false;
    }
    const bool ok = bytes.empty() || std::fwrite(bytes.data(), bytes.size(), 1, f) == 1;
    return std::fclose(f) == 0 && ok;
}

// XOR is its own inverse, so a second call with the same mask restores the bytes; mask 0 leaves
// them unchanged.
void scrambleBytes(std::vector<uint8_t>& bytes, uint8_t mask) {
    for (uint8_t& b : bytes) {
        b ^= mask;
    }
}

namespace {

using V3 = std::array<float, 3>;

// Corners taken counter-clockwise in (u, v) wind counter-clockwise seen from outside. For -x: u =
// +z, v = +y, and u x v = -x.
struct CubeSide {
    V3 normal, u, v; // u x v = normal
};

// -x, +x, -y, +y, -z, +z.
const CubeSide kCubeSides[6] = {
    {{-1, 0, 0}, {0, 0, 1}, {0, 1, 0}}, {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
    {{0, -1, 0}, {1, 0, 0}, {0, 0, 1}}, {{0, 1, 0}, {0, 0, 1}, {1, 0, 0}},
    {{0, 0, -1}, {0, 1, 0}, {1, 0, 0}}, {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}},
};

// Corners 0..3 walk (-u,-v), (+u,-v), (+u,+v), (-u,+v). On the +z side with half = 1, corner 2 is
// (1, 1, 1).
V3 sideCorner(const CubeSide& s, float half, int corner) {
    static const float su[4] = {-1, 1, 1, -1};
    static const float sv[4] = {-1, -1, 1, 1};
    V3 p;
    for (int k = 0; k < 3; ++k) {
        p[k] = half * (s.normal[k] + su[corner] * s.u[k] + sv[corner] * s.v[k]);
    }
    return p;
}

// Bit 0 stands for +x, bit 1 for +y and bit 2 for +z, matching the vertex order sharedCube()
// creates: (h, -h, h) maps to index 5.
uint16_t sharedCornerIndex(const V3& p) {
    return static_cast<uint16_t>((p[0] > 0 ? 1 : 0) | (p[1] > 0 ? 2 : 0) | (p[2] > 0 ? 4 : 0));
}

// Eight shared corners with no texture coordinates and no smoothing words, which the callers add.
// Faces follow kCubeSides, two per side.
Model3dsObject sharedCube(const std::string& name, float size) {
    Model3dsObject o;
    o.name = name;
    const float h = size / 2;
    for (int i = 0; i < 8; ++i) {
        o.vertices.push_back({i & 1 ? h : -h, i & 2 ? h : -h, i & 4 ? h : -h});
    }
    for (const CubeSide& s : kCubeSides) {
        uint16_t c[4];
        for (int k = 0; k < 4; ++k) {
            c[k] = sharedCornerIndex(sideCorner(s, h, k));
        }
        o.faces.push_back({c[0], c[1], c[2]});
        o.faces.push_back({c[0], c[2], c[3]});
    }
    return o;
}

} // namespace

// With shared vertices all twelve faces share word 1, so the reader smooths across the corners.
// Otherwise each side gets four vertices of its own, mapped 0..1, and its own bit 1 << side,
// giving six flat sides.
Model3dsObject makeCube(const std::string& name, float size, bool sharedVertices) {
    if (sharedVertices) {
        Model3dsObject o = sharedCube(name, size);
        o.smoothing.assign(o.faces.size(), 1);
        return o;
    }
    Model3dsObject o;
    o.name = name;
    const float h = size / 2;
    static const float uv[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    for (int side = 0; side < 6; ++side) {
        const uint16_t base = static_cast<uint16_t>(o.vertices.size());
        for (int k = 0; k < 4; ++k) {
            o.vertices.push_back(sideCorner(kCubeSides[side], h, k));
            o.texCoords.push_back({uv[k][0], uv[k][1]});
        }
        o.faces.push_back({base, static_cast<uint16_t>(base + 1), static_cast<uint16_t>(base + 2)});
        o.faces.push_back({base, static_cast<uint16_t>(base + 2), static_cast<uint16_t>(base + 3)});
        o.smoothing.insert(o.smoothing.end(), 2, 1u << side);
    }
    return o;
}

// The vertex indices stay shared but each side gets its own bit, so readers that smooth by word
// see six flat sides.
Model3dsObject makeSplitCube(const std::string& name, float size) {
    Model3dsObject o = sharedCube(name, size);
    for (int side = 0; side < 6; ++side) {
        o.smoothing.insert(o.smoothing.end(), 2, 1u << side);
    }
    return o;
}

// Builds (cols + 1) * (rows + 1) vertices row by row from -size/2; cols = rows = 2 gives 9
// vertices and 8 faces. Each cell becomes a, b, d and a, d, c, counter-clockwise seen from +z,
// with v rising along +y.
Model3dsObject makeGrid(const std::string& name, int cols, int rows, float size) {
    Model3dsObject o;
    o.name = name;
    for (int j = 0; j <= rows; ++j) {
        for (int i = 0; i <= cols; ++i) {
            const float u = float(i) / cols, v = float(j) / rows;
            o.vertices.push_back({(u - 0.5f) * size, (v - 0.5f) * size, 0.0f});
            o.texCoords.push_back({u, v});
        }
    }
    for (int j = 0; j < rows; ++j) {
        for (int i = 0; i < cols; ++i) {
            const uint16_t a = static_cast<uint16_t>(j * (cols + 1) + i);
            const uint16_t b = static_cast<uint16_t>(a + 1);
            const uint16_t c = static_cast<uint16_t>(a + cols + 1);
            const uint16_t d = static_cast<uint16_t>(c + 1);
            o.faces.push_back({a, b, d});
            o.faces.push_back({a, d, c});
        }
    }
    o.smoothing.assign(o.faces.size(), 1);
    return o;
}

// Vertices are transformed into world space and the same axes and origin are recorded, so the
// stored vertices are already placed and the axes describe the frame they came from.
void placeObject(Model3dsObject& object, const std::array<float, 3>& xAxis,
                 const std::array<float, 3>& yAxis, const std::array<float, 3>& zAxis,
                 const std::array<float, 3>& origin) {
    for (auto& p : object.vertices) {
        std::array<float, 3> world;
        for (int k = 0; k < 3; ++k) {
            world[k] = origin[k] + p[0] * xAxis[k] + p[1] * yAxis[k] + p[2] * zAxis[k];
        }
        p = world;
    }
    object.axes = {xAxis[0], xAxis[1], xAxis[2], yAxis[0],  yAxis[1],  yAxis[2],
                   zAxis[0], zAxis[1], zAxis[2], origin[0], origin[1], origin[2]};
    object.hasAxes = true;
}
