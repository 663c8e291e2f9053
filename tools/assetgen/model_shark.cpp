// The shark scene's models (the finale's apes, faces and surround live in model_shark_finale.cpp).
//
// "meshes/curlycurl.3ds": one thin tube wound as a coil round a flat spiral, about 3 units
//   across, centred on the origin with y up. The intro films it as it grows: its faces run along
//   the wire from the spiral's inner end, so drawing a fraction of them lays the wire out.
// "meshes/middle.3ds": a cube of edge 1.8 about the origin, every side mapped 0..1 (the boxes,
//   the aquarium). The scene scales it per box. The camera swings round the aquarium at 0.4 to
//   0.9 units from its centre between 48 and 60 s: at this size it passes at least 0.04 outside
//   its glass (an edge of 2 would graze it at 0.01, inside the near plane).
// "meshes/shark2.3ds": a small shark (0.4 long), nose +z, back +y: the scene replaces its rotation
//   by the frame of the path it swims (z along the path, y up).
// "meshes/shark3.3ds": object 0 a reef rock (never drawn: the scene draws object 1 only), object 1
//   a shark 0.5 long pointing +y with its back towards +z, faces from the nose back so that it
//   materialises head first.
// "meshes/intro.3ds": a title plate; loaded, not drawn.
#include "pack_asset.h"

#include "common/mesh_builder.h"
#include "common/writer_3ds.h"

#include <cmath>
#include <vector>

namespace {

constexpr float kPi = 3.14159265f;

// Wire of the curl: a coil of 22 turns round a spiral that opens from radius 0.3 to 1.2 in one
// and a half turns while rising and falling a little.
std::vector<Vec3> curlPath() {
    std::vector<Vec3> path;
    constexpr int kPoints = 900;
    for (int i = 0; i <= kPoints; ++i) {
        const float s = static_cast<float>(i) / kPoints;
        const float theta = 2.0f * kPi * 1.5f * s;
        const float radius = 0.3f + 0.9f * s;
        const float phi = 2.0f * kPi * 22.0f * s;
        const float coil = 0.12f + 0.16f * std::sin(kPi * s);
        const float height = 0.35f * std::sin(2.0f * kPi * s);
        // The coil turns in the plane of the spiral's radial direction and y.
        const float r = radius + coil * std::cos(phi);
        path.push_back({r * std::cos(theta), height + coil * std::sin(phi), r * std::sin(theta)});
    }
    return path;
}

// A fin: a flat outline (x along the body towards the nose, y away from it) given thickness.
MeshBuild fin(const std::vector<Vec2>& outline, float thickness) {
    return extrude(outline, thickness, 30.0f);
}

// A shark of length 1 about the origin, nose +z, back +y, faces ordered from the nose back.
MeshBuild sharkShape() {
    // Body: (radius, z) from the tail's tip to the nose.
    const std::vector<Vec2> profile = {
        {0.0f, -0.5f},   {0.03f, -0.44f}, {0.06f, -0.32f}, {0.10f, -0.14f}, {0.13f, 0.02f},
        {0.135f, 0.12f}, {0.12f, 0.25f},  {0.085f, 0.37f}, {0.04f, 0.46f},  {0.0f, 0.5f}};
    MeshBuild shark = lathe(profile, 14);
    scale(shark, {0.78f, 1.0f, 1.0f}); // a little narrower than tall

    // Dorsal fin on the back, standing in the yz plane.
    MeshBuild dorsal = fin({{-0.12f, 0.0f}, {0.12f, 0.0f}, {-0.02f, 0.2f}, {-0.1f, 0.17f}}, 0.02f);
    transform(dorsal, {0, 0, 1}, {0, 1, 0}, {-1, 0, 0}, {0.0f, 0.1f, 0.0f});
    // Tail: a crescent across the tail's tip, also in the yz plane.
    MeshBuild tail = fin({{0.04f, 0.0f},
                          {-0.08f, 0.2f},
                          {-0.13f, 0.21f},
                          {-0.05f, 0.02f},
                          {-0.09f, -0.13f},
                          {-0.05f, -0.14f}},
                         0.016f);
    transform(tail, {0, 0, 1}, {0, 1, 0}, {-1, 0, 0}, {0.0f, 0.0f, -0.46f});
    append(shark, dorsal);
    append(shark, tail);
    // Pectoral fins, swept back and down on both sides.
    for (const float side : {1.0f, -1.0f}) {
        MeshBuild pectoral = fin({{0.06f, 0.0f}, {-0.06f, 0.0f}, {-0.13f, 0.19f}}, 0.012f);
        // Outline x along the body, y out to the side; thickness vertical.
        transform(pectoral, {0, 0, 1}, {side, -0.35f, 0}, {0, side, 0},
                  {0.08f * side, -0.06f, 0.08f});
        append(shark, pectoral);
    }
    smoothByAngle(shark, 50.0f);
    orderFacesBy(shark, [](const Vec3& centre) { return -centre[2]; });
    return shark;
}

} // namespace

Bytes sharkCurlModel() {
    const MeshBuild wire = tube(curlPath(), 6, 0.03f, 0.018f);
    Model3dsFile file;
    file.objects.push_back(toObject(wire, "curl"));
    return write3dsChecked(file);
}

Bytes sharkMiddleModel() {
    Model3dsFile file;
    file.objects.push_back(toObject(box({1.8f, 1.8f, 1.8f}), "middle"));
    return write3dsChecked(file);
}

Bytes sharkSwimmerModel() {
    MeshBuild shark = sharkShape();
    scale(shark, {0.4f, 0.4f, 0.4f});
    Model3dsFile file;
    file.objects.push_back(toObject(shark, "shark"));
    return write3dsChecked(file);
}

Bytes sharkSharksModel() {
    MeshBuild rock = sphere(0.3f, 6, 9);
    scale(rock, {1.0f, 0.7f, 0.45f});
    translate(rock, {0.0f, 0.0f, -0.6f});
    MeshBuild shark = sharkShape();
    scale(shark, {0.5f, 0.5f, 0.5f});
    // Nose +z -> +y, back +y -> +z; x mirrored to keep the turn proper.
    transform(shark, {-1, 0, 0}, {0, 0, 1}, {0, 1, 0}, {0, 0, 0});
    Model3dsFile file;
    file.objects.push_back(toObject(rock, "rock"));
    file.objects.push_back(toObject(shark, "shark"));
    return write3dsChecked(file);
}

Bytes sharkIntroModel() {
    Model3dsFile file;
    file.objects.push_back(toObject(box({3.0f, 0.8f, 0.1f}), "plate"));
    return write3dsChecked(file);
}
