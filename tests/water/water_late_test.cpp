// The water scene's second half: the clockwork table and the music-box parts it places, the
// bee's drop near its pole, the bouncing cube, the shaded cube's faces, what the music-box
// routine leaves behind, and captured frames of the second half that show a picture, change and
// repeat. The captures jump the clock to shortly before each stretch and play it on the capture's
// 60 fps step, the frames far from a checked one drawn into a 1 x 1 framebuffer (llvmpipe is
// slow).
#include "framework/frame_inputs.h"
#include "framework/handover.h"
#include "math/matrix4.h"
#include "math/vector3.h"
#include "render/camera.h"
#include "scenes/water/shaded_cube.h"
#include "scenes/water/water_late_layers.h"
#include "scenes/water/water_music_box.h"
#include "scenes/water/water_scene.h"

#include "support/scene_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

using scenetest::busyShare;
using scenetest::differingShare;
using scenetest::Frame;

// ---- the clockwork table ----------------------------------------------------------------------

TEST(WaterClockwork, TurnsEveryPartAtItsRowsSpeedAboutItsOwnAxis) {
    const Vector3 base(0.0f, 0.0f, 5.0f);
    ClockworkPose now[kClockworkRowCount];
    ClockworkPose later[kClockworkRowCount];
    clockworkPoses(70.0, base, now);
    clockworkPoses(70.25, base, later);
    // The parts the table names, in its order.
    const int32_t objects[kClockworkRowCount] = {8, 3, 5, 1, 9, 9, 3, 1, 8, 3, 1, 9,
                                                 1, 9, 3, 5, 1, 3, 5, 3, 9, 1, 1};
    for (int32_t row = 0; row < kClockworkRowCount; ++row) {
        const ClockworkRow& r = kClockworkRows[row];
        SCOPED_TRACE("row " + std::to_string(row + 1));
        EXPECT_EQ(now[row].object, objects[row]);
        // Before 82 s nothing is lifted: the part sits on its axis above the base, upright.
        EXPECT_EQ(now[row].lift, 0.0);
        EXPECT_FLOAT_EQ(now[row].offset.x, r.x);
        EXPECT_FLOAT_EQ(now[row].offset.y, r.y);
        EXPECT_NEAR(now[row].offset.z, 5.0 + r.z + r.bobAmplitude * 0.5,
                    r.bobAmplitude * 0.5 + 1e-4);
        EXPECT_EQ(now[row].axis.x, 0.0f);
        EXPECT_EQ(now[row].axis.z, 1.0f);
        if (!r.strike) {
            // A = 2t degrees: a quarter second turns the part by speed x 0.5 degrees.
            EXPECT_NEAR(later[row].angle - now[row].angle, 0.5 * r.speed, 1e-9);
        }
    }
    // Rows with the same (x, y) share one vertical axis: six axes hold more than one part.
    std::map<std::pair<float, float>, int> partsOnAxis;
    for (const ClockworkRow& r : kClockworkRows) {
        ++partsOnAxis[{r.x, r.y}];
    }
    EXPECT_EQ(std::count_if(partsOnAxis.begin(), partsOnAxis.end(),
                            [](const auto& a) { return a.second > 1; }),
              6);
}

TEST(WaterClockwork, StrikingPartsSwingTogetherOnceASecond) {
    double largest = 0.0;
    for (double t = 70.0; t < 71.0; t += 0.01) {
        ClockworkPose poses[kClockworkRowCount];
        clockworkPoses(t, Vector3(), poses);
        const double angle = poses[10].angle;
        EXPECT_EQ(poses[16].angle, angle);
        EXPECT_EQ(poses[21].angle, angle);
        EXPECT_GE(angle, 0.0);
        EXPECT_NEAR(clockworkStrikeAngle(t + 1.0), angle, 1e-6) << "period 1 s at " << t;
        largest = std::max(largest, angle);
    }
    EXPECT_NEAR(largest, 18.0 * 3.14159265358979, 0.05);
}

TEST(WaterClockwork, PartsAreThrownUpOneByOneFromEightyTwoSeconds) {
    ClockworkPose poses[kClockworkRowCount];
    clockworkPoses(81.99, Vector3(), poses);
    for (const ClockworkPose& pose : poses) {
        EXPECT_EQ(pose.lift, 0.0);
    }
    // First row 13 (82 s), last row 3 (86 s).
    clockworkPoses(82.05, Vector3(), poses);
    for (int32_t row = 0; row < kClockworkRowCount; ++row) {
        EXPECT_EQ(poses[row].lift > 0.0, row == 12) << "row " << row + 1;
    }
    clockworkPoses(85.99, Vector3(), poses);
    EXPECT_EQ(poses[2].lift, 0.0);
    clockworkPoses(87.0, Vector3(), poses);
    for (int32_t row = 0; row < kClockworkRowCount; ++row) {
        const ClockworkRow& r = kClockworkRows[row];
        const double rise = 87.0 - r.throwStart;
        EXPECT_GE(poses[row].lift, rise * rise * 3.0) << "row " << row + 1;
        EXPECT_LE(poses[row].lift, rise * rise * (3.0 + r.liftWeight)) << "row " << row + 1;
        // Rows 6 to 8 tip over with the lift of the row before them.
        const double tilt = r.tiltFromPrevious ? poses[row - 1].lift : poses[row].lift;
        EXPECT_FLOAT_EQ(poses[row].axis.x, static_cast<float>(0.014 * tilt)) << "row " << row + 1;
    }
    // The same random lifts in every frame.
    ClockworkPose again[kClockworkRowCount];
    clockworkPoses(87.0, Vector3(), again);
    for (int32_t row = 0; row < kClockworkRowCount; ++row) {
        EXPECT_EQ(again[row].lift, poses[row].lift);
    }
}

TEST(WaterMusicBox, BaseRisesSettlesAndFalls) {
    EXPECT_NEAR(musicBoxBaseHeight(64.0, true), 2.4, 1e-9);
    EXPECT_NEAR(musicBoxBaseHeight(72.7, false), 19.4 - 4.5 * 0.0, 0.7);
    EXPECT_NEAR(musicBoxBaseHeight(80.0, true), 2.4 + 17.0 - 4.5, 1e-9);
    EXPECT_NEAR(musicBoxBaseHeight(88.0, true), 2.4 + 17.0 - 4.5 - 10.0, 1e-9);
    EXPECT_EQ(musicBoxFade(61.0), 0.0);
    EXPECT_EQ(musicBoxFade(70.0), 1.0);
    EXPECT_EQ(musicBoxFade(88.0), 0.0);
}

// ---- the bee and the cube ---------------------------------------------------------------------

TEST(WaterBee, NeverReachesThePoleOfItsDrop) {
    // Before the pole the term throws the bee hundreds of units below the far plane; the bee is
    // drawn only after it, and just after it the held term keeps it as far above.
    for (double t : {28.0, 28.05, kWaterBeePole}) {
        EXPECT_FALSE(waterBeeDrawn(t)) << t;
    }
    for (double t : {std::nextafter(kWaterBeePole, 30.0), 28.1 + 1e-12, 28.1 + 1e-6, 28.15}) {
        EXPECT_TRUE(waterBeeDrawn(t)) << t;
        const Vector3 at = waterBeeOffset(t);
        EXPECT_TRUE(std::isfinite(at.x) && std::isfinite(at.z)) << t;
        EXPECT_GT(at.z, 550.0f) << "far above the camera at " << t;
    }
    // Afterwards the bee hovers round z = 20 at 31 s, with the full drop term.
    const Vector3 hover = waterBeeOffset(31.0);
    EXPECT_NEAR(hover.z, 8.0 * 2.0 - 9.0 + 30.0 / 2.9 + 2.0 * std::sin(124.0), 1e-4);
    EXPECT_FALSE(waterBeeDrawn(34.0));
}

TEST(WaterCube, BouncesAboveItsFloorAtAnyStep) {
    for (double step : {1.0 / 60.0, 0.5, 2.0, 0.0}) {
        SCOPED_TRACE("step " + std::to_string(step));
        auto scene = std::make_unique<WaterScene>();
        scene->scaledStep = step;
        std::vector<double> bounces;
        double highest = 0.0;
        for (double t = 21.0; t<35.0; t += step> 0.0 ? step : 0.1) {
            const float before = scene->cubeVelocity.z;
            stepWaterCube(*scene, t);
            if (scene->cubeVelocity.z > 0.0f && before <= 0.0f) {
                bounces.push_back(t);
            }
            ASSERT_GE(scene->cubeOffset.z, 0.0f) << "at " << t;
            ASSERT_GE(waterCubeStretch(*scene), 0.0) << "at " << t;
            highest = std::max(highest, static_cast<double>(scene->cubeOffset.z));
        }
        if (step == 0.0) {
            EXPECT_EQ(scene->cubeOffset.z, 7.0f) << "a zero step moves nothing";
            EXPECT_TRUE(bounces.empty());
        } else if (step < 0.1) {
            // Hangs at 7 until 24 s, touches down about a second later, then bounces every 2 s
            // up to 7.45.
            ASSERT_GE(bounces.size(), 5u);
            EXPECT_NEAR(bounces[0], 25.0, 0.05);
            for (size_t k = 1; k < bounces.size(); ++k) {
                EXPECT_NEAR(bounces[k] - bounces[k - 1], 2.0, 0.05);
            }
            EXPECT_LE(highest, 7.6);
        } else {
            // Steps of 2 s still land, are thrown up and land again before 35 s.
            EXPECT_GE(bounces.size(), 2u) << "long steps bounce too";
        }
    }
}

// The cube's triangles, seen from straight above: each takes its base colour times the square of
// how far its normal faces up, never less than 0.35. The face table's signs turn the normals of
// the -z and -y pyramids (faces 2 and 5) inwards; those faces are lit from behind, as given.
TEST(WaterShadedCube, TrianglesAreShadedByTheirTableFacing) {
    ShadedCubeTriangle triangles[kShadedCubeTriangles];
    shadedCubeTriangles(Vector3(0.0f, 0.0f, 40.0f), 1.0, 0, triangles);
    int32_t lit = 0;
    for (int32_t i = 0; i < kShadedCubeTriangles; ++i) {
        const ShadedCubeTriangle& tri = triangles[i];
        const Vector3 centre =
            scale(add(add(tri.corners[0], tri.corners[1]), tri.corners[2]), 1.0f / 3.0f);
        Vector3 normal = cross(subtract(tri.corners[1], tri.corners[0]),
                               subtract(tri.corners[2], tri.corners[0]));
        normalize(normal);
        if (dot(normal, centre) < 0.0f) {
            normal = negate(normal);
        }
        const int32_t face = i / 4;
        if (face == 2 || face == 5) {
            normal = negate(normal);
        }
        const double facing = std::max(static_cast<double>(normal.z), 0.35);
        // Both base colours reach 0.55 in their largest channel.
        EXPECT_NEAR(std::max({tri.rgba[0], tri.rgba[1], tri.rgba[2]}), 0.55 * facing * facing, 1e-5)
            << "triangle " << i;
        EXPECT_EQ(tri.rgba[3], 0.4f);
        lit += facing > 0.35 ? 1 : 0;
    }
    // The whole top and (inverted) bottom pyramids, and one slope of each side pyramid.
    EXPECT_EQ(lit, 4 + 4 + 4);

    // A null eye faces nothing; the red variant keeps only red.
    shadedCubeTriangles(Vector3(0.0f, 0.0f, 0.0f), 2.0, 1, triangles);
    for (const ShadedCubeTriangle& tri : triangles) {
        EXPECT_EQ(tri.rgba[1], 0.0f);
        EXPECT_EQ(tri.rgba[2], 0.0f);
        EXPECT_TRUE(std::fabs(tri.rgba[0] - 1.1 * 0.1225) < 1e-5 ||
                    std::fabs(tri.rgba[0] - 0.2 * 0.1225) < 1e-5)
            << tri.rgba[0];
    }
}

// ---- with GL ----------------------------------------------------------------------------------

class WaterLateTest : public scenetest::SceneTest {
protected:
    std::unique_ptr<WaterScene> loadedScene() {
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        auto scene = loadScene<WaterScene>(SceneId::Water);
        waterDone = false;
        return scene;
    }

    void previewFrame(WaterScene& scene, double step) {
        glClear(GL_COLOR_BUFFER_BIT);
        renderFrame(scene, step);
    }

    // Jumps the clock to `from` and plays to `to` on the capture's step (the cube bounces and
    // the strands and rods swing as a capture shows them).
    void play(WaterScene& scene, double from, double to) {
        if (scene.localTime < from) {
            scene.clockSum = scene.localTime = from;
        }
        playCaptureStepTo(scene, to, [] { glClear(GL_COLOR_BUFFER_BIT); });
    }
};

// Each part the table names is round about its own z axis, and parts on different axes whose
// heights overlap keep apart (gear teeth may interleave) and inside the box's walls.
TEST_F(WaterLateTest, MusicBoxPartsFitTheClockworkTable) {
    auto scene = loadedScene();
    ASSERT_GE(meshObjectCount(ctx, kWaterMeshMusicBox), 10);
    ASSERT_EQ(meshObjectCount(ctx, kWaterMeshHourglass), 2);
    ASSERT_GE(meshObjectCount(ctx, kWaterMeshSand), 1);
    for (int32_t mesh : {kWaterMeshGroundPiece, kWaterMeshFish, kWaterMeshBee}) {
        EXPECT_EQ(meshObjectCount(ctx, mesh), 1) << "mesh " << mesh;
    }

    struct Extent {
        float radius = 0.0f;
        float low = 1e9f, high = -1e9f; // heights of the outer half, the part that meshes
        float minX = 1e9f, maxX = -1e9f, minY = 1e9f, maxY = -1e9f;
    };
    Matrix4 identity;
    std::map<int32_t, Extent> extents;
    for (int32_t object : {0, 1, 3, 5, 7, 8, 9}) {
        std::vector<Vector3> vertices;
        for (int32_t f = 0; f < meshFaceCount(ctx, kWaterMeshMusicBox, object); ++f) {
            Vector3 a, b, c;
            meshWorldTriangle(ctx, kWaterMeshMusicBox, object, f, identity, a, b, c);
            vertices.insert(vertices.end(), {a, b, c});
        }
        ASSERT_FALSE(vertices.empty()) << "object " << object;
        Extent& e = extents[object];
        for (const Vector3& v : vertices) {
            e.radius = std::max(e.radius, std::hypot(v.x, v.y));
            e.minX = std::min(e.minX, v.x);
            e.maxX = std::max(e.maxX, v.x);
            e.minY = std::min(e.minY, v.y);
            e.maxY = std::max(e.maxY, v.y);
        }
        for (const Vector3& v : vertices) {
            if (std::hypot(v.x, v.y) > 0.5f * e.radius) {
                e.low = std::min(e.low, v.z);
                e.high = std::max(e.high, v.z);
            }
        }
        if (object != 1) { // the hammer's arm reaches out along +x from its axle
            EXPECT_NEAR(e.minX + e.maxX, 0.0f, 0.02f) << "object " << object;
            EXPECT_NEAR(e.minY + e.maxY, 0.0f, 0.02f) << "object " << object;
        }
    }
    EXPECT_NEAR(extents[0].maxX - extents[0].minX, 34.0f, 4.0f) << "a box about 30 wide";
    // The body is drawn at 0.9 of its width; its walls are 1 thick under a moulding that
    // stands 0.3 out.
    const float inside = 0.9f * (0.5f * (extents[0].maxX - extents[0].minX) - 1.3f);

    for (int32_t a = 0; a < kClockworkRowCount; ++a) {
        const ClockworkRow& ra = kClockworkRows[a];
        const Extent& ea = extents[ra.object];
        EXPECT_LE(std::fabs(ra.x) + ea.radius, inside) << "row " << a + 1 << " in the box";
        EXPECT_LE(std::fabs(ra.y) + ea.radius, inside) << "row " << a + 1 << " in the box";
        for (int32_t b = a + 1; b < kClockworkRowCount; ++b) {
            const ClockworkRow& rb = kClockworkRows[b];
            const Extent& eb = extents[rb.object];
            if (ra.x == rb.x && ra.y == rb.y) {
                continue;
            }
            const float lowA = ra.z + ea.low;
            const float highA = ra.z + ea.high + static_cast<float>(ra.bobAmplitude);
            const float lowB = rb.z + eb.low;
            const float highB = rb.z + eb.high + static_cast<float>(rb.bobAmplitude);
            if (highA <= lowB || highB <= lowA) {
                continue;
            }
            EXPECT_GE(std::hypot(ra.x - rb.x, ra.y - rb.y), ea.radius + eb.radius - 0.4f)
                << "rows " << a + 1 << " and " << b + 1 << " run into each other";
        }
    }
}

// What the music-box routine leaves, the windows it keeps, and no GL error (checked by the
// fixture's render contract around the whole frame).
TEST_F(WaterLateTest, MusicBoxLayersLeaveTheObjectStateAsTheyFoundIt) {
    auto scene = loadedScene();
    ctx.onlyObject = 5;
    ctx.drawFraction = 0.25f;
    scene->localTime = 60.99;
    drawWaterLateLayers(*scene, ctx);
    EXPECT_EQ(ctx.onlyObject, 5) << "nothing before 61 s";
    EXPECT_EQ(ctx.drawFraction, 0.25f);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));

    for (double t : {61.05, 61.5, 73.0, 86.5, 91.5}) {
        SCOPED_TRACE("t = " + std::to_string(t));
        scene->localTime = t;
        setWaterCamera(ctx, t);
        drawWaterLateLayers(*scene, ctx);
        EXPECT_EQ(ctx.onlyObject, -1);
        EXPECT_FALSE(ctx.useObjectBasis);
        EXPECT_EQ(ctx.drawFraction, 1.0f);
        EXPECT_EQ(ctx.objectOffset.x, 0.0f);
        EXPECT_EQ(ctx.objectOffset.z, 0.0f);
        EXPECT_EQ(ctx.objectScale.x, 1.0f);
        EXPECT_EQ(ctx.objectAngle, 0.0);
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    }
}

TEST_F(WaterLateTest, CapturesOfTheSecondHalfShowAPictureThatMovesAndRepeats) {
    const double times[] = {26.0, 30.0, 36.0, 62.0, 70.0, 80.0};
    const auto playTimes = [&](WaterScene& scene, const std::string& prefix) {
        std::map<double, Frame> frames;
        for (double t : times) {
            // The garden stretch from 20 s gives the stalks time to settle; the music box needs
            // nothing before it.
            play(scene, t < 60.0 ? 20.0 : 60.0, t);
            frames[t] = keep(prefix + std::to_string(static_cast<int>(t)));
        }
        return frames;
    };
    auto scene = loadedScene();
    const std::map<double, Frame> frames = playTimes(*scene, "water-late-");
    for (double t : times) {
        EXPECT_GT(busyShare(frames.at(t)), 0.05) << "local time " << t;
    }
    for (size_t a = 0; a + 1 < std::size(times); ++a) {
        EXPECT_GT(differingShare(frames.at(times[a]), frames.at(times[a + 1])), 0.05)
            << times[a] << " and " << times[a + 1];
    }
    auto replay = loadedScene();
    const std::map<double, Frame> again = playTimes(*replay, "water-late-replay-");
    for (double t : times) {
        EXPECT_TRUE(again.at(t) == frames.at(t)) << "local time " << t << " repeats";
    }
}

} // namespace
