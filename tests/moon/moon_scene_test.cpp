// The moon scene played on a fixed capture step, as a preview of it plays: what load builds (the
// slots, the threads, the wire path), the wire left empty by a house without enough horizontal
// edges, the hand-over frame, and pictures at fixed local times that show something, change and
// repeat exactly. llvmpipe is slow, so the picture checks play at 2 frames per second.
#include "assets/asset_stream.h"
#include "common/writer_3ds.h"
#include "framework/handover.h"
#include "render/camera.h"
#include "render/effects.h"
#include "render/mesh_slots.h"
#include "render/passes.h"
#include "render/primitives.h"
#include "render/render_target.h"
#include "scenes/moon/moon_layers.h"
#include "scenes/moon/moon_scene.h"

#include "render/pipeline_savings.h"
#include "support/scene_fixture.h"
#include "support/temp_dir.h"

#include <GL/glu.h>
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>
#include <string>

namespace {

using scenetest::Frame;

class MoonSceneTest : public scenetest::SceneTest {
protected:
    // Loaded as a preview loads it. The loading screen clears the window's depth buffer before
    // every load step, and the depth textures are copied from it: do the same here.
    std::unique_ptr<MoonScene> loadedScene() {
        glClear(GL_DEPTH_BUFFER_BIT);
        return loadScene<MoonScene>(SceneId::Moon);
    }

    // One frame onto a cleared window, as the frame driver dispatches a previewed scene.
    void frameAt(MoonScene& scene, double step) {
        glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        renderFrame(scene, step);
    }

    void playTo(MoonScene& scene, double localTime, double fps) {
        int stalled = 0;
        while (scene.localTime < localTime && stalled < 3) {
            const double before = scene.localTime;
            frameAt(scene, 1.0 / fps);
            stalled = scene.localTime == before ? stalled + 1 : 0;
        }
    }

    // A one-object model in the house's mesh slot.
    void replaceHouse(const Model3dsObject& object) {
        Model3dsFile model;
        model.objects.push_back(object);
        std::vector<uint8_t> bytes = write3ds(model);
        scrambleBytes(bytes, assetScrambleMask);
        const std::string path = dir.file("house.3ds");
        ASSERT_TRUE(writeFile(path, bytes));
        ctx.loadMesh(kMoonHouseMesh, 1.0, path.c_str());
    }

    tvtest::TempDir dir;
};

TEST_F(MoonSceneTest, LoadFillsTheSlotsTheThreadsAndTheWirePath) {
    auto scene = loadedScene();
    EXPECT_EQ(scene->localTime, 0.0);
    EXPECT_EQ(scene->clockSum, 0.0);
    EXPECT_EQ(scene->frameCount, -1);
    for (int32_t slot : {300, 301, 305, 310, 311, 320, 330, 331, 332, 340, 350, 351, 352, 353, 354,
                         355, 356, 357, 358}) {
        EXPECT_NE(textureNameOf(ctx, slot), 0u) << "texture slot " << slot;
    }
    EXPECT_EQ(textureNameOf(ctx, kMoonUnloadedLight), 0u);
    for (int32_t slot : {300, 302, 303, 304, 308, 309, 315, 318, 319}) {
        EXPECT_NE(ctx.cgPrograms[slot], GpuProgram{}) << "program slot " << slot;
    }
    EXPECT_EQ(meshObjectCount(ctx, kMoonHouseMesh), 1);
    EXPECT_EQ(meshObjectCount(ctx, kMoonMoonMesh), 1);

    ASSERT_EQ(scene->moonPoints.size(), 1000u);
    for (int32_t k = 0; k < kMoonThreadCount; ++k) {
        const SpringChain& thread = scene->threads[k];
        ASSERT_EQ(thread.nodeCount, 40);
        const Vector3& base = scene->threadBases[k];
        EXPECT_EQ(base.y, 0.0f);
        EXPECT_LE(std::fabs(base.x), 1.4f);
        // A straight line from the foot to 4 above the thread's moon point, 1/40 per node.
        const Vector3 top = add(scene->moonPoints[k], Vector3(0.0f, 4.0f, 0.0f));
        const Vector3 last = thread.nodes[39].position;
        EXPECT_NEAR(last.y, base.y + (top.y - base.y) * 0.975f, 1e-4);
        EXPECT_EQ(thread.nodes[0].position.x, base.x);
        EXPECT_EQ(thread.springs[0].restLength, 0.002);
        EXPECT_EQ(thread.springs[0].stiffness, 35.5);
        EXPECT_EQ(thread.springs[0].force.y, -2.0f);
    }

    // The stand-in house gives the wire several horizontal edges to follow.
    EXPECT_GE(wirePathEdgeCount(ctx, kMoonHouseMesh), 4);
    EXPECT_EQ(scene->wirePath.count, 100);
    EXPECT_EQ(scene->wirePathInner.count, 100);
    // Wound round the house: the path reaches its front and its back and goes all round it.
    float minZ = 0.0f, maxZ = 0.0f, minX = 0.0f, maxX = 0.0f;
    for (const Vector3& p : scene->wirePath.points) {
        minZ = std::min(minZ, p.z);
        maxZ = std::max(maxZ, p.z);
        minX = std::min(minX, p.x);
        maxX = std::max(maxX, p.x);
    }
    EXPECT_LT(minZ, -0.8f);
    EXPECT_GT(maxZ, 0.8f);
    EXPECT_LT(minX, -2.5f);
    EXPECT_GT(maxX, 1.5f);
}

// The path takes faces 30, 61, 92, ... of the first half; with fewer than two horizontal edges
// among them there is nothing to wind, and the wire layers (sparks, falling wire) draw nothing.
TEST_F(MoonSceneTest, AHouseWithTooFewWireEdgesLeavesTheWireEmpty) {
    auto scene = loadedScene();
    struct Case {
        const char* name;
        Model3dsObject house;
        int32_t edges;
    };
    // Grid cells of 2/6 and 2/8: every face edge is level and longer than 0.2.
    const Case cases[] = {{"cube: 12 faces", makeCube("cube", 2.0f, false), 0},
                          {"6 x 6 grid: face 30 only", makeGrid("grid", 6, 6, 2.0f), 1},
                          {"8 x 8 grid: faces 30 and 61", makeGrid("grid", 8, 8, 2.0f), 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        replaceHouse(c.house);
        EXPECT_EQ(wirePathEdgeCount(ctx, kMoonHouseMesh), c.edges);
        buildWirePaths(*scene, ctx);
        const int32_t expected = c.edges < 2 ? 0 : 100;
        EXPECT_EQ(scene->wirePath.count, expected);
        EXPECT_EQ(scene->wirePathInner.count, expected);
        EXPECT_EQ(scene->wirePath.points.size(), static_cast<size_t>(expected));
    }
    // With the empty wire the falling wire and the sparks are skipped and the frame is sound.
    replaceHouse(makeCube("cube", 2.0f, false));
    buildWirePaths(*scene, ctx);
    scene->clockSum = 20.0;
    frameAt(*scene, 0.5);
    EXPECT_EQ(scene->wirePath.count, 0);
    EXPECT_GT(scenetest::busyShare(frame()), 0.0);
}

// The stand-in house is lined: an inner shell facing in and the walls' feet. The lining gives
// the wire no edge (every face that the wire or its path would follow lies on the outer shell,
// at z = +-1), and it sits across the middle of the face list, where the path stops, so the path
// takes the outer faces it took before the lining.
TEST_F(MoonSceneTest, TheHouseLiningAddsNoWireEdgeAndStraddlesTheMiddle) {
    auto scene = loadedScene();
    Matrix4 world;
    objectWorldMatrix(ctx, kMoonHouseMesh, 0, 0.0, world);
    const int32_t faces = meshFaceCount(ctx, kMoonHouseMesh, 0);
    auto lining = [&](int32_t f) {
        Vector3 a, b, c;
        meshWorldTriangle(ctx, kMoonHouseMesh, 0, f, world, a, b, c);
        return std::fabs(a.z) < 0.99f || std::fabs(b.z) < 0.99f || std::fabs(c.z) < 0.99f;
    };
    int32_t liningFaces = 0;
    for (int32_t f = 0; f < faces; ++f) {
        Vector3 a, b, c;
        meshWorldTriangle(ctx, kMoonHouseMesh, 0, f, world, a, b, c);
        const bool wire = std::fabs(a.z - b.z) < 0.01f && length(subtract(a, b)) > 0.2f;
        if (wire) {
            EXPECT_NEAR(std::fabs(a.z), 1.0f, 1e-4f) << "face " << f;
        }
        liningFaces += lining(f) ? 1 : 0;
    }
    EXPECT_GT(liningFaces, faces / 3);
    EXPECT_EQ(liningFaces % 2, 0);
    // The lining is one block, and the middle of the list falls inside it.
    const int32_t first = (faces - liningFaces) / 2;
    EXPECT_FALSE(lining(first - 1));
    EXPECT_TRUE(lining(first));
    EXPECT_TRUE(lining(faces / 2));
    EXPECT_TRUE(lining(first + liningFaces - 1));
    EXPECT_FALSE(lining(first + liningFaces));
}

// The camera spends most of the scene inside the house or under it: from in there, the walls,
// the roof and the end wall must draw (the pass culls back faces, so a shell that faces only out
// would show nothing). A probe frame through the house's own effect from a camera inside it.
TEST_F(MoonSceneTest, TheHouseShowsItsWallsRoofAndEndWallFromInside) {
    auto scene = loadedScene();
    restoreWindowProjection(ctx, target());
    struct Look {
        const char* what;
        Vector3 target;
        Vector3 up;
    };
    const Vector3 eye(-0.6f, 0.3f, 0.0f);
    const Look looks[] = {
        {"right wall", Vector3(3.0f, 0.3f, 0.0f), Vector3(0.0f, 1.0f, 0.0f)},
        {"roof", Vector3(-0.6f, 3.0f, 0.0f), Vector3(1.0f, 0.0f, 0.0f)},
        {"back end wall", Vector3(-0.6f, 0.3f, -1.0f), Vector3(0.0f, 1.0f, 0.0f)}};
    for (const Look& look : looks) {
        SCOPED_TRACE(look.what);
        glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        gluPerspective(60.0, 800.0 / 600.0, 0.01, 50.0);
        glMatrixMode(GL_MODELVIEW);
        glEnable(GL_DEPTH_TEST);
        glEnable(GL_CULL_FACE);
        glCullFace(GL_BACK);
        CameraRecord camera;
        camera.eye = eye;
        camera.target = look.target;
        camera.up = look.up;
        ctx.cameraEye = eye;
        ctx.drawFraction = 1.0f;
        enableProfiles(ctx);
        drawShadowReceiver(ctx, kMoonHouseMesh, kMoonDepth, kMoonUnloadedLight, kMoonHouseEffect,
                           camera, camera, 0.0);
        disableProfiles(ctx);
        glDisable(GL_CULL_FACE);
        // Boards fill about two thirds of the view; the gaps between them stay clear.
        const Frame f = frame();
        size_t drawn = 0;
        for (size_t i = 0; i < f.rgb.size(); i += 3) {
            drawn += (f.rgb[i] | f.rgb[i + 1] | f.rgb[i + 2]) != 0 ? 1 : 0;
        }
        EXPECT_GT(static_cast<double>(drawn) / (f.rgb.size() / 3), 0.45);
    }
}

// Why the layers after the house draw two-sided: a beam quad always turns its back to the eye it
// is built for, and the water quad's corners face down, so with back-face culling (as the pass
// leaves it) the house wire, the moon wire and the water seen from above would not show.
TEST_F(MoonSceneTest, BeamsAndTheWaterQuadShowOnlyWithoutCulling) {
    auto litPixels = [&](bool culling, const Vector3& eye, void (*draw)(const Vector3& eye)) {
        glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        gluPerspective(60.0, 800.0 / 600.0, 0.1, 100.0);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        gluLookAt(eye.x, eye.y, eye.z, 0.0, 0.0, 0.0, 0.0, 1.0, 0.0);
        glDisable(GL_TEXTURE_2D);
        glDisable(GL_BLEND);
        glDisable(GL_DEPTH_TEST);
        culling ? glEnable(GL_CULL_FACE) : glDisable(GL_CULL_FACE);
        glCullFace(GL_BACK);
        glColor3f(1.0f, 1.0f, 1.0f);
        draw(eye);
        glDisable(GL_CULL_FACE);
        return scenetest::rowStats(frame(), 0, 600).brightCount;
    };
    auto beam = [](const Vector3& eye) {
        BeamQuad q;
        q.eye = eye;
        q.a = Vector3(-1.0f, 0.2f, 0.0f);
        q.b = Vector3(1.0f, -0.3f, 0.5f);
        q.halfWidth = 0.2;
        drawBeamQuad(q);
    };
    auto water = [](const Vector3&) {
        glBegin(GL_QUADS);
        glVertex3f(-5.0f, -2.2f, -10.0f);
        glVertex3f(5.0f, -2.2f, -10.0f);
        glVertex3f(5.0f, -2.2f, 10.0f);
        glVertex3f(-5.0f, -2.2f, 10.0f);
        glEnd();
    };
    for (const Vector3& eye : {Vector3(0.3f, 0.5f, 5.0f), Vector3(4.0f, -1.0f, -3.0f)}) {
        EXPECT_EQ(litPixels(true, eye, beam), 0);
        EXPECT_GT(litPixels(false, eye, beam), 1000);
    }
    const Vector3 above(0.0f, 3.0f, 6.0f);
    EXPECT_EQ(litPixels(true, above, water), 0);
    EXPECT_GT(litPixels(false, above, water), 10000);
}

// From 7 s the flash planes fill the screen with orange light, and the composite adds two glows
// of it on top of the screen copy: the glows must leave the light orange, not clip it pale.
// Each time is reached by a jump and three frames at 2 fps, enough for the glows to settle.
TEST_F(MoonSceneTest, FlashPlanesStayOrangeUnderTheGlows) {
    auto scene = loadedScene();
    for (const double t : {10.0, 16.0, 22.0}) {
        SCOPED_TRACE(t);
        scene->clockSum = t - 1.5;
        for (int k = 0; k < 3; ++k) {
            frameAt(*scene, 0.5);
        }
        const Frame f = frame();
        EXPECT_LT(scenetest::paleShare(f), 0.3);
        size_t orange = 0;
        for (size_t i = 0; i < f.rgb.size(); i += 3) {
            const int r = f.rgb[i];
            orange += r > 180 && f.rgb[i + 1] < 0.7 * r && f.rgb[i + 2] < 0.45 * r ? 1 : 0;
        }
        EXPECT_GT(static_cast<double>(orange) / (f.rgb.size() / 3), 0.1) << "orange light";
    }
}

TEST_F(MoonSceneTest, TheHandOverFrameIsTheLastOneDrawn) {
    auto scene = loadedScene();
    scene->clockSum = 61.0;
    scene->localTime = 61.0;
    double step = 0.1;
    scene->render(&step, target(), ctx, &inputs); // the pacing is back to 1 by now
    EXPECT_NEAR(scene->localTime, 61.1, 1e-9);
    EXPECT_FALSE(moonDone);
    frameAt(*scene, 0.2);
    EXPECT_GT(scene->localTime, kMoonHandOverTime);
    EXPECT_TRUE(moonDone);
    EXPECT_GT(scenetest::rowStats(frame(), 0, 600).maximum, 0) << "the last frame is drawn";

    const double last = scene->localTime;
    const int32_t frames = scene->frameCount;
    inputs.lookX = 3.5;
    double next = 0.2;
    glClear(GL_COLOR_BUFFER_BIT);
    renderFrame(*scene, next);
    EXPECT_EQ(scene->localTime, last);
    EXPECT_EQ(scene->frameCount, frames);
    EXPECT_EQ(scene->inputs.lookX, 3.5) << "the inputs are still copied";
    EXPECT_EQ(scenetest::rowStats(frame(), 0, 600).maximum, 0) << "nothing is drawn";
}

// Frames at five local times: each shows a picture, each differs from the others, and a second
// play gives the same bytes.
TEST_F(MoonSceneTest, FramesShowTheSceneChangeAndRepeat) {
    constexpr double kFps = 2.0;
    const double times[] = {5.0, 18.0, 30.0, 45.0, 60.0};
    std::map<double, Frame> first;
    {
        auto scene = loadedScene();
        for (const double t : times) {
            playTo(*scene, t, kFps);
            first[t] = keep("moon-" + std::to_string(static_cast<int>(t)));
        }
        // Threads 8-13 stay tied to the moon; threads 0-7 have come loose.
        for (int32_t k = 0; k < kMoonThreadCount; ++k) {
            const Vector3 pin = add(scene->moonPoints[k], scene->moonOffset);
            const Vector3& top = scene->threads[k].nodes[0].position;
            const bool tied = top.x == pin.x && top.y == pin.y && top.z == pin.z;
            EXPECT_EQ(tied, k >= 8) << "thread " << k;
        }
    }
    for (const double t : times) {
        SCOPED_TRACE(t);
        EXPECT_GT(scenetest::busyShare(first[t]), 0.2) << "not a flat frame";
        for (const double u : times) {
            if (u < t) {
                EXPECT_GT(scenetest::differingShare(first[t], first[u]), 0.3) << "against " << u;
            }
        }
    }
    auto again = loadedScene();
    for (const double t : times) {
        playTo(*again, t, kFps);
        EXPECT_TRUE(frame() == first[t]) << "at " << t;
    }
}

// The final pass (the screen copy, its glows and the additive film grain in one pass) keeps the
// picture of drawing the composite and the grain one after the other.
TEST_F(MoonSceneTest, FinalPassKeepsThePicture) {
    constexpr double kFps = 2.0;
    const double times[] = {3.0, 30.0}; // the night tint under the rising grain; full grain
    std::vector<Frame> frames[2];
    for (int merged = 0; merged < 2; ++merged) {
        pipelineSavings = PipelineSavings{};
        pipelineSavings.finalPass = merged == 1;
        auto scene = loadedScene();
        for (const double t : times) {
            playTo(*scene, t, kFps);
            frames[merged].push_back(frame());
        }
    }
    pipelineSavings = PipelineSavings{};
    for (size_t i = 0; i < std::size(times); ++i) {
        const auto d = scenetest::compareFrames(frames[0][i], frames[1][i]);
        // Each term is rounded to within a level of the blend's own rounding.
        EXPECT_LE(d.largest, 2) << "t = " << times[i];
        EXPECT_GT(d.identical, 0.99) << "t = " << times[i];
    }
}

} // namespace
