// The moon scene's models: the house the wire is wound round, and the moon.
//
// "meshes/house1.3ds": a y-up house outline (walls, a gable roof) extruded along z from -1 to 1,
// open at the bottom, with walls of some thickness: an outer shell facing out and an inner shell
// facing in. The pass culls back faces, and the camera spends most of the scene inside or just
// under the house looking up into it, so the inner shell is what shows the walls and the roof
// (and their boards) from there. The scene reads the a-to-b edge of faces as wire: the house wire
// follows every face's a-b edge that is level in z and longer than 0.2, and the barbed-wire path
// takes faces 30, 61, 92, ... of the first half. So every outer face is laid out with an outline
// edge as its a-b edge, the outline is cut into pieces of about 0.22, and the faces come in this
// order:
//   1. the walls and the roof, edge by edge round the outline from the right wall's foot, each
//      edge's face on the front outline (z 1) then its face on the back outline (z -1): the path
//      faces therefore alternate front and back while going round the house once;
//   2. the front end wall as a fan from its centre, outline edge by outline edge, up to the middle
//      of the outer faces' list;
//   3. the inner shell and the rim that closes the walls at their feet, every face turned so
//      that its a-b edge is no wire edge (not level in z, or short): the wire and the path see
//      the same edges as on the outer shell alone, and the first half of the list ends inside
//      this block, so the path takes the faces it took before;
//   4. the rest of the front end wall and the back end wall the same way.
// The path also draws a random number at every face it visits (an anchor joins the path when it
// is below 0.1): the lining's extra visits (faces 185 to 309 of 664) draw 0.25, 0.25, 0.88, 0.89
// and 0.37 from the path's seed, so no anchor joins and the path is the one the outer shell alone
// gives. A lining of another size must be checked again.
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

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <vector>

namespace {

constexpr float kPi = 3.14159265f;
constexpr float kHouseDepth = 2.0f;
constexpr float kHouseFloor = -1.8f;
// Outline pieces stay longer than the 0.2 the wire asks for.
constexpr float kLongestPiece = 0.23f;
constexpr float kMoonRadius = 1.0f;
// Wall thickness: the inner shell lies this far inside the outer one (not under the floor edge).
constexpr float kWallThickness = 0.09f;
// The inner end walls' centres sit this much further in, so their fans have no level a-b edge.
constexpr float kInnerFanDip = 0.03f;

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

// Whether the scene's wire would follow this a-b edge: level in z and longer than 0.2.
bool wireEdge(const Vec3& a, const Vec3& b) {
    const float dx = a[0] - b[0], dy = a[1] - b[1], dz = a[2] - b[2];
    return std::fabs(dz) < 0.01f && std::sqrt(dx * dx + dy * dy + dz * dz) > 0.2f;
}

// Turns every face's corners round (winding kept) so that its a-b edge is no wire edge.
void noWireEdgeFirst(MeshBuild& mesh) {
    for (auto& face : mesh.faces) {
        int k = 0;
        while (k < 3 && wireEdge(mesh.positions[face[k]], mesh.positions[face[(k + 1) % 3]])) {
            ++k;
        }
        if (k == 3) {
            throw std::logic_error("house: an inner face has only wire edges");
        }
        face = {face[k], face[(k + 1) % 3], face[(k + 2) % 3]};
    }
}

// The outline moved inward by kWallThickness, except along the floor, which stays where it is so
// that the inner walls reach down as far as the outer ones. Point i of the result belongs to
// point i of the outline.
std::vector<Vec2> innerOutline(const std::vector<Vec2>& outline) {
    const size_t n = outline.size();
    auto inwardNormal = [&](size_t i) { // of edge i -> i + 1; the outline turns counter-clockwise
        const Vec2 a = outline[i];
        const Vec2 b = outline[(i + 1) % n];
        const float length = std::hypot(b[0] - a[0], b[1] - a[1]);
        return Vec2{-(b[1] - a[1]) / length, (b[0] - a[0]) / length};
    };
    auto offsetOf = [&](size_t i) {
        const Vec2 a = outline[i];
        const Vec2 b = outline[(i + 1) % n];
        const bool floorEdge =
            std::fabs(a[1] - kHouseFloor) < 1e-4f && std::fabs(b[1] - kHouseFloor) < 1e-4f;
        return floorEdge ? 0.0f : kWallThickness;
    };
    std::vector<Vec2> inner(n);
    for (size_t i = 0; i < n; ++i) {
        const size_t before = (i + n - 1) % n;
        const Vec2 n1 = inwardNormal(before);
        const Vec2 n2 = inwardNormal(i);
        const float d1 = offsetOf(before);
        const float d2 = offsetOf(i);
        // The point q - p with q . n1 = d1 and q . n2 = d2 (both offset lines); along a straight
        // run the two normals agree and the offset is simply d n.
        const float det = n1[0] * n2[1] - n1[1] * n2[0];
        Vec2 shift;
        if (std::fabs(det) < 1e-4f) {
            shift = {n2[0] * d2, n2[1] * d2};
        } else {
            shift = {(d1 * n2[1] - d2 * n1[1]) / det, (n1[0] * d2 - n2[0] * d1) / det};
        }
        inner[i] = {outline[i][0] + shift[0], outline[i][1] + shift[1]};
    }
    return inner;
}

// The inner shell: the outer walls, roof and end walls moved onto the inner outline and inside
// the end walls, facing in, with the outer mapping so the boards line up through the gaps.
MeshBuild innerShell(const MeshBuild& outer, const std::vector<Vec2>& outline,
                     const std::vector<Vec2>& inner) {
    MeshBuild shell = outer;
    const float endZ = 0.5f * kHouseDepth - kWallThickness;
    for (Vec3& p : shell.positions) {
        const float side = p[2] > 0.0f ? 1.0f : -1.0f;
        size_t i = 0;
        while (i < outline.size() && (outline[i][0] != p[0] || outline[i][1] != p[1])) {
            ++i;
        }
        if (i < outline.size()) {
            p = {inner[i][0], inner[i][1], side * endZ};
        } else { // an end wall's centre
            p = {p[0], p[1], side * (endZ - kInnerFanDip)};
        }
    }
    reverseWinding(shell);
    return shell;
}

// The walls' feet: flat strips between the outer and the inner outline's two floor corners,
// along z, and across the end walls' feet, seen from below.
MeshBuild wallFeet(const std::vector<Vec2>& outline, const std::vector<Vec2>& inner) {
    MeshBuild rim;
    const float outerZ = 0.5f * kHouseDepth;
    const float innerZ = outerZ - kWallThickness;
    auto quad = [&](const Vec3& a, const Vec3& b, const Vec3& c, const Vec3& d) {
        // Facing down (-y): a, b, c, d counter-clockwise seen from below.
        const uint32_t base = static_cast<uint32_t>(rim.positions.size());
        for (const Vec3& p : {a, b, c, d}) {
            rim.positions.push_back(p);
            rim.texCoords.push_back({(p[0] + 4.2f) / 7.2f, (p[2] + 1.0f) * 0.5f});
        }
        rim.faces.push_back({base, base + 1, base + 2});
        rim.faces.push_back({base, base + 2, base + 3});
        rim.smoothing.insert(rim.smoothing.end(), {1, 1});
        rim.materials.insert(rim.materials.end(), {"", ""});
    };
    const Vec2 left = outline[0]; // the floor's first corner, bottom left
    size_t r = 1;
    while (std::fabs(outline[r][1] - kHouseFloor) < 1e-4f) {
        ++r;
    }
    const Vec2 right = outline[r]; // where the right wall meets the floor
    const float fy = kHouseFloor;
    const float li = inner[0][0], ri = inner[r][0];
    // Right and left wall feet, along z.
    quad({right[0], fy, -outerZ}, {right[0], fy, outerZ}, {ri, fy, innerZ}, {ri, fy, -innerZ});
    quad({left[0], fy, outerZ}, {left[0], fy, -outerZ}, {li, fy, -innerZ}, {li, fy, innerZ});
    // Front and back end wall feet, along x.
    quad({left[0], fy, outerZ}, {li, fy, innerZ}, {ri, fy, innerZ}, {right[0], fy, outerZ});
    quad({right[0], fy, -outerZ}, {ri, fy, -innerZ}, {li, fy, -innerZ}, {left[0], fy, -outerZ});
    return rim;
}

// Moves the faces [from, end) to just before face `to` (to < from), keeping their order.
void moveFacesBack(MeshBuild& mesh, size_t to, size_t from) {
    std::rotate(mesh.faces.begin() + long(to), mesh.faces.begin() + long(from), mesh.faces.end());
    std::rotate(mesh.smoothing.begin() + long(to), mesh.smoothing.begin() + long(from),
                mesh.smoothing.end());
    std::rotate(mesh.materials.begin() + long(to), mesh.materials.begin() + long(from),
                mesh.materials.end());
}

} // namespace

Bytes moonHouseModel() {
    const std::vector<Vec2> outline = houseOutline();
    MeshBuild outer = houseSides(outline);
    append(outer, endWall(outline, 0.5f * kHouseDepth, true));
    append(outer, endWall(outline, -0.5f * kHouseDepth, false));

    const std::vector<Vec2> inner = innerOutline(outline);
    MeshBuild lining = innerShell(outer, outline, inner);
    append(lining, wallFeet(outline, inner));
    noWireEdgeFirst(lining);
    if (lining.faces.size() % 2 != 0) {
        throw std::logic_error("house: the lining must keep the first half's end on a face");
    }

    // The lining goes in at the middle of the outer faces (see the header).
    MeshBuild mesh = outer;
    append(mesh, lining);
    moveFacesBack(mesh, outer.faces.size() / 2, outer.faces.size());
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
