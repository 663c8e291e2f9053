// The island scene's stand-in models: the floating island, the fan (also the twirl scene's),
// the saw blade and the water quad.
#include "model_island.h"

#include "common/mesh_builder.h"
#include "common/writer_3ds.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace {

constexpr float kPi = 3.14159265358979f;

// ---- the island ------------------------------------------------------------------------------
// A floating rock about 4.7 units across, z up: a gently domed top with two hills, a low cliff
// lip at the coast and a rough underside that hangs down to a point 3.2 units below. It is one
// object, closed and star-shaped about the origin, so that the scene's rays from its anchor
// points towards the origin all meet it from outside and its surface samples all lie on it.

constexpr int kSegments = 72; // round the coast
constexpr int kTopRings = 16;
constexpr int kUnderRings = 10;

float coastRadius(float angle) {
    return 2.35f + 0.25f * std::sin(3.0f * angle + 0.7f) + 0.12f * std::sin(7.0f * angle + 2.1f);
}

float bump(float x, float y, float cx, float cy, float height, float width) {
    const float dx = x - cx, dy = y - cy;
    return height * std::exp(-(dx * dx + dy * dy) / (2.0f * width * width));
}

// Height of the top at a point a fraction s of the way out to the coast.
float topHeight(float x, float y, float s) {
    const float dome = 0.18f + 0.62f * std::pow(std::max(0.0f, 1.0f - s * s), 1.2f);
    const float hills =
        bump(x, y, -0.6f, 0.5f, 0.75f, 0.45f) + bump(x, y, 0.8f, -0.7f, 0.35f, 0.35f);
    const float grain = 0.04f * std::sin(3.1f * x + 1.0f) * std::sin(2.7f * y - 0.3f);
    return dome + hills * (1.0f - s * s * s * s) + grain * (1.0f - s * s);
}

// Depth of the underside below z = 0 at a fraction s of the way out (1 at the coast): a rounded
// hanging rock with lumps and ribs round it, deepest a little off the centre.
float underDepth(float angle, float s) {
    const float inward = 1.0f - s;
    const float body = 0.25f + 2.75f * std::pow(std::max(0.0f, 1.0f - std::pow(s, 1.6f)), 0.85f);
    const float lumps = 1.0f + 0.14f * s * std::sin(5.0f * angle + 3.0f * s) +
                        0.09f * std::sin(3.0f * angle - 1.3f + 2.0f * s) +
                        0.06f * std::sin(11.0f * angle - 2.0f * s) +
                        0.05f * std::sin(23.0f * angle + 7.0f * s) * s;
    return body * lumps + 0.3f * inward * s * std::sin(2.0f * angle + 1.0f);
}

Vec2 planarMapping(const Vec3& p) {
    return {0.5f + p[0] / 6.0f, 0.5f + p[1] / 6.0f};
}

struct KeyedFace {
    std::array<uint32_t, 3> corners;
    bool underside;
    float key; // ascending within the top and within the underside
};

MeshBuild islandShape() {
    MeshBuild m;
    auto addVertex = [&](const Vec3& p) {
        m.positions.push_back(p);
        m.texCoords.push_back(planarMapping(p));
        return static_cast<uint32_t>(m.positions.size() - 1);
    };
    // Rings of vertices: the top from the summit ring out to the coast, then the underside from
    // just inside the coast in to the tip. ring(i, j) is vertex j of ring i.
    std::vector<std::vector<uint32_t>> rings;
    const uint32_t top = addVertex({0.0f, 0.0f, topHeight(0.0f, 0.0f, 0.0f)});
    for (int i = 1; i <= kTopRings; ++i) {
        const float s = static_cast<float>(i) / kTopRings;
        std::vector<uint32_t> ring;
        for (int j = 0; j < kSegments; ++j) {
            const float a = 2.0f * kPi * j / kSegments;
            const float r = s * coastRadius(a);
            const float x = r * std::cos(a), y = r * std::sin(a);
            ring.push_back(addVertex({x, y, topHeight(x, y, s)}));
        }
        rings.push_back(ring);
    }
    for (int k = 1; k < kUnderRings; ++k) {
        const float s = 1.0f - static_cast<float>(k) / kUnderRings;
        std::vector<uint32_t> ring;
        for (int j = 0; j < kSegments; ++j) {
            const float a = 2.0f * kPi * j / kSegments;
            // The first underside ring stands just inside the coast: the cliff lip.
            const float r = (k == 1 ? 0.97f : s) * coastRadius(a);
            ring.push_back(addVertex({r * std::cos(a), r * std::sin(a), -underDepth(a, s)}));
        }
        rings.push_back(ring);
    }
    const uint32_t tip = addVertex({0.15f, -0.1f, -underDepth(0.0f, 0.0f) - 0.05f});

    // Faces, each with its key in the build-up order: the top spreads out from the summit hill,
    // then the underside closes from the coast down to the tip.
    std::vector<KeyedFace> faces;
    const Vec3 summit = {-0.6f, 0.5f, 0.0f};
    auto centreOf = [&](const std::array<uint32_t, 3>& f) {
        Vec3 c{0.0f, 0.0f, 0.0f};
        for (uint32_t v : f) {
            for (int a = 0; a < 3; ++a) {
                c[a] += m.positions[v][a] / 3.0f;
            }
        }
        return c;
    };
    auto addFace = [&](uint32_t a, uint32_t b, uint32_t c, bool underside) {
        const std::array<uint32_t, 3> f = {a, b, c};
        const Vec3 centre = centreOf(f);
        const float horizontal = std::hypot(centre[0] - summit[0], centre[1] - summit[1]);
        faces.push_back({f, underside, underside ? -centre[2] : horizontal});
    };
    const int topLast = kTopRings - 1;
    for (int j = 0; j < kSegments; ++j) {
        const int n = (j + 1) % kSegments;
        addFace(top, rings[0][j], rings[0][n], false); // counter-clockwise seen from above
    }
    for (int i = 0; i + 1 < static_cast<int>(rings.size()); ++i) {
        const bool underside = i >= topLast;
        for (int j = 0; j < kSegments; ++j) {
            const int n = (j + 1) % kSegments;
            // Outward from ring i to ring i + 1: on the top that runs away from the summit, on
            // the underside towards the tip; either way this winding faces out of the rock.
            addFace(rings[i][j], rings[i + 1][j], rings[i + 1][n], underside);
            addFace(rings[i][j], rings[i + 1][n], rings[i][n], underside);
        }
    }
    const std::vector<uint32_t>& last = rings.back();
    for (int j = 0; j < kSegments; ++j) {
        addFace(last[j], tip, last[(j + 1) % kSegments], true);
    }

    std::stable_sort(faces.begin(), faces.end(), [](const KeyedFace& a, const KeyedFace& b) {
        if (a.underside != b.underside) {
            return b.underside;
        }
        return a.key < b.key;
    });
    for (const KeyedFace& f : faces) {
        m.faces.push_back(f.corners);
    }
    m.smoothing.assign(m.faces.size(), 1u);
    m.materials.assign(m.faces.size(), "");
    return m;
}

// ---- the fan ---------------------------------------------------------------------------------
// Four pitched blades about a hub, turning about the local x axis: the blades lie in the y-z
// plane, the whole fan about 1.2 units across, centred on the origin.

MeshBuild fanShape() {
    // The hub: a short round drum along x.
    MeshBuild hub =
        lathe({{0.0f, -0.09f}, {0.12f, -0.09f}, {0.12f, 0.07f}, {0.06f, 0.11f}, {0.0f, 0.11f}}, 20);
    transform(hub, {0, 1, 0}, {0, 0, 1}, {1, 0, 0}, {0, 0, 0});
    std::vector<MeshBuild> parts = {hub};
    // A blade outline: radial distance across, chord width up.
    const std::vector<Vec2> outline = {{0.08f, -0.05f}, {0.35f, -0.1f}, {0.56f, -0.13f},
                                       {0.6f, -0.02f},  {0.56f, 0.12f}, {0.3f, 0.09f},
                                       {0.08f, 0.05f}};
    for (int k = 0; k < 4; ++k) {
        MeshBuild blade = extrude(outline, 0.025f);
        // Radial along y, chord along z, thickness along x; pitched about its own length.
        transform(blade, {0, 1, 0}, {0, 0, 1}, {1, 0, 0}, {0, 0, 0});
        rotate(blade, {0, 1, 0}, 0.38f);
        rotate(blade, {1, 0, 0}, 0.5f * kPi * k);
        parts.push_back(blade);
    }
    MeshBuild fan = merge(parts);
    // Every flat facet its own smoothing region: a scene that pushes vertices along their
    // normals then moves each facet whole, and flat shading shows the facets.
    smoothByAngle(fan, 0.0f);
    return fan;
}

// ---- the saw -----------------------------------------------------------------------------------
// Object 0: a 48-tooth blade of radius 2.45 in the local x-z plane (turning about y), its faces
// walking round the rim in order. Object 1: the arbor flange at its centre.

MeshBuild sawBlade() {
    MeshBuild blade = toothedDisc(2.2f, 2.45f, 48, 0.05f, ToothShape{0.8f, 0.0f, 0.2f});
    // xy plane to xz plane: y goes to z, z to -y (a turn about x, not a mirror).
    transform(blade, {1, 0, 0}, {0, 0, 1}, {0, -1, 0}, {0, 0, 0});
    return blade;
}

MeshBuild sawArbor() {
    MeshBuild arbor = lathe({{0.0f, -0.09f}, {0.45f, -0.09f}, {0.45f, 0.09f}, {0.0f, 0.09f}}, 32);
    transform(arbor, {1, 0, 0}, {0, 0, 1}, {0, -1, 0}, {0, 0, 0});
    return arbor;
}

// ---- the quad ----------------------------------------------------------------------------------
// One square of two faces, 90 units on a side, in the local y-z plane and facing -x, mapped 0..1.
// The island scene turns it into a sea under the island, facing up.

MeshBuild quadShape() {
    constexpr float h = 45.0f;
    MeshBuild m;
    m.positions = {{0.0f, -h, -h}, {0.0f, h, -h}, {0.0f, h, h}, {0.0f, -h, h}};
    m.texCoords = {{0.0f, 0.0f}, {1.0f, 0.0f}, {1.0f, 1.0f}, {0.0f, 1.0f}};
    m.faces = {{0, 2, 1}, {0, 3, 2}}; // counter-clockwise seen from -x
    m.smoothing = {1u, 1u};
    m.materials = {"", ""};
    return m;
}

// The scene's effects colour these models themselves: the objects name no material, so the
// passes bind no material textures for them.
Bytes writeModel(std::vector<Model3dsObject> objects) {
    Model3dsFile file;
    file.objects = std::move(objects);
    return write3dsChecked(file);
}

Bytes islandModel() {
    return writeModel({toObject(islandShape(), "island")});
}

Bytes fanModel() {
    return writeModel({toObject(fanShape(), "fan")});
}

Bytes sawModel() {
    return writeModel({toObject(sawBlade(), "blade"), toObject(sawArbor(), "arbor")});
}

Bytes quadModel() {
    return writeModel({toObject(quadShape(), "quad")});
}

PackAsset modelAsset(const char* path, Bytes (*make)()) {
    PackAsset a;
    a.path = path;
    a.group = AssetGroup::Model;
    a.build = make;
    return a;
}

} // namespace

std::vector<PackAsset> islandModelAssets() {
    return {modelAsset("meshes/island.3ds", islandModel), modelAsset("meshes/fan.3ds", fanModel),
            modelAsset("meshes/saw.3ds", sawModel), modelAsset("meshes/thequad.3ds", quadModel)};
}
