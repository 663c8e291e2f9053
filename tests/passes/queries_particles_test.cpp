// Ray picks and view-depth factor, surface scattering, the helix walk, beams and trail records.
#include "passes_fixture.h"

#include "math/matrix4.h"
#include "math/random.h"
#include "render/camera.h"
#include "render/particles.h"

#include <cmath>

using passtest::ObjectBuilder;
using passtest::PassTest;
using passtest::putMesh;

namespace {

// Puts x, y and z in elements 3, 7 and 11 of a default matrix, the last column in row-major order.
// A vertex (7, 8, 9) moved by translation(1, 0, 0) is expected at (8, 8, 9).
Matrix4 translation(float x, float y, float z) {
    Matrix4 m;
    m.m[3] = x;
    m.m[7] = y;
    m.m[11] = z;
    return m;
}

// Compares the three components separately, each within the same tolerance (1e-5 by default).
void expectVector(const Vector3& v, float x, float y, float z, float tolerance = 1e-5f) {
    EXPECT_NEAR(v.x, x, tolerance);
    EXPECT_NEAR(v.y, y, tolerance);
    EXPECT_NEAR(v.z, z, tolerance);
}

TEST_F(PassTest, LightMaterialAndPointSpriteStateReachGl) {
    ctx.lightPosition[0] = 1.0f;
    ctx.lightPosition[1] = 2.0f;
    ctx.lightPosition[2] = 3.0f;
    ctx.lightAmbient[0] = 0.25;
    ctx.ambientColour[1] = 0.5;
    ctx.diffuseColour[2] = 0.75;
    ctx.fade = 0.5;
    applyLight(ctx);
    applyMaterialColours(ctx);
    GLfloat position[4], ambient[4], materialAmbient[4], materialDiffuse[4];
    glGetLightfv(GL_LIGHT0, GL_POSITION, position);
    glGetFloatv(GL_LIGHT_MODEL_AMBIENT, ambient);
    glGetMaterialfv(GL_FRONT, GL_AMBIENT, materialAmbient);
    glGetMaterialfv(GL_FRONT, GL_DIFFUSE, materialDiffuse);
    EXPECT_EQ(position[2], 3.0f);
    // A w of 0 makes GL treat the light as directional, placed at infinity along its position
    // vector.
    EXPECT_EQ(position[3], 0.0f) << "directional";
    EXPECT_EQ(ambient[0], 0.25f);
    EXPECT_EQ(ambient[3], 0.0f);
    EXPECT_EQ(materialAmbient[1], 0.5f);
    // The ambient and diffuse alphas are both expected to equal the fade of 0.5.
    EXPECT_EQ(materialAmbient[3], 0.5f);
    EXPECT_EQ(materialDiffuse[2], 0.75f);
    EXPECT_EQ(materialDiffuse[3], 0.5f);
    EXPECT_TRUE(glIsEnabled(GL_LIGHTING) && glIsEnabled(GL_LIGHT0));
    EXPECT_FALSE(glIsEnabled(GL_COLOR_MATERIAL));
    // Lighting is left on by the call above and is switched off so it does not leak into later
    // tests in the shared context.
    glDisable(GL_LIGHTING);

    const double q = 0.125;
    enablePointSprites();
    setPointAttenuation(&q);
    GLfloat maxSize = 0.0f, attenuation[3] = {};
    glGetFloatv(GL_POINT_SIZE_MAX_ARB, &maxSize);
    glGetFloatv(GL_POINT_DISTANCE_ATTENUATION_ARB, attenuation);
    EXPECT_EQ(maxSize, 15540.0f);
    // The value passed to setPointAttenuation is expected as the third distance-attenuation
    // coefficient, the one applied to squared distance.
    EXPECT_EQ(attenuation[2], 0.125f);
    EXPECT_TRUE(glIsEnabled(GL_POINT_SPRITE_ARB));
    disablePointSprites();
    EXPECT_FALSE(glIsEnabled(GL_POINT_SPRITE_ARB));
}

// A ray down -z through (0.1, 0.1) and faces listed out of depth order.
class RayTest : public PassTest {
protected:
    static constexpr int32_t kMesh = 20;
    // Starts at z = 5 and points down -z, so a face at height z is hit at t = 5 - z.
    Ray ray{Vector3(0.1f, 0.1f, 5.0f), Vector3(0, 0, -1)};

    // The point (0.1, 0.1) lies inside this triangle: at y = 0.1 its edges are at x = -0.45 and x
    // = 0.45. The three different normals make averaging visible in the nearest-hit normal.
    static void facingQuadTriangle(ObjectBuilder& b, float z, Vector3 n0 = Vector3(0, 0, 1)) {
        const int i = b.vertex(-1, -1, z, n0);
        b.vertex(1, -1, z, Vector3(0, 0, 3));
        b.vertex(0, 1, z, Vector3(0, 3, 0));
        b.face(i, i + 1, i + 2);
    }
};

TEST_F(RayTest, HitsAreSortedByTAndSkipParallelAndBehindFaces) {
    ObjectBuilder b;
    // Every face is shifted by -1 in z. Face 0 lands at -4, so t = 9; faces 3 and 4 land at -2, so
    // t = 7. Face 2 lands at z = 5, the ray's origin, so t = 0 and it is not counted.
    facingQuadTriangle(b, -3.0f);                                                   // face 0: t = 9
    // All three vertices have x = 0.1, so the ray lies in the triangle's plane and never crosses
    // it.
    b.triangleOf(Vector3(0.1f, -1, -5), Vector3(0.1f, 1, -5), Vector3(0.1f, 0, 5)); // 1: parallel
    facingQuadTriangle(b, 6.0f);  // face 2: behind
    facingQuadTriangle(b, -1.0f); // face 3: t = 7
    facingQuadTriangle(b, -1.0f); // face 4: same t
    putMesh(kMesh, {b.object});
    // The list starts with a leftover entry. A result of exactly three hits shows it is cleared
    // before filling.
    std::vector<RayHit> hits{{1.0, 99}};
    const Matrix4 down = translation(0, 0, -1);
    ASSERT_EQ(rayMeshHits(ctx, kMesh, 0, down, ray, hits), 3);
    ASSERT_EQ(hits.size(), 3u);
    EXPECT_NEAR(hits[0].t, 7.0, 1e-5);
    EXPECT_NEAR(hits[1].t, 7.0, 1e-5);
    // Faces 3 and 4 tie at t = 7 and their order is not fixed, so only the sum of their indices is
    // checked.
    EXPECT_EQ(hits[0].face + hits[1].face, 3 + 4);
    EXPECT_NEAR(hits[2].t, 9.0, 1e-5);
    EXPECT_EQ(hits[2].face, 0);

    Vector3 point, normal;
    ASSERT_TRUE(rayMeshNearest(ctx, kMesh, 0, down, ray, point, normal));
    // The nearest hit at t = 7 from z = 5 lands at z = -2.
    expectVector(point, 0.1f, 0.1f, -2.0f);
    // Mean of the stored normals (0, 0, 1), (0, 0, 3), (0, 3, 0), not renormalised.
    expectVector(normal, 0.0f, 1.0f, 4.0f / 3.0f);

    // Pointing up +z, every face is behind the origin, so there are no hits and the list must come
    // back empty.
    const Ray away{Vector3(0.1f, 0.1f, 5.0f), Vector3(0, 0, 1)};
    EXPECT_EQ(rayMeshHits(ctx, kMesh, 0, down, away, hits), 0);
    EXPECT_TRUE(hits.empty());
    EXPECT_FALSE(rayMeshNearest(ctx, kMesh, 0, down, away, point, normal));
}

TEST_F(RayTest, PickSurfaceTestsOnlyTheGivenObjectAtItsWorldPlace) {
    ObjectBuilder far, near;
    facingQuadTriangle(far, -1.0f);
    facingQuadTriangle(near, 2.0f);
    putMesh(kMesh, {far.object, near.object});
    // Object 0 moves from -1 to -2 and object 1 from 2 to 1. Picking object 0 returns -2 even
    // though object 1 is closer to the ray's origin.
    ctx.objectOffset = Vector3(0, 0, -1);
    Vector3 point, normal;
    ASSERT_TRUE(pickSurface(ctx, kMesh, 0, ray, point, normal));
    expectVector(point, 0.1f, 0.1f, -2.0f);
    ASSERT_TRUE(pickSurface(ctx, kMesh, 1, ray, point, normal));
    expectVector(point, 0.1f, 0.1f, 1.0f);
    EXPECT_FALSE(pickSurface(ctx, kMesh, 2, ray, point, normal)) << "no such object";
}

// This runs without the fixture, directly on the global demoContext and a mesh slot of its own.
TEST(MeshQueries, IndicesTheMeshDoesNotHaveReadAsEmpty) {
    ObjectBuilder b;
    b.triangleOf(Vector3(1, 2, 3), Vector3(4, 5, 6), Vector3(7, 8, 9));
    putMesh(21, {b.object});
    Matrix4 identity;
    Vector3 v;
    EXPECT_EQ(meshObjectCount(demoContext, 21), 1);
    EXPECT_EQ(meshFaceCount(demoContext, 21, 0), 1);
    EXPECT_EQ(meshFaceCount(demoContext, 21, 1), 0);
    EXPECT_EQ(meshObjectCount(demoContext, 5000), 0);
    // Vertex index 3 and face index 1 do not exist in a single triangle. The expected zeros show
    // that out-of-range reads produce zeros instead of leaving the outputs unchanged.
    meshWorldVertex(demoContext, 21, 0, 2, translation(1, 0, 0), v);
    expectVector(v, 8, 8, 9);
    meshWorldVertex(demoContext, 21, 0, 3, identity, v);
    expectVector(v, 0, 0, 0);
    uint16_t a = 9, c = 9, d = 9;
    meshFace(demoContext, 21, 0, 1, &a, &c, &d);
    EXPECT_EQ(a + c + d, 0);
}

TEST(ViewDepthFactor, GrowsWithTheEyeMovementAlongTheViewUpToOneUnitThenLinearly) {
    DemoContext& ctx = demoContext;
    ctx.cameraEye = Vector3(0, 0, 0);
    ctx.cameraTarget = Vector3(0, 0, -10);
    const double scaleTwo = 2.0;
    struct Case {
        Vector3 previousEye;
        double expected;
    };
    // The expected values follow d x min(d, 1) x 0.0005, where d is how far the eye moved along
    // the view line. So 0.5 gives 0.000125, 3 gives 0.0015, and a sideways move of 4 gives 0.
    const Case cases[] = {
        {Vector3(0, 0, 0), 0.0},                   // no movement
        {Vector3(0, 0, 0.5f), 0.5 * 0.5 * 0.0005}, // |w| 0.5, e 0.5
        {Vector3(0, 0, 3), 3 * 0.0005},            // e clamped to 1
        {Vector3(0, 0, 6), 6 * 0.0005},            // linear beyond
        {Vector3(4, 0, 0), 0.0},                   // sideways: no depth component
    };
    for (const Case& c : cases) {
        ctx.previousCamera.eye = c.previousEye;
        EXPECT_NEAR(viewDepthFactor(ctx, &scaleTwo), c.expected, 1e-9) << c.previousEye.z;
    }
}

// Two triangles in z = 0 with areas 1 and 3; vertex normals equal the positions and tangents are
// (1, 0, 0), so every sample's normal must repeat its position.
class ScatterTest : public PassTest {
protected:
    static constexpr int32_t kMesh = 22;
    static constexpr int kSamples = 4000;
    std::vector<Vector3> positions = std::vector<Vector3>(kSamples);
    std::vector<Vector3> normals = std::vector<Vector3>(kSamples);
    std::vector<Vector3> crosses = std::vector<Vector3>(kSamples);
    std::vector<Vector3> attributes = std::vector<Vector3>(kSamples);

    // The normal is set equal to the position, so each sample's interpolated normal must repeat
    // its interpolated position.
    static void corner(ObjectBuilder& b, float x, float y) { b.vertex(x, y, 0, Vector3(x, y, 0)); }

    void scatter(int count) {
        scatterOnMesh(ctx, kMesh, count, 0.0, positions.data(), normals.data(), crosses.data(),
                      attributes.data());
    }
};

TEST_F(ScatterTest, SamplesAreAreaUniformAndCarryInterpolatedAttributes) {
    ObjectBuilder small, large;
    // The small triangle has legs 1 and 2 (area 1). The large one has legs 3 and 2 (area 3).
    // Area-uniform sampling should therefore put 3 / 4 of the samples in the large one.
    corner(small, 0, 0), corner(small, 1, 0), corner(small, 0, 2); // area 1, x in [0, 1]
    small.face(0, 1, 2);
    corner(large, 2, 0), corner(large, 5, 0), corner(large, 2, 2); // area 3, x in [2, 5]
    large.face(0, 1, 2);
    putMesh(kMesh, {small.object, large.object});
    // A fixed seed keeps the 4000 samples, and with them the statistical checks, the same on every
    // run.
    seedRandom(7);
    scatter(kSamples);

    int inLarge = 0;
    double meanX = 0.0, meanY = 0.0;
    for (int i = 0; i < kSamples; ++i) {
        const Vector3& p = positions[i];
        // The small triangle spans only x in [0, 1] and the large one starts at x = 2, so x alone
        // tells which triangle a sample came from.
        const bool large = p.x >= 2.0f;
        inLarge += large;
        // Inside its triangle: x' / w + y / h <= 1.
        const float u = large ? (p.x - 2.0f) / 3.0f : p.x;
        ASSERT_GE(u, -1e-6f);
        ASSERT_GE(p.y, -1e-6f);
        ASSERT_LE(u + p.y / 2.0f, 1.0f + 1e-5f) << i;
        expectVector(normals[i], p.x, p.y, 0.0f, 1e-4f);
        expectVector(attributes[i], 1, 0, 0);
        // The tangent (1, 0, 0) crossed with the normal (x, y, 0) is (0, 0, y).
        expectVector(crosses[i], 0, 0, p.y, 1e-4f); // (1, 0, 0) x (x, y, 0)
        if (large) {
            meanX += p.x;
            meanY += p.y;
        }
    }
    EXPECT_NEAR(inLarge / double(kSamples), 0.75, 0.03);
    // Uniform over the large triangle: the mean is its centroid (3, 2/3).
    EXPECT_NEAR(meanX / inLarge, 3.0, 0.05);
    EXPECT_NEAR(meanY / inLarge, 2.0 / 3.0, 0.03);
}

TEST_F(ScatterTest, ThreeDrawsPerSampleAndZeroAreaMeshesPickFaceZero) {
    ObjectBuilder flat;
    // Both faces are collapsed to single points, so the mesh's total area is zero.
    flat.triangleOf(Vector3(1, 1, 1), Vector3(1, 1, 1), Vector3(1, 1, 1));
    flat.triangleOf(Vector3(2, 2, 2), Vector3(2, 2, 2), Vector3(2, 2, 2));
    putMesh(kMesh, {flat.object});
    seedRandom(99);
    for (int i = 0; i < 30; ++i) {
        randomInt();
    }
    const int after = randomInt();
    seedRandom(99);
    // Ten samples are expected to take exactly 30 draws, three each, and all of them to land on
    // face 0 at (1, 1, 1).
    scatter(10);
    EXPECT_EQ(randomInt(), after);
    for (int i = 0; i < 10; ++i) {
        expectVector(positions[i], 1, 1, 1);
    }
}

TEST(HelixWalk, StepsSnapToTheNearestCloudPointAndStoreThemFivePercentOut) {
    // Cloud along x; the walk from the origin advances one point per step (axial step 1).
    const Vector3 cloud[] = {Vector3(1, 0, 0), Vector3(2, 0, 0), Vector3(3, 0, 0),
                             Vector3(3, 0, 0)};
    HelixPath path;
    const double scale = 1.0, offset = 0.0, rate = 25.0, axial = 1.0;
    // The expected points are the snapped cloud points scaled by 1.05: 1, 2 and 3 become 1.05, 2.1
    // and 3.15.
    traceHelixOverPoints(demoContext, path, cloud, Vector3(0, 0, 0), 4, 4, &scale, &offset, &rate,
                         &axial);
    ASSERT_EQ(path.count, 4);
    ASSERT_EQ(path.points.size(), 4u);
    expectVector(path.points[0], 1.05f, 0, 0);
    expectVector(path.points[1], 2.1f, 0, 0);
    expectVector(path.points[2], 3.15f, 0, 0);
    expectVector(path.points[3], 3.15f, 0, 0); // the walk ran past the cloud's end

    // Ties go to the first point; beyond the initial best distance of 100000 nothing is nearer
    // than index 0.
    const Vector3 tie[] = {Vector3(1, 1, 0.4f), Vector3(1, -1, 0.4f)};
    const Vector3 far[] = {Vector3(3e6f, 0, 0), Vector3(1e6f, 0, 0)};
    HelixPath tied, distant;
    // Both tie points are at the same distance from the origin. The first one, scaled by 1.05,
    // gives (1.05, 1.05, 0.42).
    traceHelixOverPoints(demoContext, tied, tie, Vector3(0, 0, 0), 2, 1, &scale, &offset, &rate,
                         &axial);
    traceHelixOverPoints(demoContext, distant, far, Vector3(0, 0, 0), 2, 1, &scale, &offset, &rate,
                         &axial);
    expectVector(tied.points.at(0), 1.05f, 1.05f, 0.42f);
    // Both far points lie beyond 100000, so index 0 at 3e6 is kept and scaled to 3.15e6.
    EXPECT_FLOAT_EQ(distant.points.at(0).x, 3.15e6f);

    HelixPath empty;
    // A point count of 0 produces an empty path even though the step count is 4.
    traceHelixOverPoints(demoContext, empty, cloud, Vector3(0, 0, 0), 0, 4, &scale, &offset, &rate,
                         &axial);
    EXPECT_EQ(empty.count, 0);
}

TEST(BeamTest, StartDrawsTenValuesAndNormalisesTheDirection) {
    // The ten unit values drawn after seed 3 are recorded, then the seed is reset, so the beam's
    // start must draw the same ten in order.
    seedRandom(3);
    double expected[10];
    for (double& e : expected) {
        e = randomUnit();
    }
    seedRandom(3);
    Beam beam;
    const double speed = 2.0;
    Vector3 direction(0, 2, 0);
    direction.state = 2; // a scaled unit vector still claims unit length
    beam.start(Vector3(1, 0, 0), direction, &speed, 5);
    EXPECT_TRUE(beam.active);
    EXPECT_EQ(beam.id, 5);
    EXPECT_EQ(beam.length, 0.0);
    EXPECT_EQ(beam.progress, 1.0);
    // The input (0, 2, 0) must come back as (0, 1, 0), even though its state claims unit length.
    expectVector(beam.direction, 0, 1, 0);
    expectVector(beam.startDirection, 0, 1, 0);
    for (int k = 0; k < 10; ++k) {
        EXPECT_EQ(beam.randomValues[k], expected[k]);
        EXPECT_EQ(beam.markers[k], 0);
    }
}

TEST(BeamTest, GrowsUntilTheTipLeavesTheFrameAndShrinksOnNegativeSteps) {
    Beam beam;
    const double speed = 2.0, back = -0.5, step = 0.5;
    beam.start(Vector3(0, 0, 0), Vector3(0, 1, 0), &speed, 0);
    // The fresh beam has length 0, and a step of -0.5 at speed 2 would take it to -1, so it is
    // expected to stay at 0.
    beam.advance(&back);
    EXPECT_EQ(beam.length, 0.0) << "a fresh beam cannot shrink below 0";
    for (int i = 0; i < 4; ++i) {
        // Each step of 0.5 at speed 2 adds 1 to the length.
        beam.advance(&step); // length 1, 2, 3, 4: tip y = 4 is still inside
    }
    EXPECT_TRUE(beam.active);
    EXPECT_DOUBLE_EQ(beam.length, 4.0);
    beam.advance(&step);
    EXPECT_FALSE(beam.active);
    EXPECT_DOUBLE_EQ(beam.length, 5.0); // the step that leaves still grows
    beam.advance(&step);
    EXPECT_DOUBLE_EQ(beam.length, 5.0) << "inactive: keeps its length";
    // Progress has risen by 1 for each of the six forward steps, including the step after the beam
    // went inactive.
    EXPECT_DOUBLE_EQ(beam.progress, 1.0 + 6 * 1.0);
    beam.advance(&back);
    // A negative step still shrinks an inactive beam, from 5 to 4.
    EXPECT_DOUBLE_EQ(beam.length, 4.0);
}

TEST(TrailSetTest, ClampsIndicesAndExpiresRecordsOnceTheyOutliveTheirLifetime) {
    TrailSet trails(4);
    // A set built for 4 trails holds 5 records.
    ASSERT_EQ(trails.records.size(), 5u);
    EXPECT_EQ(trails.records[0].scalar1, 1.0f);
    for (int32_t i = 0; i < 4; ++i) {
        int32_t index = i;
        EXPECT_FALSE(trails.alive(index)) << "fresh records are expired";
    }
    // alive() clamps the index in place to [0, count - 1]: -5 becomes 0 and 7 becomes 3.
    int32_t low = -5, high = 4 + 3;
    trails.alive(low);
    trails.alive(high);
    EXPECT_EQ(low, 0);
    EXPECT_EQ(high, 3);

    TrailRecord& r = trails.records[3];
    r.expired = false;
    r.lifetime = 2.0;
    r.age = 2.0;
    // Index 10 is clamped to 3, so these checks act on the record changed above.
    int32_t index = 10;
    EXPECT_TRUE(trails.alive(index)) << "age equal to lifetime is alive";
    r.age = 2.01;
    EXPECT_FALSE(trails.alive(index));
    EXPECT_TRUE(r.expired);
    r.age = 0.0;
    EXPECT_FALSE(trails.alive(index)) << "expired stays expired until a spawner clears it";

    // With no trails, any index clamps to 0 and nothing is alive.
    TrailSet none(0);
    int32_t any = 7;
    EXPECT_FALSE(none.alive(any));
    EXPECT_EQ(any, 0);
}

} // namespace
