// Models of the water scene's second half: the tumbling ground piece, the fish, the bee, the
// music box with its clockwork, the hourglass and its sand. No model carries a material, so the
// scene's effects colour them alone.
//
// The music box is addressed object by object: the scene places every part by an offset along
// its own z axis and turns it about that axis, so each part is centred on its local z axis.
// Object 0 is both the lid and the body, 7 the hub; 1, 3, 5, 8 and 9 are the clockwork parts
// the scene's table places on a handful of vertical axes (2, 4 and 6 are spare parts it never
// draws). Their radii follow the table: wheels on neighbouring axes at one level nearly touch.
#include "pack_asset.h"

#include "common/mesh_builder.h"
#include "common/writer_3ds.h"

#include <cmath>
#include <vector>

namespace {

constexpr float kTau = 6.28318531f;

PackAsset modelAsset(const char* path, Bytes (*make)()) {
    PackAsset a;
    a.path = path;
    a.group = AssetGroup::Model;
    a.build = make;
    return a;
}

Bytes oneObjectFile(const MeshBuild& mesh, const std::string& name) {
    Model3dsFile file;
    file.objects.push_back(toObject(mesh, name));
    return write3dsChecked(file);
}

MeshBuild boxAt(const Vec3& size, const Vec3& centre) {
    MeshBuild b = box(size);
    translate(b, centre);
    return b;
}

// A closed cylinder about z from z0 to z1.
MeshBuild cylinder(float radius, float z0, float z1, int segments) {
    return lathe({{0.0f, z0}, {radius, z0}, {radius, z1}, {0.0f, z1}}, segments);
}

// ---- the garden's creatures --------------------------------------------------------------------

// A flat, irregular seven-sided shard about 1.7 across and 0.8 thick.
Bytes groundPiece() {
    const std::vector<Vec2> outline = {{0.85f, 0.05f},  {0.45f, 0.7f},  {-0.2f, 0.8f},
                                       {-0.75f, 0.35f}, {-0.8f, -0.3f}, {-0.25f, -0.75f},
                                       {0.5f, -0.6f}};
    MeshBuild piece = extrude(outline, 0.8f, 20.0f);
    // A shallow ridge on the front cap keeps the lit faces from reading as one flat slab.
    for (Vec3& p : piece.positions) {
        if (p[2] > 0.0f) {
            p[2] += 0.25f * (1.0f - std::fabs(p[0]) / 0.85f);
        }
    }
    return oneObjectFile(piece, "piece");
}

// A fish along +x, head at +x, about 1.05 long; everything behind x = -0.2 is tail, which the
// fish effect bends by its distance behind that point.
Bytes fish() {
    // Body: a spindle of revolution about z from the tail root (z = -0.45) to the snout
    // (z = 0.5), turned onto +x and flattened sideways.
    MeshBuild body = lathe({{0.0f, -0.45f},
                            {0.06f, -0.42f},
                            {0.14f, -0.25f},
                            {0.2f, 0.0f},
                            {0.19f, 0.2f},
                            {0.13f, 0.38f},
                            {0.0f, 0.5f}},
                           16, 50.0f);
    transform(body, {0, 0, -1}, {0, 1, 0}, {1, 0, 0}, {0, 0, 0}); // z -> x
    scale(body, {1.0f, 0.55f, 1.0f});
    // Tail fin: a forked blade in the x-z plane, thin across y.
    MeshBuild tail =
        extrude({{-0.38f, 0.0f}, {-0.58f, 0.2f}, {-0.53f, 0.0f}, {-0.58f, -0.2f}}, 0.025f, 30.0f);
    transform(tail, {1, 0, 0}, {0, 0, 1}, {0, -1, 0}, {0, 0, 0}); // outline y -> z
    // Dorsal fin.
    MeshBuild dorsal = extrude({{-0.1f, 0.15f}, {0.12f, 0.18f}, {-0.15f, 0.3f}}, 0.02f, 30.0f);
    transform(dorsal, {1, 0, 0}, {0, 0, 1}, {0, -1, 0}, {0, 0, 0});
    return oneObjectFile(merge({body, tail, dorsal}), "fish");
}

// A bee along +x, about 2.3 long with a wingspan of 3.2. The wings are the only parts further
// than 0.4 from the x-y plane: the bee effect lifts them about their roots at |z| = 0.36.
Bytes bee() {
    MeshBuild abdomen = sphere(1.0f, 10, 16);
    scale(abdomen, {0.75f, 0.4f, 0.4f});
    translate(abdomen, {-0.35f, 0.0f, 0.0f});
    MeshBuild thorax = sphere(0.34f, 8, 14);
    translate(thorax, {0.55f, 0.0f, 0.08f});
    MeshBuild head = sphere(0.27f, 8, 14);
    translate(head, {0.95f, 0.0f, 0.05f});
    MeshBuild sting = lathe({{0.0f, 0.0f}, {0.07f, 0.0f}, {0.0f, 0.22f}}, 8);
    transform(sting, {0, 0, 1}, {0, 1, 0}, {-1, 0, 0}, {-1.05f, 0.0f, 0.0f});
    std::vector<Vec2> wingOutline;
    for (int k = 0; k < 14; ++k) {
        const float a = kTau * static_cast<float>(k) / 14.0f;
        wingOutline.push_back({0.42f * std::cos(a), 0.62f * std::sin(a)});
    }
    std::vector<MeshBuild> parts = {abdomen, thorax, head, sting};
    for (float side : {1.0f, -1.0f}) {
        MeshBuild wing = extrude(wingOutline, 0.03f, 30.0f);
        // Tilted slightly back, root at |y| = 0.35, tip at |y| = 1.6.
        translate(wing, {0.25f, side * 0.98f, 0.32f});
        parts.push_back(wing);
    }
    // The scene flies the bee with its local -y up and z across (its basis keeps x as the
    // heading and tips the other two): up becomes -y, the wingspan z.
    MeshBuild bee = merge(parts);
    transform(bee, {1, 0, 0}, {0, 0, 1}, {0, -1, 0}, {0, 0, 0});
    return oneObjectFile(bee, "bee");
}

// ---- the music box -----------------------------------------------------------------------------

constexpr float kBoxWidth = 34.0f;
constexpr float kBoxHeight = 9.0f;
constexpr float kBoxWall = 1.0f;

// An open tray: floor and four walls, bottom at z = 0, built up from the floor.
MeshBuild musicBoxTray() {
    const float w = kBoxWidth;
    const float h = kBoxHeight;
    const float t = kBoxWall;
    const float half = 0.5f * (w - t);
    std::vector<MeshBuild> parts = {
        boxAt({w, w, t}, {0, 0, 0.5f * t}),
        boxAt({t, w, h}, {-half, 0, 0.5f * h}),
        boxAt({t, w, h}, {half, 0, 0.5f * h}),
        boxAt({w - 2 * t, t, h}, {0, -half, 0.5f * h}),
        boxAt({w - 2 * t, t, h}, {0, half, 0.5f * h}),
    };
    // A moulding round the top of the walls.
    for (int side = 0; side < 4; ++side) {
        const bool alongX = side < 2;
        const float sign = side % 2 == 0 ? -1.0f : 1.0f;
        const Vec3 size = alongX ? Vec3{w + 0.6f, 1.8f, 0.7f} : Vec3{1.8f, w + 0.6f, 0.7f};
        const Vec3 at = alongX ? Vec3{0, sign * half, h} : Vec3{sign * half, 0, h};
        parts.push_back(boxAt(size, at));
    }
    MeshBuild tray = merge(parts);
    orderFacesBy(tray, [](const Vec3& c) { return c[2]; });
    smoothByAngle(tray, 0.0f);
    return tray;
}

// A gear of the clockwork: a toothed disc centred at z = 0 with a raised rim and a boss, both
// two thirds of the disc's thickness above and below it. Wheels on neighbouring axes lie half a
// unit apart in height, so nothing of one reaches into the next.
MeshBuild clockWheel(float outer, int teeth, float thickness) {
    const float inner = outer - 0.35f;
    MeshBuild wheel = toothedDisc(inner, outer, teeth, thickness, {0.3f, 0.2f, 0.3f});
    const float rimIn = 0.78f * inner;
    const float rimOut = 0.9f * inner;
    const float rimHalf = 0.667f * thickness;
    append(wheel, lathe({{rimIn, -rimHalf},
                         {rimOut, -rimHalf},
                         {rimOut, rimHalf},
                         {rimIn, rimHalf},
                         {rimIn, -rimHalf}},
                        48));
    append(wheel, cylinder(0.55f, -rimHalf, rimHalf, 16));
    smoothByAngle(wheel, 35.0f);
    return wheel;
}

// The music cylinder: a drum from z = 0 to 3.2 with flanges and a scatter of pins.
MeshBuild clockDrum() {
    const float radius = 2.6f;
    MeshBuild drum = cylinder(radius, 0.0f, 3.2f, 32);
    append(drum, cylinder(2.75f, -0.2f, 0.0f, 32));
    append(drum, cylinder(2.75f, 3.2f, 3.4f, 32));
    append(drum, cylinder(0.18f, -1.2f, 4.4f, 8));
    for (int k = 0; k < 48; ++k) {
        // A fixed scatter: the golden angle round, a slow walk along the drum.
        const float a = 2.39996323f * static_cast<float>(k);
        const float z = 0.25f + 2.7f * std::fmod(0.618034f * static_cast<float>(k * 7), 1.0f);
        MeshBuild pin = box({0.22f, 0.14f, 0.14f});
        translate(pin, {radius + 0.08f, 0.0f, 0.0f});
        rotate(pin, {0, 0, 1}, a);
        translate(pin, {0.0f, 0.0f, z});
        append(drum, pin);
    }
    smoothByAngle(drum, 35.0f);
    return drum;
}

// A hammer: a pinion on an axle with an arm along +x ending in a head 2.7 out.
MeshBuild clockHammer() {
    MeshBuild hammer = toothedDisc(0.55f, 0.8f, 8, 0.5f);
    append(hammer, cylinder(0.15f, -0.8f, 0.8f, 8));
    append(hammer, boxAt({2.0f, 0.3f, 0.25f}, {1.35f, 0.0f, 0.1f}));
    append(hammer, boxAt({0.5f, 0.7f, 0.7f}, {2.45f, 0.0f, 0.1f}));
    smoothByAngle(hammer, 35.0f);
    return hammer;
}

// The boss the lid hinges over: a knob on a pin, z from -3 to 1.6.
MeshBuild clockHub() {
    MeshBuild hub = lathe({{0.0f, -3.0f},
                           {0.5f, -3.0f},
                           {0.5f, 0.0f},
                           {2.0f, 0.0f},
                           {2.0f, 0.6f},
                           {1.6f, 1.2f},
                           {1.0f, 1.6f},
                           {0.0f, 1.6f}},
                          32, 40.0f);
    return hub;
}

// Spare parts the scene never draws: the comb, the winding key and the spring barrel.
MeshBuild clockComb() {
    MeshBuild comb = boxAt({1.2f, 8.0f, 0.6f}, {0, 0, 0});
    for (int k = 0; k < 12; ++k) {
        append(comb, boxAt({3.0f, 0.4f, 0.25f}, {2.1f, -3.6f + 0.65f * k, 0.0f}));
    }
    return comb;
}

MeshBuild clockKey() {
    MeshBuild key = cylinder(0.25f, -3.0f, 0.0f, 10);
    append(key, boxAt({3.0f, 0.3f, 1.4f}, {0.0f, 0.0f, 0.7f}));
    return key;
}

MeshBuild clockBarrel() {
    return cylinder(1.8f, -0.75f, 0.75f, 24);
}

Bytes musicBox() {
    Model3dsFile file;
    const MeshBuild parts[10] = {
        musicBoxTray(),              // 0: lid and body
        clockHammer(),               // 1: hammers and fast pinions
        clockComb(),                 // 2: spare
        clockWheel(3.45f, 30, 0.5f), // 3: the low wheels
        clockKey(),                  // 4: spare
        clockDrum(),                 // 5: the drums
        clockBarrel(),               // 6: spare
        clockHub(),                  // 7: the hub
        clockWheel(4.7f, 40, 0.36f), // 8: the large upper wheels
        clockWheel(2.95f, 20, 0.36f) // 9: the small upper wheels
    };
    const char* names[10] = {"box",  "hammer", "comb", "wheel_low",   "key",
                             "drum", "barrel", "hub",  "wheel_large", "wheel_small"};
    for (int k = 0; k < 10; ++k) {
        file.objects.push_back(toObject(parts[k], names[k]));
    }
    return write3dsChecked(file);
}

// ---- the hourglass -----------------------------------------------------------------------------

// Object 0 the glass (two bulbs, z from -2.2 to 2.2), object 1 the frame (two plates and three
// posts, z from -2.55 to 2.55).
Bytes hourglass() {
    MeshBuild glass = lathe({{0.0f, -2.2f},
                             {0.9f, -2.2f},
                             {1.25f, -1.9f},
                             {1.35f, -1.3f},
                             {1.1f, -0.6f},
                             {0.5f, -0.2f},
                             {0.15f, 0.0f},
                             {0.5f, 0.2f},
                             {1.1f, 0.6f},
                             {1.35f, 1.3f},
                             {1.25f, 1.9f},
                             {0.9f, 2.2f},
                             {0.0f, 2.2f}},
                            32, 50.0f);
    MeshBuild frame = cylinder(1.75f, -2.55f, -2.2f, 32);
    append(frame, cylinder(1.75f, 2.2f, 2.55f, 32));
    for (int k = 0; k < 3; ++k) {
        const float a = kTau * static_cast<float>(k) / 3.0f;
        const float x = 1.55f * std::cos(a);
        const float y = 1.55f * std::sin(a);
        append(frame, tube({{x, y, -2.2f}, {x, y, 2.2f}}, 8, 0.11f, 0.11f));
    }
    smoothByAngle(frame, 35.0f);
    Model3dsFile file;
    file.objects.push_back(toObject(glass, "glass"));
    file.objects.push_back(toObject(frame, "frame"));
    return write3dsChecked(file);
}

// The sand: a cone in the upper bulb, a mound in the lower one and the thread between them.
Bytes hourglassSand() {
    MeshBuild upper = lathe(
        {{0.0f, 0.2f}, {0.45f, 0.3f}, {1.0f, 0.7f}, {1.18f, 1.15f}, {0.0f, 1.15f}}, 24, 50.0f);
    MeshBuild lower =
        lathe({{0.0f, -2.15f}, {1.05f, -2.15f}, {0.85f, -1.75f}, {0.4f, -1.45f}, {0.0f, -1.35f}},
              24, 50.0f);
    MeshBuild thread = tube({{0.0f, 0.0f, 0.2f}, {0.0f, 0.0f, -1.4f}}, 6, 0.04f, 0.04f);
    Model3dsFile file;
    file.objects.push_back(toObject(upper, "sand_upper"));
    file.objects.push_back(toObject(lower, "sand_lower"));
    file.objects.push_back(toObject(thread, "sand_thread"));
    return write3dsChecked(file);
}

} // namespace

std::vector<PackAsset> waterLateModelAssets() {
    return {modelAsset("meshes/second-1.3ds", groundPiece),
            modelAsset("meshes/second-fish.3ds", fish),
            modelAsset("meshes/second-bee2.3ds", bee),
            modelAsset("meshes/musicbox6.3ds", musicBox),
            modelAsset("meshes/hourglass.3ds", hourglass),
            modelAsset("meshes/hoursand.3ds", hourglassSand)};
}
