// Stand-in models of the shark scene's finale. The finale places each with a basis of its own,
// so every shape is first built as it should stand in the finale's world (z up, facing +y,
// towards the camera) and then turned into the model's axes:
//
// "meshes/facebix.3ds": object 0 a plinth (loaded, never drawn: the finale draws object 1 only),
//   object 1 a large face, 4.4 units tall once loaded at 0.8. Turned half round z (the finale
//   turns it back). Faces run from the crown down, so the face dissolves from the chin up.
// "meshes/face2.3ds": twelve heads of one topology, objects face00 .. face11, with model y up
//   and z forward (the finale maps y to world z and z to world y). The finale blends them into
//   object 0 in turn from 82.6 s: objects 9, 10 and 11 are calm, singing and wide-eyed; object 0
//   is the calm face drawn when the morph cannot run; the others vary the same features.
//   The head floats 3.3 units in front of the large face.
// "meshes/surround.3ds": one object, a rayed ring standing behind the large face in the same
//   axes as face2, which the finale raises into place between 85.7 and 89 s.
// "meshes/apes.3ds": object 0 an ape standing, objects 1 .. 8 the steps of its walk, all of one
//   topology and built 20 times their final size (the load welds and scales them by 0.05): about
//   a unit tall, walking along model +z with model y up. The finale places them with a basis
//   that swaps y and z, a mirror; the faces are wound for the mirrored result and the apes'
//   vertex program turns their normals back out.
#include "pack_asset.h"

#include "common/mesh_builder.h"
#include "common/writer_3ds.h"

#include <cmath>
#include <functional>
#include <vector>

namespace {

constexpr float kPi = 3.14159265f;

float gauss(float x, float width) {
    return std::exp(-(x * x) / (width * width));
}

// ---- heads ------------------------------------------------------------------------------------

// What distinguishes one head of the morph from another.
struct Expression {
    float mouthOpen = 0.0f; // 0 closed .. 1 wide open
    float smile = 0.0f;     // corners of the mouth up (+) or down (-)
    float brow = 0.0f;      // brows raised (+) or knitted (-)
    float eyes = 0.0f;      // eyes wide (+) or shut (-)
    float nose = 1.0f;      // nose length
    float cheeks = 0.0f;    // puffed cheeks
    float turn = 0.0f;      // head turned about its vertical axis, radians
    float tilt = 0.0f;      // head tilted to the side, radians
};

// A head of radius about 1 about the origin, facing +y with z up: a sphere pushed into a face
// by bumps and hollows laid over the front half. `rings` x `segments` fixes the topology.
MeshBuild head(const Expression& e, int rings, int segments) {
    MeshBuild h = sphere(1.0f, rings, segments);
    for (Vec3& p : h.positions) {
        const float x = p[0];
        const float y = p[1];
        const float z = p[2];
        float r = 1.0f;
        const float front = std::max(0.0f, y); // 0 at the sides and back
        // The skull a little narrower than deep, the jaw narrowing towards the chin.
        const float jaw = z < 0.0f ? 1.0f - 0.25f * z * z : 1.0f;
        // Features, by position on the front of the sphere.
        r += front * 0.4f * e.nose * gauss(x, 0.11f) * gauss(z + 0.05f, 0.2f); // nose
        r -= front * (0.26f - 0.1f * e.eyes) * gauss(std::fabs(x) - 0.33f, 0.14f) *
             gauss(z - 0.22f, 0.12f); // eye sockets
        r += front * (0.14f + 0.06f * e.brow) * gauss(std::fabs(x) - 0.3f, 0.25f) *
             gauss(z - 0.42f - 0.06f * e.brow, 0.08f); // brow ridge
        const float mouthZ = -0.38f + e.smile * x * x; // the corners rise with a smile
        const float mouthWidth = 0.28f - 0.08f * e.mouthOpen + 0.06f * e.smile;
        r -= front * (0.08f + 0.25f * e.mouthOpen) * gauss(x, mouthWidth) *
             gauss(z - mouthZ, 0.05f + 0.09f * e.mouthOpen);                                // mouth
        r += front * 0.08f * gauss(x, 0.3f) * gauss(z + 0.62f + 0.1f * e.mouthOpen, 0.14f); // chin
        r += front * (0.05f + 0.1f * e.cheeks) * gauss(std::fabs(x) - 0.42f, 0.16f) *
             gauss(z + 0.1f, 0.18f); // cheeks
        p = {x * r * 0.82f * jaw, y * r * 0.9f * jaw, z * r * 1.12f};
    }
    rotate(h, {0, 1, 0}, e.tilt);
    rotate(h, {0, 0, 1}, e.turn);
    return h;
}

// World-facing (+y forward, z up) to the axes of face2 and the surround: the finale maps model x
// to -x, model y to z and model z to y.
void toFace2Axes(MeshBuild& mesh) {
    transform(mesh, {-1, 0, 0}, {0, 0, 1}, {0, 1, 0}, {0, 0, 0});
}

MeshBuild largeFace() {
    Expression calm;
    calm.nose = 1.1f;
    MeshBuild face = head(calm, 22, 30);
    scale(face, {2.5f, 2.5f, 2.5f});
    translate(face, {0.0f, 0.0f, 2.7f}); // standing on the floor
    orderFacesBy(face, [](const Vec3& centre) { return -centre[2]; });
    // The finale turns it half round z.
    rotate(face, {0, 0, 1}, kPi);
    return face;
}

// The heads of face2: nine variations, then the three the finale shows.
const Expression kFaces[12] = {
    {0.0f, 0.1f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f},      // 0: calm (the unmorphed object)
    {0.3f, 0.4f, 0.2f, 0.2f, 1.0f, 0.2f, 0.2f, 0.0f},      //
    {0.0f, -0.4f, -0.6f, -0.3f, 1.1f, 0.0f, -0.2f, 0.1f},  //
    {0.8f, 0.0f, 0.8f, 0.8f, 0.9f, 0.0f, 0.0f, -0.1f},     //
    {0.1f, 0.8f, 0.3f, -0.6f, 1.0f, 0.6f, 0.3f, 0.0f},     //
    {0.5f, -0.2f, -0.2f, 0.1f, 1.2f, 0.0f, -0.3f, 0.15f},  //
    {0.0f, 0.0f, 0.0f, -1.0f, 1.0f, 0.0f, 0.0f, 0.0f},     //
    {0.6f, 0.5f, 0.5f, 0.4f, 0.9f, 0.3f, 0.35f, -0.1f},    //
    {0.2f, -0.6f, -0.8f, 0.0f, 1.1f, 0.1f, -0.35f, 0.0f},  //
    {0.0f, 0.15f, 0.0f, -0.2f, 1.0f, 0.0f, -0.25f, 0.0f},  // 9: calm, eyes lowered
    {1.0f, 0.2f, 0.7f, 0.3f, 1.0f, 0.2f, 0.15f, -0.12f},   // 10: singing
    {0.35f, -0.3f, 1.0f, 1.0f, 1.05f, 0.0f, 0.35f, 0.12f}, // 11: wide-eyed
};

MeshBuild morphHead(int frame) {
    MeshBuild face = head(kFaces[frame], 20, 28);
    scale(face, {1.3f, 1.3f, 1.3f});
    // In front of the large face, at the height of its eyes.
    translate(face, {0.0f, 4.4f, 2.8f});
    toFace2Axes(face);
    return face;
}

MeshBuild surroundRing() {
    // A sunburst of 24 rays round a ring, standing behind the large face, facing +y.
    MeshBuild ring = toothedDisc(3.4f, 6.2f, 24, 0.25f, ToothShape{0.35f, 0.1f, 0.35f});
    rotate(ring, {1, 0, 0}, -0.5f * kPi); // +z front to +y front
    translate(ring, {0.0f, -1.6f, 2.7f});
    toFace2Axes(ring);
    return ring;
}

// ---- apes -------------------------------------------------------------------------------------

// A limb through three joints, as a tube thickening towards the body.
MeshBuild limb(const Vec3& from, const Vec3& joint, const Vec3& to, float radius) {
    std::vector<Vec3> path;
    for (int i = 0; i <= 4; ++i) {
        const float s = i / 4.0f;
        // Quadratic through the joint at s = 0.5.
        Vec3 p;
        for (int c = 0; c < 3; ++c) {
            const float a = from[c];
            const float m = joint[c];
            const float b = to[c];
            p[c] = (1 - s) * (1 - 2 * s) * a + 4 * s * (1 - s) * m + s * (2 * s - 1) * b;
        }
        path.push_back(p);
    }
    return tube(path, 6, radius, 0.7f * radius);
}

// An ape about a unit tall in the finale's world (z up, walking towards +y), at walk phase
// `phase` (radians; 0 and pi are the two strides). `standing` straightens it.
MeshBuild ape(float phase, bool standing) {
    const float swing = standing ? 0.0f : std::sin(phase);
    const float lift = standing ? 0.0f : std::max(0.0f, std::cos(phase));
    const float bob = standing ? 0.0f : 0.03f * std::fabs(std::cos(phase));
    MeshBuild body = sphere(0.2f, 7, 10);
    scale(body, {1.05f, 0.85f, 1.35f});
    rotate(body, {1, 0, 0}, -0.35f); // leaning forward
    translate(body, {0.0f, 0.02f, 0.62f + bob});
    MeshBuild skull = sphere(0.12f, 6, 9);
    scale(skull, {1.0f, 1.1f, 0.95f});
    translate(skull, {0.0f, 0.16f, 0.94f + bob});
    append(body, skull);
    for (const float side : {1.0f, -1.0f}) {
        const float legSwing = side * swing; // the legs in opposition
        const float armSwing = -side * swing;
        const Vec3 hip = {0.1f * side, -0.04f, 0.42f + bob};
        const Vec3 foot = {0.13f * side, 0.2f * legSwing, 0.03f + 0.05f * lift * (side > 0)};
        const Vec3 knee = {0.5f * (hip[0] + foot[0]), 0.5f * (hip[1] + foot[1]) + 0.06f,
                           0.5f * (hip[2] + foot[2])};
        append(body, limb(hip, knee, foot, 0.055f));
        const Vec3 shoulder = {0.22f * side, 0.1f, 0.8f + bob};
        const Vec3 hand = {0.28f * side, 0.14f + 0.22f * armSwing, 0.06f};
        append(body, limb(shoulder, {0.3f * side, 0.1f + 0.1f * armSwing, 0.42f}, hand, 0.045f));
    }
    scale(body, {20.0f, 20.0f, 20.0f}); // built at 20 times its size: the load scales by 0.05
    // To the model's axes (y up, z forward), keeping the winding as it was: the finale's basis
    // swaps y and z back, which mirrors the winding again.
    transform(body, {1, 0, 0}, {0, 0, 1}, {0, 1, 0}, {0, 0, 0});
    reverseWinding(body);
    return body;
}

Bytes writeObjects(const std::vector<Model3dsObject>& objects) {
    Model3dsFile file;
    file.objects = objects;
    return write3dsChecked(file);
}

} // namespace

Bytes sharkFaceModel() {
    MeshBuild plinth = box({3.0f, 3.0f, 0.4f});
    return writeObjects({toObject(plinth, "plinth"), toObject(largeFace(), "face")});
}

Bytes sharkMorphFaceModel() {
    return writeObjects(morphFrames("face", 12, morphHead));
}

Bytes sharkSurroundModel() {
    return writeObjects({toObject(surroundRing(), "surround")});
}

Bytes sharkApesModel() {
    return writeObjects(morphFrames("ape", 9, [](int frame) {
        // Frame 0 stands; frames 1 .. 8 are strides, left and right in turn.
        return ape(kPi * (frame - 1) + 0.5f * kPi, frame == 0);
    }));
}
