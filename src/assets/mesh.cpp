#include "assets/mesh.h"

#include <algorithm>
#include <cmath>

void Mesh::clear() {
    objects.clear();
    materials.clear();
}

namespace {

// The split may append vertices only while every index still fits in 16 bits.
constexpr size_t kMaxVertices = 65536;

Float3 load3(const std::vector<float>& a, size_t i) {
    return {a[3 * i], a[3 * i + 1], a[3 * i + 2]};
}

void store3(std::vector<float>& a, size_t i, const Float3& v) {
    a[3 * i] = v[0];
    a[3 * i + 1] = v[1];
    a[3 * i + 2] = v[2];
}

Float3 sub(const Float3& p, const Float3& q) {
    return {p[0] - q[0], p[1] - q[1], p[2] - q[2]};
}

Float3 cross(const Float3& p, const Float3& q) {
    return {p[1] * q[2] - p[2] * q[1], p[2] * q[0] - p[0] * q[2], p[0] * q[1] - p[1] * q[0]};
}

// Multiplies by the reciprocal of the length; a zero vector stays zero.
Float3 normalise(const Float3& v) {
    float length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    if (length == 0.0f) {
        return v;
    }
    float inv = 1.0f / length;
    return {v[0] * inv, v[1] * inv, v[2] * inv};
}

bool isFinite(const Float3& v) {
    return std::isfinite(v[0]) && std::isfinite(v[1]) && std::isfinite(v[2]);
}

uint16_t& corner(MeshFace& f, int k) {
    return k == 0 ? f.a : (k == 1 ? f.b : f.c);
}

// Faces that use each vertex, ascending, a face listed once per corner that uses the vertex.
struct Adjacency {
    std::vector<uint32_t> start; // vertexCount + 1 offsets into `faces`
    std::vector<uint32_t> faces;
};

Adjacency buildAdjacency(const std::vector<MeshFace>& faces, size_t vertexCount) {
    Adjacency adj;
    adj.start.assign(vertexCount + 1, 0);
    for (const MeshFace& f : faces) {
        ++adj.start[f.a + 1];
        ++adj.start[f.b + 1];
        ++adj.start[f.c + 1];
    }
    for (size_t v = 0; v < vertexCount; ++v) {
        adj.start[v + 1] += adj.start[v];
    }
    adj.faces.resize(adj.start[vertexCount]);
    std::vector<uint32_t> cursor(adj.start.begin(), adj.start.end() - 1);
    for (uint32_t i = 0; i < faces.size(); ++i) {
        adj.faces[cursor[faces[i].a]++] = i;
        adj.faces[cursor[faces[i].b]++] = i;
        adj.faces[cursor[faces[i].c]++] = i;
    }
    return adj;
}

size_t appendVertexCopy(MeshObject& o, size_t v) {
    size_t n = o.positions.size() / 3;
    for (std::vector<float>* a : {&o.positions, &o.normals, &o.binormals, &o.tangents}) {
        a->insert(a->end(), {(*a)[3 * v], (*a)[3 * v + 1], (*a)[3 * v + 2]});
    }
    float u = o.texCoords[2 * v];
    float t = o.texCoords[2 * v + 1];
    o.texCoords.insert(o.texCoords.end(), {u, t});
    o.texCoords2.insert(o.texCoords2.end(), {u, t});
    return n;
}

// Gives every smoothing group after the first at each vertex its own copy of the vertex. Groups
// are compared by their exact word and ordered by first appearance in the vertex's face list.
// Once the vertex count reaches 65536, further groups stay on the original vertex (they smooth
// together) rather than getting an index that does not fit in 16 bits.
void splitSmoothingGroups(MeshObject& o) {
    const size_t originalCount = o.positions.size() / 3;
    Adjacency adj = buildAdjacency(o.faces, originalCount);
    struct Use {
        uint32_t word;
        uint32_t order; // position in the vertex's face list
    };
    struct Group {
        uint32_t firstOrder;
        size_t begin, end; // range in `uses`
    };
    std::vector<Use> uses;
    std::vector<Group> groups;
    for (size_t v = 0; v < originalCount; ++v) {
        const uint32_t begin = adj.start[v], end = adj.start[v + 1];
        if (begin == end) {
            continue;
        }
        uses.clear();
        for (uint32_t j = begin; j < end; ++j) {
            uses.push_back({o.faces[adj.faces[j]].smoothing, j - begin});
        }
        std::sort(uses.begin(), uses.end(), [](const Use& x, const Use& y) {
            return x.word != y.word ? x.word < y.word : x.order < y.order;
        });
        groups.clear();
        for (size_t k = 0; k < uses.size();) {
            size_t runEnd = k;
            while (runEnd < uses.size() && uses[runEnd].word == uses[k].word) {
                ++runEnd;
            }
            groups.push_back({uses[k].order, k, runEnd});
            k = runEnd;
        }
        if (groups.size() < 2) {
            continue;
        }
        std::sort(groups.begin(), groups.end(),
                  [](const Group& x, const Group& y) { return x.firstOrder < y.firstOrder; });
        for (size_t g = 1; g < groups.size(); ++g) {
            if (o.positions.size() / 3 >= kMaxVertices) {
                break;
            }
            const uint16_t target = static_cast<uint16_t>(appendVertexCopy(o, v));
            for (size_t k = groups[g].begin; k < groups[g].end; ++k) {
                MeshFace& f = o.faces[adj.faces[begin + uses[k].order]];
                for (int c = 0; c < 3; ++c) {
                    if (corner(f, c) == v) {
                        corner(f, c) = target;
                    }
                }
            }
        }
    }
}

Float3 faceTangent(const MeshObject& o, const MeshFace& f) {
    const float* ta = &o.texCoords[2 * f.a];
    const float* tb = &o.texCoords[2 * f.b];
    const float* tc = &o.texCoords[2 * f.c];
    const float du1 = tb[0] - ta[0], dv1 = tb[1] - ta[1];
    const float du2 = tc[0] - ta[0], dv2 = tc[1] - ta[1];
    const float wz = du1 * dv2 - dv1 * du2;
    Float3 tangent{};
    if (wz == 0.0f) {
        return tangent; // collinear texture coordinates: no direction along u
    }
    for (int k = 0; k < 3; ++k) {
        const float dp1 = o.positions[3 * f.b + k] - o.positions[3 * f.a + k];
        const float dp2 = o.positions[3 * f.c + k] - o.positions[3 * f.a + k];
        const float wx = dv1 * dp2 - dp1 * dv2;
        tangent[k] = -wx / wz;
    }
    return isFinite(tangent) ? tangent : Float3{};
}

} // namespace

void buildShadingData(MeshObject& o) {
    const size_t count = o.positions.size() / 3;
    o.positions.resize(3 * count);
    for (std::vector<float>* a : {&o.normals, &o.binormals, &o.tangents}) {
        a->resize(3 * count);
    }
    o.texCoords.resize(2 * count);
    o.texCoords2.resize(2 * count);

    for (MeshFace& f : o.faces) {
        const Float3 pa = load3(o.positions, f.a);
        f.normal =
            normalise(cross(sub(load3(o.positions, f.b), pa), sub(load3(o.positions, f.c), pa)));
    }
    splitSmoothingGroups(o);

    // Sums in face order per corner: the same order as walking each vertex's ascending face list.
    const size_t vertices = o.positions.size() / 3;
    std::vector<Float3> normalSums(vertices, Float3{});
    std::vector<Float3> tangentSums(vertices, Float3{});
    o.triangles.resize(3 * o.faces.size());
    for (size_t i = 0; i < o.faces.size(); ++i) {
        MeshFace& f = o.faces[i];
        f.tangent = faceTangent(o, f);
        for (uint16_t v : {f.a, f.b, f.c}) {
            for (int k = 0; k < 3; ++k) {
                normalSums[v][k] += f.normal[k];
                tangentSums[v][k] += f.tangent[k];
            }
        }
        o.triangles[3 * i] = f.a;
        o.triangles[3 * i + 1] = f.b;
        o.triangles[3 * i + 2] = f.c;
    }
    for (size_t v = 0; v < vertices; ++v) {
        const Float3 n = normalise(normalSums[v]);
        const Float3 t = normalise(tangentSums[v]);
        store3(o.normals, v, n);
        store3(o.tangents, v, t);
        store3(o.binormals, v, normalise(cross(t, n)));
    }
}

namespace {

template <size_t N>
std::array<float, N> lerp(const std::array<float, N>& from, const std::array<float, N>& to,
                          uint32_t frame, uint32_t start, uint32_t end) {
    const float s = static_cast<float>(frame - start) / static_cast<float>(end - start);
    std::array<float, N> r;
    for (size_t k = 0; k < N; ++k) {
        r[k] = from[k] + (to[k] - from[k]) * s;
    }
    return r;
}

template <size_t N> struct TrackSegment {
    std::array<float, N> from, to;
    uint32_t start, end; // frames [start, end)
};

// Fills each segment's frames by interpolation; where segments overlap (keys out of frame order)
// the later one wins. Walking them backwards and skipping written frames gives that result with
// each frame written once, so a hostile track cannot multiply the work by its key count.
template <size_t N>
void fillSegments(std::vector<std::array<float, N>>& table,
                  const std::vector<TrackSegment<N>>& segments) {
    std::vector<uint32_t> nextFree(table.size() + 1);
    for (uint32_t f = 0; f < nextFree.size(); ++f) {
        nextFree[f] = f;
    }
    auto firstFreeFrom = [&](uint32_t f) {
        while (nextFree[f] != f) {
            nextFree[f] = nextFree[nextFree[f]];
            f = nextFree[f];
        }
        return f;
    };
    for (auto s = segments.rbegin(); s != segments.rend(); ++s) {
        if (s->start >= s->end) {
            continue;
        }
        for (uint32_t f = firstFreeFrom(s->start); f < s->end; f = firstFreeFrom(f + 1)) {
            table[f] = lerp(s->from, s->to, f, s->start, s->end);
            nextFree[f] = f + 1;
        }
    }
}

} // namespace

void buildNodeTracks(AnimationNode& node, int frameCount) {
    const uint32_t frames = static_cast<uint32_t>(std::max(frameCount, 0));
    const size_t entries = std::max<size_t>(frames, 1);

    // Rotation angles accumulate along the track: each key turns further from the previous one.
    node.rotationPerFrame.assign(entries, Float4{});
    const auto& rk = node.rotationKeys;
    std::vector<TrackSegment<4>> rotationSegments;
    float accumulated = 0.0f;
    for (size_t k = 0; k < rk.size(); ++k) {
        const uint32_t start = rk[k].frame;
        const uint32_t end = std::min(k + 1 < rk.size() ? rk[k + 1].frame : frames, frames);
        Float4 from{rk[k].x, rk[k].y, rk[k].z, accumulated};
        if (k == 0) {
            node.restRotation = {rk[0].x, rk[0].y, rk[0].z, rk[0].angle};
            from = Float4{};
        }
        Float4 to = from; // after the last key its rotation holds
        if (k + 1 < rk.size()) {
            to = {rk[k + 1].x, rk[k + 1].y, rk[k + 1].z, rk[k + 1].angle + accumulated};
            accumulated = to[3];
        }
        rotationSegments.push_back({from, to, start, end});
    }
    fillSegments(node.rotationPerFrame, rotationSegments);

    const auto& pk = node.positionKeys;
    const Float3 first = pk.empty() ? Float3{} : Float3{pk[0].x, pk[0].y, pk[0].z};
    node.positionPerFrame.assign(entries, first);
    std::vector<TrackSegment<3>> positionSegments;
    for (size_t m = 1; m <= pk.size(); ++m) {
        const PositionKey& a = pk[m - 1];
        const PositionKey& b = m < pk.size() ? pk[m] : pk[m - 1];
        const uint32_t end = std::min(m < pk.size() ? b.frame : frames, frames);
        positionSegments.push_back({Float3{a.x, a.y, a.z}, Float3{b.x, b.y, b.z}, a.frame, end});
    }
    fillSegments(node.positionPerFrame, positionSegments);
}

namespace {

// Blends table entries i0 and i1 around animation time t (in cycles); zeros without a table.
template <size_t N>
std::array<float, N> sampleTrack(const std::vector<std::array<float, N>>& table, int frameCount,
                                 double t) {
    const int frames = frameCount > 0 ? frameCount : 1;
    if (table.size() < static_cast<size_t>(frames) || !std::isfinite(t)) {
        return std::array<float, N>{};
    }
    // Wrapping first keeps the frame index in range for any t, negative ones included.
    double s = std::fmod(frames * t, static_cast<double>(frames));
    if (s < 0.0) {
        s += frames;
    }
    const int i0 = std::min(static_cast<int>(s), frames - 1);
    const int i1 = (i0 + 1) % frames;
    const float f = static_cast<float>(s - i0);
    std::array<float, N> r;
    for (size_t k = 0; k < N; ++k) {
        r[k] = table[i0][k] + f * (table[i1][k] - table[i0][k]);
    }
    return r;
}

const AnimationNode* nodeOf(const Mesh& mesh, int i) {
    return i >= 0 && static_cast<size_t>(i) < mesh.nodes.size() ? &mesh.nodes[i] : nullptr;
}

} // namespace

Float3 objectTrackPosition(const Mesh& mesh, int i, double t) {
    const AnimationNode* n = nodeOf(mesh, i);
    return n ? sampleTrack(n->positionPerFrame, mesh.frameCount, t) : Float3{};
}

Float4 objectTrackRotation(const Mesh& mesh, int i, double t) {
    const AnimationNode* n = nodeOf(mesh, i);
    return n ? sampleTrack(n->rotationPerFrame, mesh.frameCount, t) : Float4{};
}

Float4 objectRestRotation(const Mesh& mesh, int i) {
    const AnimationNode* n = nodeOf(mesh, i);
    return n ? n->restRotation : Float4{};
}

Float3 objectPivot(const Mesh& mesh, int i) {
    const AnimationNode* n = nodeOf(mesh, i);
    return n ? n->pivot : Float3{};
}
