// The moon scene's models: the house the wire is wound round, and the moon.
//
// "meshes/house1.3ds": a y-up house outline (walls, a gable roof) extruded along z from -1 to 1,
// open at the bottom: the camera spends twenty seconds just under the house looking up into it.
// The scene reads the a-to-b edge of faces as wire: the house wire follows every face's a-b edge
// that is level in z and longer than 0.2, and the barbed-wire path takes faces 30, 61, 92, ... of
// the first half. So every face is laid out with an outline edge as its a-b edge, the outline is
// cut into pieces of about 0.22, and the faces come in this order:
//   1. the walls and the roof, edge by edge round the outline from the right wall's foot, each
//      edge's face on the front outline (z 1) then its face on the back outline (z -1): the path
//      faces therefore alternate front and back while going round the house once;
//   2. the front end wall as a fan from its centre, outline edge by outline edge;
//   3. the back end wall the same way.
// "meshes/moon.3ds": a sphere of radius 1 with its mapping, 2380 faces in rings from the -x
// pole to the +x pole. Radius 1 rather than 1.5: the camera passes 1.13 from the rising moon's
// centre at 39.7 s, and a larger moon would swallow it for several seconds. The moon dissolves from
// the end of the face list and its shards burst in the same order, so it opens on its +x side,
// towards the camera swinging round it. 2380 faces make each face vanish just as its shard starts
// to move (the scene dissolves the face list over 1 / 0.3 s and starts the bursts 0.0014 s apart: 1
// / (0.3 x 0.0014) = 2381).
#include "pack_asset.h"

#include "common/mesh_builder.h"
#include "common/writer_3ds.h"

#include <cmath>
#include <vector>

namespace {

constexpr float kPi = 3.14159265f;
constexpr float kHouseDepth = 2.0f;
constexpr float kHouseFloor = -1.8f;
// Outline pieces stay longer than the 0.2 the wire asks for.
constexpr float kLongestPiece = 0.23f;
constexpr float kMoonRadius = 1.0f;

// The house's outline, counter-clockwise seen from +z, starting at the bottom left corner: floor,
// right wall, roof up to the ridge, roof down, left wall.
std::vector<Vec2> houseOutline() {
    const Vec2 corners[5] = {
        {-4.2f, kHouseFloor}, {3.0f, kHouseFloor}, {3.0f, 1.75f}, {-1.77f, 3.0f}, {-4.2f, 1.75f}};
    std::vector<Vec2> outline;
    for (int c = 0; c < 5; ++c) {
        const Vec2 a = corners[c];
        const Vec2 b = corners[(c + 1) % 5];
        const float length = std::hypot(b[0] - a[0], b[1] - a[1]);
        const int pieces = static_cast<int>(std::ceil(length / kLongestPiece));
        for (int k = 0; k < pieces; ++k) {
            const float s = static_cast<float>(k) / static_cast<float>(pieces);
            outline.push_back({a[0] + (b[0] - a[0]) * s, a[1] + (b[1] - a[1]) * s});
        }
    }
    return outline;
}

bool onFloor(const MeshBuild& mesh, const std::array<uint32_t, 3>& face) {
    for (uint32_t corner : face) {
        if (std::fabs(mesh.positions[corner][1] - kHouseFloor) > 1e-4f) {
            return false;
        }
    }
    return true;
}

// The corners turned round (winding kept) so that the face's level edge comes first; false for a
// face without one (an end-wall face of the extrusion).
bool levelEdgeFirst(const MeshBuild& mesh, std::array<uint32_t, 3>& face) {
    for (int k = 0; k < 3; ++k) {
        const float za = mesh.positions[face[k]][2];
        const float zb = mesh.positions[face[(k + 1) % 3]][2];
        const float zc = mesh.positions[face[(k + 2) % 3]][2];
        if (za == zb && zc != za) {
            face = {face[k], face[(k + 1) % 3], face[(k + 2) % 3]};
            return true;
        }
    }
    return false;
}

// The walls and roof of the extrusion without its end walls and without the floor.
MeshBuild houseSides(const std::vector<Vec2>& outline) {
    const MeshBuild prism = extrude(outline, kHouseDepth);
    MeshBuild sides;
    sides.positions = prism.positions;
    sides.texCoords = prism.texCoords;
    for (size_t f = 0; f < prism.faces.size(); ++f) {
        std::array<uint32_t, 3> face = prism.faces[f];
        if (!levelEdgeFirst(prism, face) || onFloor(prism, face)) {
            continue;
        }
        sides.faces.push_back(face);
        sides.smoothing.push_back(prism.smoothing[f]);
        sides.materials.push_back("");
    }
    return sides;
}

// An end wall as a fan from the outline's centre: face i is (p_i, p_i+1, centre) seen from the
// front, so its a-b edge is outline edge i. Mapped planar over the outline's bounds.
MeshBuild endWall(const std::vector<Vec2>& outline, float z, bool front) {
    float minX = 1e9f, minY = 1e9f, maxX = -1e9f, maxY = -1e9f, cx = 0.0f, cy = 0.0f;
    for (const Vec2& p : outline) {
        minX = std::fmin(minX, p[0]);
        maxX = std::fmax(maxX, p[0]);
        minY = std::fmin(minY, p[1]);
        maxY = std::fmax(maxY, p[1]);
        cx += p[0];
        cy += p[1];
    }
    cx /= static_cast<float>(outline.size());
    cy /= static_cast<float>(outline.size());
    auto mapped = [&](float x, float y) {
        const float u = (x - minX) / (maxX - minX);
        return Vec2{front ? u : 1.0f - u, (y - minY) / (maxY - minY)};
    };
    MeshBuild wall;
    for (const Vec2& p : outline) {
        wall.positions.push_back({p[0], p[1], z});
        wall.texCoords.push_back(mapped(p[0], p[1]));
    }
    const uint32_t centre = static_cast<uint32_t>(outline.size());
    wall.positions.push_back({cx, cy, z});
    wall.texCoords.push_back(mapped(cx, cy));
    const uint32_t n = centre;
    for (uint32_t i = 0; i < n; ++i) {
        const uint32_t j = (i + 1) % n;
        wall.faces.push_back(front ? std::array<uint32_t, 3>{i, j, centre}
                                   : std::array<uint32_t, 3>{j, i, centre});
        wall.smoothing.push_back(1);
        wall.materials.push_back("");
    }
    return wall;
}

} // namespace

Bytes moonHouseModel() {
    const std::vector<Vec2> outline = houseOutline();
    MeshBuild mesh = houseSides(outline);
    append(mesh, endWall(outline, 0.5f * kHouseDepth, true));
    append(mesh, endWall(outline, -0.5f * kHouseDepth, false));
    smoothByAngle(mesh, 30.0f);
    Model3dsFile file;
    file.objects.push_back(toObject(mesh, "house"));
    return write3dsChecked(file);
}

Bytes moonSphereModel() {
    MeshBuild sphereMesh = sphere(kMoonRadius, 35, 35);
    // The builder's -z pole (where its face list ends) turned to +x.
    rotate(sphereMesh, {0.0f, 1.0f, 0.0f}, -0.5f * kPi);
    Model3dsFile file;
    file.objects.push_back(toObject(sphereMesh, "moon"));
    return write3dsChecked(file);
}
