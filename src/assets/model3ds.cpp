/*
 * Reads a 3DS chunk file held in memory into Mesh3ds. loadFile reads the whole file and unmasks
 * its bytes, describeModelFault walks the chunk tree on its own and keeps the first structural
 * fault as text, and parse then reads materials, named triangle meshes and keyframer nodes. After
 * reading, parse pairs nodes with objects, tabulates the tracks, moves vertices into object space
 * and builds shading data, then drops the reader state. Every read goes through readPos with a
 * readError flag that is set on a failed read and cleared by seek; a failed read returns 0.
 */
#include "assets/model3ds.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <sys/stat.h>

namespace {

// Chunk ids the reader uses.
enum : uint16_t {
    kMain = 0x4D4D,
    kEditor = 0x3D3D,
    kNamedObject = 0x4000,
    kTriangleMesh = 0x4100,
    kVertexList = 0x4110,
    kFaceList = 0x4120,
    kFaceMaterial = 0x4130,
    kSmoothGroups = 0x4150,
    kMapCoords = 0x4140,
    kLocalAxes = 0x4160,
    kMaterial = 0xAFFF,
    kMatName = 0xA000,
    kMatAmbient = 0xA010,
    kMatDiffuse = 0xA020,
    kMatSpecular = 0xA030,
    kMatShininess = 0xA040,
    kMatShinStrength = 0xA050,
    kMatWireAbsolute = 0xA085,
    kMatShading = 0xA100,
    kMatTexture = 0xA200,
    kMatSpecularMap = 0xA204,
    kMatOpacityMap = 0xA210,
    kMatReflectionMap = 0xA220,
    kMatBumpMap = 0xA230,
    kMatTexture2 = 0xA33A,
    kMapFileName = 0xA300,
    kMapUScale = 0xA354,
    kMapVScale = 0xA356,
    kMapUOffset = 0xA358,
    kMapVOffset = 0xA35A,
    kMapRotation = 0xA35C,
    kPercentInt = 0x0030,
    kPercentFloat = 0x0031,
    kColourFloat = 0x0010,
    kColourByte = 0x0011,
    kColourByteGamma = 0x0012,
    kColourFloatGamma = 0x0013,
    kKeyframer = 0xB000,
    kObjectNode = 0xB002,
    kNodeHeader = 0xB010,
    kPivot = 0xB013,
    kPositionTrack = 0xB020,
    kRotationTrack = 0xB021,
};

// A key header is a 4-byte frame number and 2-byte flags; each of five flag bits adds one more
// 4-byte value after it.
constexpr size_t kKeyHeaderSize = 6;

// Uses the current errno, so callers call it straight after the failing call.
std::string describeErrno() {
    return std::strerror(errno);
}
// Smallest size of one key, with no flagged extras; it is only used to bound the key count.
constexpr size_t kPositionKeySize = kKeyHeaderSize + 12;
constexpr size_t kRotationKeySize = kKeyHeaderSize + 16;

// dataStart is always start + 6, the size of the id and length header; end is clamped to the file
// size.
struct Chunk {
    uint16_t id = 0;
    uint32_t start = 0;
    uint32_t dataStart = 0;
    uint32_t end = 0;
};

// ---- primitive reads: a value fits only when it ends strictly before the last byte ----------

bool fits(Mesh3ds& m, size_t width) {
    // Example: with fileSize 10, a 2-byte read at readPos 7 fits (9 < 10) but one at readPos 8
    // does not (10 is not below 10). readError then stays set until the next seek.
    if (!m.fileData.empty() && uint64_t(m.readPos) + width < m.fileSize) {
        return true;
    }
    m.readError = true;
    return false;
}

// Assembles the bytes least significant first; on failure readPos does not move, so every later
// read at that position also fails.
uint32_t readLittleEndian(Mesh3ds& m, size_t width) {
    if (!fits(m, width)) {
        return 0;
    }
    uint32_t v = 0;
    for (size_t i = 0; i < width; ++i) {
        v |= uint32_t(m.fileData[m.readPos + i]) << (8 * i);
    }
    m.readPos += static_cast<uint32_t>(width);
    return v;
}

uint8_t readByte(Mesh3ds& m) {
    return static_cast<uint8_t>(readLittleEndian(m, 1));
}
uint16_t readUint16(Mesh3ds& m) {
    return static_cast<uint16_t>(readLittleEndian(m, 2));
}
int16_t readInt16(Mesh3ds& m) {
    return static_cast<int16_t>(readUint16(m));
}
uint32_t readUint32(Mesh3ds& m) {
    return readLittleEndian(m, 4);
}

// Copies the 32 bits into a float, so the bytes are taken as an IEEE single-precision value.
float readFloat(Mesh3ds& m) {
    uint32_t bits = readLittleEndian(m, 4);
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

Float3 readFloat3(Mesh3ds& m) {
    Float3 v;
    for (float& c : v) {
        c = readFloat(m);
    }
    return v;
}

void seek(Mesh3ds& m, uint64_t p) {
    // Clamping to the last byte means no read fits after a seek past the data, yet the walk loops
    // still see a position and end. Clearing readError makes the flag cover only reads since the
    // latest seek.
    m.readPos = m.fileSize == 0 ? 0 : static_cast<uint32_t>(std::min<uint64_t>(p, m.fileSize - 1));
    m.readError = false;
}

// Bytes up to a NUL, at most max - 1 of them; the character at the limit is consumed and dropped.
std::string readString(Mesh3ds& m, size_t max) {
    std::string s;
    for (;;) {
        const uint8_t c = readByte(m);
        if (c == 0 || s.size() + 1 >= max) {
            break; // also ends at the end of the data, where reads come back as 0
        }
        s.push_back(static_cast<char>(c));
    }
    return s;
}

// A chunk that claims less than its own header still spans the header, and none reaches past
// the file: every skip moves forward and every walk ends.
Chunk readHeader(Mesh3ds& m) {
    // Example: a chunk at byte 100 claiming 2 bytes ends at 106; one claiming 1000 bytes in a
    // 500-byte file ends at 500.
    Chunk c;
    c.start = m.readPos;
    c.id = readUint16(m);
    const uint32_t length = readUint32(m);
    c.dataStart = c.start + 6;
    c.end = static_cast<uint32_t>(
        std::min<uint64_t>(uint64_t(c.start) + std::max<uint32_t>(length, 6), m.fileSize));
    return c;
}

// Finds the next chunk `id` from the current position before `parentEnd`, skipping the others
// by their length; leaves the position at its data.
bool find(Mesh3ds& m, uint16_t id, uint32_t parentEnd, Chunk& found) {
    // Each skip lands on an end at least 6 bytes further on, or at the file end, which stops the
    // loop once it reaches parentEnd.
    if (m.readPos >= parentEnd) {
        return false;
    }
    Chunk c = readHeader(m);
    while (c.id != id) {
        seek(m, c.end);
        if (c.end >= parentEnd) {
            return false;
        }
        c = readHeader(m);
    }
    found = c;
    return true;
}

// Visits the children from `from` while each one ends within `parentEnd`, seeking to each
// child's end after the visit.
template <typename Visit>
void walkChildren(Mesh3ds& m, uint32_t from, uint32_t parentEnd, Visit visit) {
    // A child claiming more than its parent stops the walk, so later siblings are not visited.
    seek(m, from);
    while (m.readPos < parentEnd) {
        const Chunk c = readHeader(m);
        if (c.end > parentEnd) {
            break;
        }
        visit(c);
        seek(m, c.end);
        if (c.end >= parentEnd) {
            break;
        }
    }
}

// ---- materials -------------------------------------------------------------------------------

Float3 readColour(Mesh3ds& m) {
    // Only the first colour sub-chunk is read. Byte colours become fractions, so 128 gives about
    // 0.502; an unknown id gives black.
    const Chunk first = readHeader(m);
    switch (first.id) {
    case kColourByte:
    case kColourByteGamma: {
        Float3 c;
        for (float& v : c) {
            v = readByte(m) / 255.0f;
        }
        return c;
    }
    case kColourFloat:
    case kColourFloatGamma:
        return readFloat3(m);
    default:
        return Float3{};
    }
}

// An integer percentage is in hundredths (75 gives 0.75). `firstChild` lets a caller seek past the
// percentage chunk.
float readPercentage(Mesh3ds& m, Chunk* firstChild = nullptr) {
    const Chunk first = readHeader(m);
    if (firstChild) {
        *firstChild = first;
    }
    if (first.id == kPercentInt) {
        return readInt16(m) * 0.01f;
    }
    if (first.id == kPercentFloat) {
        return readFloat(m);
    }
    return 0.0f;
}

// A NaN input comes out as 0, since std::max(0.0f, NaN) returns its first argument.
float clampUnit(float v) {
    return std::min(1.0f, std::max(0.0f, v));
}

void readMap(Mesh3ds& m, const Chunk& chunk, TextureMap& map) {
    // Map names keep at most 19 characters; unknown children are skipped by their length.
    walkChildren(m, chunk.dataStart, chunk.end, [&](const Chunk& c) {
        switch (c.id) {
        case kPercentInt:
            map.strength = readInt16(m) * 0.01f;
            break;
        case kMapFileName:
            map.fileName = readString(m, 20);
            break;
        case kMapUScale:
            map.uScale = readFloat(m);
            break;
        case kMapVScale:
            map.vScale = readFloat(m);
            break;
        case kMapUOffset:
            map.uOffset = readFloat(m);
            break;
        case kMapVOffset:
            map.vOffset = readFloat(m);
            break;
        case kMapRotation:
            map.rotation = readFloat(m);
            break;
        default:
            break;
        }
    });
}

// Reflection maps keep only their strength and whether they are automatic; false when the
// chunk's second child is not a file name (the material is then dropped).
bool readReflectionMap(Mesh3ds& m, TextureMap& map) {
    // Expects the strength percentage as the first child and the file name chunk straight after
    // it.
    Chunk first;
    map.strength = readPercentage(m, &first);
    seek(m, first.end);
    if (readHeader(m).id != kMapFileName) {
        return false;
    }
    if (readString(m, 30).empty()) {
        map.fileName = "auto";
    }
    return true;
}

// False when the material is to be dropped.
bool readMaterial(Mesh3ds& m, const Chunk& chunk, MeshMaterial& mat) {
    bool keep = true;
    // Every child is visited even after a failed reflection map, so `keep` stays false once any
    // reflection map fails.
    walkChildren(m, chunk.dataStart, chunk.end, [&](const Chunk& c) {
        switch (c.id) {
        case kMatName:
            mat.name = readString(m, 30);
            break;
        case kMatAmbient:
            mat.ambient = readColour(m);
            break;
        case kMatDiffuse:
            mat.diffuse = readColour(m);
            break;
        case kMatSpecular:
            mat.specular = readColour(m);
            break;
        case kMatShininess:
            mat.shininess = clampUnit(readPercentage(m));
            break;
        case kMatShinStrength:
            mat.shininessStrength = clampUnit(readPercentage(m));
            break;
        case kMatWireAbsolute:
            mat.shading = 0;
            break;
        // Values above 4 are ignored, leaving the default 2 or an earlier value.
        case kMatShading: {
            const uint16_t shading = readUint16(m);
            if (shading <= 4) {
                mat.shading = shading;
            }
            break;
        }
        case kMatTexture:
            readMap(m, c, mat.textureMap);
            break;
        case kMatTexture2:
            readMap(m, c, mat.textureMap2);
            break;
        case kMatOpacityMap:
            readMap(m, c, mat.opacityMap);
            break;
        case kMatBumpMap:
            readMap(m, c, mat.bumpMap);
            break;
        case kMatSpecularMap:
            readMap(m, c, mat.specularMap);
            break;
        case kMatReflectionMap:
            keep = readReflectionMap(m, mat.reflectionMap) && keep;
            break;
        default:
            break;
        }
    });
    return keep;
}

// ---- objects ---------------------------------------------------------------------------------

void resizeVertexArrays(MeshObject& o, size_t n) {
    // Keeps every per-vertex array at the same vertex count; a later vertex list of another size
    // resizes them all again.
    for (std::vector<float>* a : {&o.positions, &o.normals, &o.binormals, &o.tangents}) {
        a->resize(3 * n);
    }
    o.texCoords.resize(2 * n);
    o.texCoords2.resize(2 * n);
}

// The first material with an equal name wins. Its index is its position in `materials`, because
// parse sets it to the count of kept materials before storing it.
int findMaterial(const Mesh3ds& m, const std::string& name) {
    for (const MeshMaterial& mat : m.materials) {
        if (mat.name == name) {
            return mat.index;
        }
    }
    return -1;
}

// The face list is a 2-byte count, then four 16-bit words per face; the bytes after the faces are
// sub-chunks.
void readFaceList(Mesh3ds& m, const Chunk& chunk, MeshObject& o) {
    const uint16_t n = readUint16(m);
    o.faces.assign(n, MeshFace{});
    o.triangles.assign(3 * size_t(n), 0);
    for (MeshFace& f : o.faces) {
        f.a = readUint16(m);
        f.b = readUint16(m);
        f.c = readUint16(m);
        readUint16(m); // edge flags
    }
    while (m.readPos < chunk.end) {
        const Chunk sub = readHeader(m);
        // readError covers every read since walkChildren's last seek, so any short face read ends
        // the sub-chunk walk.
        if (m.readError || sub.end > chunk.end) {
            break;
        }
        if (sub.id == kFaceMaterial) {
            // A group naming a material the file does not define is ignored: no reference,
            // and its faces keep their material.
            const int material = findMaterial(m, readString(m, 20));
            if (material >= 0) {
                o.materialRefs.push_back(material);
                const uint16_t count = readUint16(m);
                // Face numbers at or above the face count are read and ignored.
                for (uint16_t i = 0; i < count; ++i) {
                    const uint16_t face = readUint16(m);
                    if (face < n) {
                        o.faces[face].material = material;
                    }
                }
            }
        } else if (sub.id == kSmoothGroups) {
            // One 32-bit word per face; once the data run out, the remaining faces get 0 from
            // failed reads.
            for (MeshFace& f : o.faces) {
                f.smoothing = readUint32(m);
            }
        }
        seek(m, sub.end);
        if (sub.end >= chunk.end) {
            break;
        }
    }
}

// Faces whose corners name vertices the object does not have cannot be drawn or shaded.
void dropFacesWithMissingVertices(MeshObject& o) {
    // Example: with 4 vertices, a face (1, 2, 4) is removed. materialRefs are left as they are.
    const size_t vertices = o.positions.size() / 3;
    o.faces.erase(std::remove_if(o.faces.begin(), o.faces.end(),
                                 [&](const MeshFace& f) {
                                     return f.a >= vertices || f.b >= vertices || f.c >= vertices;
                                 }),
                  o.faces.end());
    o.triangles.resize(3 * o.faces.size());
}

MeshObject readTriangleMesh(Mesh3ds& m, const Chunk& chunk) {
    MeshObject o;
    // currentName was set by parse from the enclosing named-object chunk.
    o.name = m.currentName;
    walkChildren(m, chunk.dataStart, chunk.end, [&](const Chunk& c) {
        switch (c.id) {
        case kVertexList: {
            // Positions missing from a short chunk read as 0.
            const uint16_t n = readUint16(m);
            resizeVertexArrays(o, n);
            for (float& v : o.positions) {
                v = readFloat(m);
            }
            break;
        }
        case kFaceList:
            readFaceList(m, c, o);
            break;
        case kMapCoords: {
            const uint16_t n = readUint16(m);
            // Texture coordinates read before any vertex list size the arrays themselves; pairs
            // past the vertex count are read and dropped.
            if (o.positions.empty()) {
                resizeVertexArrays(o, n);
            }
            const size_t vertices = o.positions.size() / 3;
            for (size_t i = 0; i < n; ++i) {
                const float u = readFloat(m);
                const float v = readFloat(m);
                if (i < vertices) {
                    o.texCoords[2 * i] = o.texCoords2[2 * i] = u;
                    o.texCoords[2 * i + 1] = o.texCoords2[2 * i + 1] = v;
                }
            }
            break;
        }
        case kLocalAxes:
            // Four triples: the X, Y and Z axes and the origin, each padded with 0, or 1 for the
            // origin, into one column of `matrix`.
            for (int axis = 0; axis < 4; ++axis) {
                for (int k = 0; k < 3; ++k) {
                    o.matrix[4 * axis + k] = readFloat(m);
                }
                o.matrix[4 * axis + 3] = axis == 3 ? 1.0f : 0.0f;
            }
            break;
        default:
            break;
        }
    });
    dropFacesWithMissingVertices(o);
    return o;
}

// ---- keyframer -------------------------------------------------------------------------------

uint32_t readKeyHeader(Mesh3ds& m) {
    const uint32_t frame = readUint32(m);
    const uint16_t flags = readUint16(m);
    int extra = 0;
    // Example: flags 0xC000 add 8 bytes, which the seek skips; that seek also clears readError.
    for (uint16_t bit : {0x8000, 0x4000, 0x2000, 0x1000, 0x0800}) {
        extra += (flags & bit) ? 4 : 0;
    }
    if (extra) {
        seek(m, uint64_t(m.readPos) + extra);
    }
    return frame;
}

// Key counts come from the file: no more keys are read than the rest of the file could hold.
uint32_t boundedKeyCount(Mesh3ds& m, size_t keySize) {
    // Example: 1000 bytes left and 18-byte keys allow at most 55 keys, even if the file declares
    // billions.
    const uint32_t declared = readUint32(m);
    const uint64_t room = (m.fileSize - uint64_t(m.readPos)) / keySize;
    return static_cast<uint32_t>(std::min<uint64_t>(declared, room));
}

bool hasObjectNamed(const Mesh3ds& m, const std::string& name) {
    for (const MeshObject& o : m.objects) {
        if (o.name == name) {
            return true;
        }
    }
    return false;
}

// A keyframer node as read: the object it animates, when it names one.
struct NodeName {
    bool matched = false;
    std::string name;
};

// Fills scratchNode from one object node.
NodeName readNode(Mesh3ds& m, const Chunk& node) {
    // Each sub-chunk is searched from the node's start, so their order inside the node does not
    // matter and only the first of each kind is read. A node whose name matches no object returns
    // unmatched and leaves scratchNode empty.
    AnimationNode& n = m.scratchNode;
    Chunk c;
    seek(m, node.dataStart);
    if (!find(m, kNodeHeader, node.end, c)) {
        return {};
    }
    const std::string name = readString(m, 19);
    if (!hasObjectNamed(m, name)) {
        return {};
    }
    seek(m, node.dataStart);
    if (find(m, kPivot, node.end, c)) {
        n.pivots.push_back(readFloat3(m));
    }
    seek(m, node.dataStart);
    if (find(m, kPositionTrack, node.end, c)) {
        // The track header is 14 bytes: 6 are skipped, then come the frame total and the key
        // count.
        seek(m, uint64_t(m.readPos) + 6);
        const int32_t total = static_cast<int32_t>(readUint32(m));
        // frameCount is the largest total over all position tracks, at least 1 and at most
        // kMaxAnimationFrames; a total above INT32_MAX turns negative and leaves it unchanged.
        m.frameCount = std::max(m.frameCount, total);
        if (m.frameCount <= 0) {
            m.frameCount = 1;
        }
        m.frameCount = std::min(m.frameCount, kMaxAnimationFrames);
        const uint32_t keys = boundedKeyCount(m, kPositionKeySize);
        for (uint32_t k = 0; k < keys; ++k) {
            PositionKey key;
            key.frame = readKeyHeader(m);
            key.x = readFloat(m);
            key.y = readFloat(m);
            key.z = readFloat(m);
            n.positionKeys.push_back(key);
        }
    }
    seek(m, node.dataStart);
    if (find(m, kRotationTrack, node.end, c)) {
        // The rotation track has the same 14-byte header; its frame total is skipped.
        seek(m, uint64_t(m.readPos) + 10);
        const uint32_t keys = boundedKeyCount(m, kRotationKeySize);
        for (uint32_t k = 0; k < keys; ++k) {
            RotationKey key;
            key.frame = readKeyHeader(m);
            key.angle = readFloat(m);
            key.x = -readFloat(m);
            key.y = -readFloat(m);
            key.z = -readFloat(m);
            n.rotationKeys.push_back(key);
        }
    }
    return {true, name};
}

// Orders the nodes so node i animates object i. A node at the object's own position with the
// object's name is taken first, then the first unused node of that name. An object with no node
// gets an empty one and keeps its file placement.
void pairNodesWithObjects(Mesh3ds& m, const std::vector<NodeName>& readNames) {
    // Example: objects A, B with nodes named B, A: object 0 finds node 1 by the scan and object 1
    // finds node 0. Unused nodes are appended after the paired ones, so nodes.size() is never
    // below objects.size().
    std::vector<AnimationNode> paired;
    std::vector<bool> used(m.nodes.size(), false);
    m.objectHasNode.clear();
    auto names = [&](size_t j, const std::string& objectName) {
        return readNames[j].matched && readNames[j].name == objectName;
    };
    for (size_t i = 0; i < m.objects.size(); ++i) {
        const std::string& objectName = m.objects[i].name;
        size_t match = m.nodes.size();
        if (i < m.nodes.size() && !used[i] && names(i, objectName)) {
            match = i;
        } else {
            for (size_t j = 0; j < m.nodes.size(); ++j) {
                if (!used[j] && names(j, objectName)) {
                    match = j;
                    break;
                }
            }
        }
        if (match < m.nodes.size() && !used[match]) {
            used[match] = true;
            paired.push_back(std::move(m.nodes[match]));
            m.objectHasNode.push_back(true);
        } else {
            paired.emplace_back();
            m.objectHasNode.push_back(false);
        }
    }
    for (size_t j = 0; j < m.nodes.size(); ++j) {
        if (!used[j]) {
            paired.push_back(std::move(m.nodes[j]));
        }
    }
    m.nodes = std::move(paired);
}

// `matrix` holds four columns of four floats: axis or origin first, then its padding.
Float3 column(const std::array<float, 16>& matrix, int axis) {
    return {matrix[4 * axis], matrix[4 * axis + 1], matrix[4 * axis + 2]};
}

Float3 cross3(const Float3& p, const Float3& q) {
    return {p[1] * q[2] - p[2] * q[1], p[2] * q[0] - p[0] * q[2], p[0] * q[1] - p[1] * q[0]};
}

float dot3(const Float3& p, const Float3& q) {
    return p[0] * q[0] + p[1] * q[1] + p[2] * q[2];
}

float length3(const Float3& p) {
    return std::sqrt(dot3(p, p));
}

// Brings the object's world-space vertices into its local frame, keeping the axis scale, and
// scales and negates the node's pivot to match.
void moveIntoObjectSpace(MeshObject& o, AnimationNode& node) {
    // Computes local = scale × inverse(axes) × (p − origin). Example: axes (2,0,0), (0,2,0),
    // (0,0,2) and origin (10,0,0) turn (12,0,0) into d = (2,0,0), row 0 · d = 1, times scale 2
    // gives 2. The rotation is removed and the axis lengths are kept.
    const Float3 x = column(o.matrix, 0), y = column(o.matrix, 1), z = column(o.matrix, 2);
    const Float3 origin = column(o.matrix, 3);
    const Float3 scale{length3(x), length3(y), length3(z)};
    // Rows of the inverse of [X Y Z] are the cofactor rows over the determinant.
    Float3 rows[3] = {cross3(y, z), cross3(z, x), cross3(x, y)};
    // The determinant is X · (Y × Z); a near-zero one uses the identity, so only the origin shift
    // and the scale apply.
    const float det = dot3(x, rows[0]);
    if (std::fabs(det) < 1e-8f) {
        rows[0] = {1, 0, 0};
        rows[1] = {0, 1, 0};
        rows[2] = {0, 0, 1};
    } else {
        for (Float3& r : rows) {
            for (float& v : r) {
                v /= det;
            }
        }
    }
    for (int k = 0; k < 3; ++k) {
        node.pivot[k] = -scale[k] * node.pivot[k];
    }
    // The bound skips a trailing partial triple.
    for (size_t i = 0; i + 2 < o.positions.size(); i += 3) {
        const Float3 d{o.positions[i] - origin[0], o.positions[i + 1] - origin[1],
                       o.positions[i + 2] - origin[2]};
        for (int k = 0; k < 3; ++k) {
            o.positions[i + k] = scale[k] * dot3(rows[k], d);
        }
    }
}

// ---- structure check -------------------------------------------------------------------------
// The reader forgives a damaged file (it reads as far as the data go); this walk says what is
// wrong with it, for the warning that names the file.

const char* chunkName(uint16_t id) {
    // Gives null for ids the message shows in hex only.
    switch (id) {
    case kMain:
        return "main";
    case kEditor:
        return "editor";
    case kNamedObject:
        return "object";
    case kTriangleMesh:
        return "triangle mesh";
    case kVertexList:
        return "vertex list";
    case kFaceList:
        return "face list";
    case kFaceMaterial:
        return "face material";
    case kSmoothGroups:
        return "smoothing groups";
    case kMapCoords:
        return "texture coordinates";
    case kLocalAxes:
        return "local axes";
    case kMaterial:
        return "material";
    case kMatName:
        return "material name";
    case kMapFileName:
        return "map file name";
    case kKeyframer:
        return "keyframer";
    case kObjectNode:
        return "object node";
    case kNodeHeader:
        return "node header";
    case kPivot:
        return "pivot";
    case kPositionTrack:
        return "position track";
    case kRotationTrack:
        return "rotation track";
    default:
        return nullptr;
    }
}

// Holds the first fault only: every note checks that `fault` is still empty before writing.
struct StructureCheck {
    const uint8_t* data;
    uint32_t size;
    std::string fault;
};

// Caps recursion; chunks nested deeper are accepted without a check.
constexpr int kDeepestCheckedChunk = 16;

// The peeks do no bounds checks; callers make sure the bytes lie inside the data first.
uint16_t peek16(const StructureCheck& c, uint32_t at) {
    return uint16_t(c.data[at] | (c.data[at + 1] << 8));
}
uint32_t peek32(const StructureCheck& c, uint32_t at) {
    return uint32_t(c.data[at]) | (uint32_t(c.data[at + 1]) << 8) |
           (uint32_t(c.data[at + 2]) << 16) | (uint32_t(c.data[at + 3]) << 24);
}

std::string describeChunk(uint16_t id, uint32_t at) {
    char text[96];
    const char* name = chunkName(id);
    if (name) {
        std::snprintf(text, sizeof text, "chunk 0x%04X (%s) at byte %u", id, name, at);
    } else {
        std::snprintf(text, sizeof text, "chunk 0x%04X at byte %u", id, at);
    }
    return text;
}

void noteShortChunk(StructureCheck& c, uint16_t id, uint32_t at, uint32_t needed, uint32_t length) {
    if (c.fault.empty()) {
        c.fault = describeChunk(id, at) + " holds " + std::to_string(length) +
                  " bytes, too few for what it says it holds (" + std::to_string(needed) + ")";
    }
}

void noteUnendedName(StructureCheck& c, uint16_t id, uint32_t at) {
    if (c.fault.empty()) {
        c.fault = describeChunk(id, at) + ": its name runs past the end of the chunk";
    }
}

// Position just past the NUL of a string starting at `from`, or `end` + 1 when there is none.
uint32_t pastString(const StructureCheck& c, uint32_t from, uint32_t end) {
    // Callers treat a result above `end` as a name with no terminating NUL inside the chunk.
    for (uint32_t at = from; at < end; ++at) {
        if (c.data[at] == 0) {
            return at + 1;
        }
    }
    return end + 1;
}

// The children of the chunk `parentId` at byte `parentAt`, in [from, end).
void checkChildren(StructureCheck& c, uint16_t parentId, uint32_t parentAt, uint32_t from,
                   uint32_t end, int depth, uint32_t faces);

// Bytes a keyframe track's keys take from `at`, or UINT32_MAX when they run past `end`.
uint32_t trackKeysEnd(const StructureCheck& c, uint32_t at, uint32_t end, uint32_t keys,
                      uint32_t valueBytes) {
    for (uint32_t k = 0; k < keys; ++k) {
        // The test needs all 6 header bytes before the flags at at + 4 are peeked.
        if (end - at < kKeyHeaderSize) {
            return UINT32_MAX;
        }
        const uint16_t flags = peek16(c, at + 4);
        uint32_t extra = 0;
        for (uint16_t bit : {0x8000, 0x4000, 0x2000, 0x1000, 0x0800}) {
            extra += (flags & bit) ? 4 : 0;
        }
        // Example: a position key with flags 0x8000 takes 6 + 4 + 12 = 22 bytes.
        const uint64_t next = uint64_t(at) + kKeyHeaderSize + extra + valueBytes;
        if (next > end) {
            return UINT32_MAX;
        }
        at = uint32_t(next);
    }
    return at;
}

// Checks what one chunk holds in [start, end); `faces` is the face count of an enclosing face
// list (for the smoothing groups it holds).
void checkContent(StructureCheck& c, uint16_t id, uint32_t at, uint32_t start, uint32_t end,
                  int depth, uint32_t faces) {
    const uint32_t length = end - start;
    auto need = [&](uint64_t bytes) {
        if (bytes > length) {
            noteShortChunk(c, id, at, uint32_t(std::min<uint64_t>(bytes, UINT32_MAX)), length);
            return false;
        }
        return true;
    };
    switch (id) {
    // Containers, including the colour, percentage and map chunks, are checked only by walking
    // their children.
    case kMain:
    case kEditor:
    case kMaterial:
    case kTriangleMesh:
    case kKeyframer:
    case kObjectNode:
    case kMatAmbient:
    case kMatDiffuse:
    case kMatSpecular:
    case kMatShininess:
    case kMatShinStrength:
    case kMatTexture:
    case kMatTexture2:
    case kMatSpecularMap:
    case kMatOpacityMap:
    case kMatReflectionMap:
    case kMatBumpMap:
        checkChildren(c, id, at, start, end, depth + 1, 0);
        break;
    case kNamedObject: {
        const uint32_t children = pastString(c, start, end);
        if (children > end) {
            noteUnendedName(c, id, at);
            break;
        }
        checkChildren(c, id, at, children, end, depth + 1, 0);
        break;
    }
    case kMatName:
    case kMapFileName:
    case kNodeHeader:
        if (pastString(c, start, end) > end) {
            noteUnendedName(c, id, at);
        }
        break;
    case kVertexList:
        // Example: a count of 3 vertices needs 2 + 36 = 38 bytes.
        if (need(2)) {
            need(2 + 12ull * peek16(c, start));
        }
        break;
    case kMapCoords:
        if (need(2)) {
            need(2 + 8ull * peek16(c, start));
        }
        break;
    case kFaceList:
        // Sub-chunks begin after 8 bytes per face, and the face count is passed down for the
        // smoothing-group check.
        if (need(2)) {
            const uint32_t n = peek16(c, start);
            if (need(2 + 8ull * n)) {
                checkChildren(c, id, at, start + 2 + 8 * n, end, depth + 1, n);
            }
        }
        break;
    // Layout: a NUL-ended name, a 2-byte count, then 2 bytes per face.
    case kFaceMaterial: {
        const uint32_t countAt = pastString(c, start, end);
        if (countAt > end) {
            noteUnendedName(c, id, at);
        } else if (need(uint64_t(countAt - start) + 2)) {
            need(uint64_t(countAt - start) + 2 + 2ull * peek16(c, countAt));
        }
        break;
    }
    case kSmoothGroups:
        // Outside a face list `faces` is 0, so this needs nothing.
        need(4ull * faces);
        break;
    case kLocalAxes:
        // Twelve 4-byte floats: three axes and the origin.
        need(48);
        break;
    case kPivot:
        need(12);
        break;
    case kPositionTrack:
    case kRotationTrack:
        // The key count sits at start + 10; the reported need counts keys without flagged extras.
        if (need(14)) {
            const uint32_t keys = peek32(c, start + 10);
            const uint32_t valueBytes = id == kPositionTrack ? 12 : 16;
            if (trackKeysEnd(c, start + 14, end, keys, valueBytes) == UINT32_MAX) {
                noteShortChunk(
                    c, id, at,
                    uint32_t(std::min<uint64_t>(14 + uint64_t(keys) * (kKeyHeaderSize + valueBytes),
                                                UINT32_MAX)),
                    length);
            }
        }
        break;
    default:
        break; // skipped by its length, as the reader does
    }
}

void checkChildren(StructureCheck& c, uint16_t parentId, uint32_t parentAt, uint32_t from,
                   uint32_t end, int depth, uint32_t faces) {
    if (depth > kDeepestCheckedChunk) {
        return;
    }
    uint32_t at = from;
    while (at < end && c.fault.empty()) {
        // Fewer than 6 leftover bytes cannot hold another header.
        if (end - at < 6) {
            c.fault = describeChunk(parentId, parentAt) + " ends " + std::to_string(end - at) +
                      " bytes after its last child, too few for another chunk";
            return;
        }
        const uint16_t id = peek16(c, at);
        const uint32_t length = peek32(c, at + 2);
        if (length < 6) {
            c.fault = describeChunk(id, at) + " claims " + std::to_string(length) +
                      " bytes, less than its own header";
            return;
        }
        if (uint64_t(at) + length > end) {
            // Overrunning the file is reported as truncation only when the parent itself ends at
            // the file end; otherwise the parent's end is named.
            if (uint64_t(at) + length > c.size && end == c.size) {
                c.fault = "truncated at byte " + std::to_string(c.size) + ": " +
                          describeChunk(id, at) + " claims " + std::to_string(length) +
                          " bytes, past the end of the file";
            } else {
                c.fault = describeChunk(id, at) + " claims " + std::to_string(length) +
                          " bytes, past the end of its parent at byte " + std::to_string(end);
            }
            return;
        }
        checkContent(c, id, at, at + 6, at + length, depth, faces);
        // length is at least 6 here, so each step moves forward.
        at += length;
    }
}
} // namespace

// Reads in passes over the editor: all materials first, so face-material names resolve whatever
// their place in the file, then all named objects, then the keyframer nodes. Returns false for a
// wrong main id, a missing editor or an animation too large.
bool Mesh3ds::parse() {
    nodes.clear(); // a reused mesh must not pair its objects with an earlier file's nodes
    objectHasNode.clear();
    frameCount = 0;
    readPos = 0;
    readError = false;

    // The file starts at byte 0 with the main chunk.
    const Chunk main = readHeader(*this);
    if (main.id != kMain) {
        return false;
    }
    Chunk editor;
    if (!find(*this, kEditor, main.end, editor)) {
        if (fault.empty()) {
            fault = "holds no editor chunk (0x3D3D): there is nothing to draw";
        }
        return false;
    }

    seek(*this, editor.dataStart);
    Chunk c;
    while (find(*this, kMaterial, editor.end, c)) {
        MeshMaterial mat;
        // Set before keeping so that index equals position among kept materials, which
        // findMaterial relies on.
        mat.index = static_cast<int>(materials.size());
        if (readMaterial(*this, c, mat)) {
            materials.push_back(std::move(mat));
        }
        seek(*this, c.end);
    }

    seek(*this, editor.dataStart);
    while (find(*this, kNamedObject, editor.end, c)) {
        // Names keep at most 98 characters and are copied into the 100-byte currentName. The
        // triangle mesh must be the first chunk after the name, or the object is skipped.
        const std::string name = readString(*this, 99);
        std::snprintf(currentName, sizeof currentName, "%s", name.c_str());
        const Chunk first = readHeader(*this);
        if (first.id == kTriangleMesh) {
            objects.push_back(readTriangleMesh(*this, first));
        }
        seek(*this, c.end);
    }

    std::vector<NodeName> readNames;
    // The keyframer is looked for among main's children, from main's data start.
    seek(*this, main.dataStart);
    Chunk keyframer;
    if (find(*this, kKeyframer, main.end, keyframer)) {
        seek(*this, keyframer.dataStart);
        while (find(*this, kObjectNode, keyframer.end, c)) {
            // Every node is stored, matched or not, so nodes[j] lines up with readNames[j] for the
            // pairing.
            scratchNode = AnimationNode{};
            readNames.push_back(readNode(*this, c));
            seek(*this, c.end);
            nodes.push_back(scratchNode);
        }
    }
    scratchNode = AnimationNode{};

    const size_t framesPerTable = std::max(frameCount, 1);
    // The whole model is dropped when the tables would exceed kMaxTrackEntries; one table per
    // object of frameCount entries, at least 1.
    if (framesPerTable * objects.size() > kMaxTrackEntries) {
        clear();
        nodes.clear();
        if (fault.empty()) {
            fault = "its animation of " + std::to_string(framesPerTable) + " frames for " +
                    std::to_string(objects.size()) + " objects is larger than the reader holds";
        }
        return false;
    }
    pairNodesWithObjects(*this, readNames);
    for (size_t i = 0; i < objects.size(); ++i) {
        // Pairing leaves at least objects.size() nodes, so nodes[i] exists; any extra nodes get no
        // tables.
        AnimationNode& node = nodes[i];
        buildNodeTracks(node, frameCount);
        node.pivot = node.pivots.empty() ? Float3{} : node.pivots.front();
        // Only an object paired with a node is moved into its local frame; the others keep their
        // file placement.
        if (objectHasNode[i]) {
            moveIntoObjectSpace(objects[i], node);
        }
    }
    // Runs after the move into object space, so normals and tangents come from the final vertex
    // positions.
    for (MeshObject& o : objects) {
        buildShadingData(o);
    }

    // The key lists and pivots are only needed while reading; swapping in empty vectors frees
    // their storage.
    readPos = 0;
    currentName[0] = '\0';
    for (AnimationNode& node : nodes) {
        node.pivots.clear();
        node.pivots.shrink_to_fit();
        node.positionKeys = {};
        node.rotationKeys = {};
    }
    return true;
}

// Returns an empty string when the walk finds no fault.
std::string describeModelFault(const uint8_t* data, size_t size) {
    if (size == 0) {
        return "empty";
    }
    if (size < 6) {
        return "truncated at byte " + std::to_string(size) + ": too short for a 3DS model";
    }
    // Sizes beyond 32 bits are clamped to UINT32_MAX for the walk.
    StructureCheck check{data, static_cast<uint32_t>(std::min<size_t>(size, UINT32_MAX)), ""};
    const uint16_t id = peek16(check, 0);
    if (id != kMain) {
        char text[80];
        std::snprintf(text, sizeof text, "not a 3DS model (it starts with 0x%04X, not 0x4D4D)", id);
        return text;
    }
    const uint32_t length = peek32(check, 2);
    if (length > check.size) {
        return "truncated at byte " + std::to_string(check.size) + ": the model claims " +
               std::to_string(length) + " bytes";
    }
    if (length < 6) {
        return describeChunk(id, 0) + " claims " + std::to_string(length) +
               " bytes, less than its own header";
    }
    // Only bytes inside main's claimed length are checked; anything after it is ignored.
    checkContent(check, kMain, 0, 6, length, 0, 0);
    return check.fault;
}

// Works like loadFile but takes bytes already in memory and does not unmask them.
bool Mesh3ds::loadPlainBytes(const uint8_t* data, size_t size) {
    if (size > std::numeric_limits<uint32_t>::max()) {
        return false;
    }
    fileData.assign(data, data + size);
    fileSize = static_cast<uint32_t>(size);
    fault = describeModelFault(data, size);
    clear();
    const bool ok = parse();
    fileData = {};
    fileSize = 0;
    return ok;
}

bool Mesh3ds::loadFile(const char* path) {
    fault.clear();
    FILE* file = std::fopen(path, "rb");
    if (!file) {
        // A missing file is reported as "missing"; any other open failure gives the system's text.
        fault = errno == ENOENT ? std::string("missing") : "cannot open: " + describeErrno();
        return false;
    }
    struct stat info;
    // If fstat fails, the size checks below still catch unusable input.
    if (::fstat(::fileno(file), &info) == 0 && !S_ISREG(info.st_mode)) {
        // A folder opens, but its "size" is no file size.
        fault = S_ISDIR(info.st_mode) ? "a folder, not a file" : "not a regular file";
        std::fclose(file);
        return false;
    }
    long size = -1;
    // A failed seek leaves size at -1, reported as a read failure.
    if (std::fseek(file, 0, SEEK_END) == 0) {
        size = std::ftell(file);
        std::fseek(file, 0, SEEK_SET);
    }
    // Chunk lengths are 32-bit; larger files are not models.
    if (size <= 0 || uint64_t(size) > std::numeric_limits<uint32_t>::max()) {
        fault = size == 0  ? "empty"
                : size < 0 ? "cannot read: " + describeErrno()
                           : std::string("larger than 4 GB: not a 3DS model");
        std::fclose(file);
        return false;
    }
    fileData.assign(static_cast<size_t>(size), 0);
    fileSize = static_cast<uint32_t>(size);
    // Reads the whole file as one item, so any short read fails.
    if (std::fread(fileData.data(), fileData.size(), 1, file) != 1) {
        fault = std::ferror(file) ? "cannot read: " + describeErrno()
                                  : std::string("cannot read: it shrank while being read");
        std::fclose(file);
        fileData = {};
        fileSize = 0;
        return false;
    }
    std::fclose(file);
    // Every byte is XORed with kModelScrambleMask before the check and the parse, so both see the
    // same bytes.
    for (uint8_t& b : fileData) {
        b ^= kModelScrambleMask;
    }
    fault = describeModelFault(fileData.data(), fileData.size());
    clear();
    const bool ok = parse();
    // The raw bytes are released after parsing; the queries use only the built arrays.
    fileData = {};
    fileSize = 0;
    return ok;
}
