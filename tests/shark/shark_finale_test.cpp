// The shark scene's finale: the morph of its two morphing meshes and the load's check of them,
// the weld of the apes, and frames of the finale as a preview plays it from second 78.5 (not
// flat, different from each other, repeated exactly by a second run).
#include "assets/model3ds.h"
#include "framework/handover.h"
#include "render/mesh_slots.h"
#include "render/render_target.h"
#include "scenes/shark/shark_morph.h"
#include "scenes/shark/shark_scene.h"

#include "support/scene_fixture.h"
#include "support/temp_dir.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <map>
#include <string>
#include <tuple>
#include <vector>

namespace {

using scenetest::busyShare;
using scenetest::differingShare;
using scenetest::Frame;

// ---- the morph on a small fixture -----------------------------------------------------------

MeshObject quadObject(const std::vector<std::array<float, 3>>& corners,
                      const std::vector<uint16_t>& triangles) {
    MeshObject o;
    for (const auto& c : corners) {
        o.positions.insert(o.positions.end(), c.begin(), c.end());
    }
    o.triangles = triangles;
    return o;
}

// Object 0 stores its square's corners in one order; objects 1 and 2 store theirs in the
// reverse order, so corner c of face f names a different vertex index in each.
Mesh3ds morphFixture() {
    Mesh3ds mesh;
    mesh.objects.push_back(quadObject({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, //
                                      {0, 1, 2, 0, 2, 3}));
    mesh.objects.push_back(quadObject({{0, 2, 1}, {2, 2, 1}, {2, 0, 1}, {0, 0, 1}}, //
                                      {3, 2, 1, 3, 1, 0}));
    mesh.objects.push_back(quadObject({{-1, 3, 5}, {3, 3, 5}, {3, -1, 5}, {-1, -1, 5}}, //
                                      {3, 2, 1, 3, 1, 0}));
    return mesh;
}

// Corner c of object 0 against corner c of object i, every coordinate.
void expectCornersEqual(const Mesh& mesh, int i) {
    const MeshObject& base = object(mesh, 0);
    const MeshObject& frame = object(mesh, i);
    ASSERT_EQ(base.triangles.size(), frame.triangles.size());
    for (size_t c = 0; c < base.triangles.size(); ++c) {
        const float* p = position(base, base.triangles[c]);
        const float* q = position(frame, frame.triangles[c]);
        EXPECT_EQ(p[0], q[0]) << "corner " << c;
        EXPECT_EQ(p[1], q[1]) << "corner " << c;
        EXPECT_EQ(p[2], q[2]) << "corner " << c;
    }
}

TEST(SharkMorph, AtItsEndPointsObjectZeroTakesEachFrameCornerByCorner) {
    Mesh3ds mesh = morphFixture();
    morphIntoBaseObject(mesh, 1, 2, 0.0f);
    expectCornersEqual(mesh, 1);
    morphIntoBaseObject(mesh, 1, 2, 1.0f);
    expectCornersEqual(mesh, 2);
    // Halfway: corner 0 of face 0 lies between (0, 0, 1) and (-1, -1, 5).
    morphIntoBaseObject(mesh, 1, 2, 0.5f);
    const float* p = position(object(mesh, 0), 0);
    EXPECT_FLOAT_EQ(p[0], -0.5f);
    EXPECT_FLOAT_EQ(p[1], -0.5f);
    EXPECT_FLOAT_EQ(p[2], 3.0f);
}

TEST(SharkMorph, FramesAreUsableOnlyWhenTheyExistAndShareTheTopology) {
    struct Case {
        const char* name;
        void (*spoil)(Mesh3ds&);
        int32_t lastObject;
        bool usable;
    };
    const Case cases[] = {
        {"sound", [](Mesh3ds&) {}, 2, true},
        {"too few objects", [](Mesh3ds&) {}, 3, false},
        {"a frame with another face count", [](Mesh3ds& m) { m.objects[2].triangles.resize(3); }, 2,
         false},
        {"a frame with another vertex count", [](Mesh3ds& m) { m.objects[1].positions.resize(9); },
         2, false},
        {"a frame corner beyond its vertices", [](Mesh3ds& m) { m.objects[2].triangles[4] = 4; }, 2,
         false},
        {"a base corner beyond its vertices", [](Mesh3ds& m) { m.objects[0].triangles[5] = 9; }, 2,
         false},
        {"an empty model", [](Mesh3ds& m) { m.objects.clear(); }, 2, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Mesh3ds mesh = morphFixture();
        c.spoil(mesh);
        std::string problem;
        EXPECT_EQ(morphFramesUsable(mesh, c.lastObject, &problem), c.usable);
        EXPECT_EQ(problem.empty(), c.usable) << problem;
    }
}

// ---- the weld -------------------------------------------------------------------------------

TEST(SharkWeld, CoincidingVerticesMergeIntoTheFirstAndEveryFaceStays) {
    // Two triangles of a square, each with its own copies of the shared edge's vertices (as a
    // reader's smoothing split leaves them), and a vertex 0.002 away that must stay apart.
    Mesh3ds mesh;
    mesh.objects.push_back(quadObject(
        {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0.002f, 1, 0}},
        {0, 1, 2, 3, 4, 5, 3, 5, 6}));
    weldAndScaleMesh(mesh, 0.001f, 0.05f);
    const MeshObject& o = object(mesh, 0);
    EXPECT_EQ(faceCount(o), 3);
    EXPECT_EQ(o.triangles, (std::vector<uint16_t>{0, 1, 2, 0, 2, 5, 0, 5, 6}));
    EXPECT_FLOAT_EQ(position(o, 6)[0], 0.0001f);
    EXPECT_FLOAT_EQ(position(o, 2)[1], 0.05f);
}

// ---- the scene --------------------------------------------------------------------------------

class SharkFinale : public scenetest::SceneTest {
protected:
    std::unique_ptr<SharkScene> loadFinale(double localTime) {
        auto scene = loadScene<SharkScene>(SceneId::Shark);
        scene->clockSum = localTime;
        scene->localTime = localTime;
        return scene;
    }
};

TEST_F(SharkFinale, TheLoadedMorphMeshesMorphAndTheWeldKeepsTheirFaces) {
    Mesh3ds raw;
    ASSERT_TRUE(raw.loadFile("meshes/apes.3ds"));
    auto scene = loadFinale(0.0);
    Mesh& apes = meshSlot(ctx, kSharkApesMesh).mesh;
    Mesh& faces = meshSlot(ctx, kSharkMorphFaceMesh).mesh;
    EXPECT_TRUE(sharkMorphUsable(kSharkApesMesh));
    EXPECT_TRUE(sharkMorphUsable(kSharkMorphFaceMesh));
    ASSERT_EQ(objectCount(apes), objectCount(raw));
    for (int i = 0; i < objectCount(apes); ++i) {
        EXPECT_EQ(faceCount(object(apes, i)), faceCount(object(raw, i))) << "object " << i;
        EXPECT_LT(vertexCount(object(raw, i)), 2000) << "object " << i;
    }
    // The weld maps the walk frames' corners alike, so a frame comes through whole.
    for (const auto& [mesh, a, b] :
         {std::tuple<Mesh*, int, int>{&apes, 3, 4}, std::tuple<Mesh*, int, int>{&faces, 10, 11}}) {
        morphIntoBaseObject(*mesh, a, b, 0.0f);
        expectCornersEqual(*mesh, a);
        morphIntoBaseObject(*mesh, a, b, 1.0f);
        expectCornersEqual(*mesh, b);
    }
}

TEST_F(SharkFinale, AMorphMeshWithoutItsFramesIsReportedAndDrawnAsItStands) {
    tvtest::TempDir dir;
    const std::string report = dir.file("report.txt");
    auto scene = loadFinale(89.0);
    Mesh& faces = meshSlot(ctx, kSharkMorphFaceMesh).mesh;
    faces.objects.resize(4);
    const std::vector<float> standing = faces.objects[0].positions;

    ctx.loadReportFile.open(report);
    ::testing::internal::CaptureStderr();
    checkSharkMorphMeshes(ctx);
    const std::string said = ::testing::internal::GetCapturedStderr();
    ctx.loadReportFile.close();
    const std::string written = tvtest::readFile(report);

    EXPECT_FALSE(sharkMorphUsable(kSharkMorphFaceMesh));
    EXPECT_TRUE(sharkMorphUsable(kSharkApesMesh));
    EXPECT_NE(said.find("Mesh meshes/face2.3ds: the morph reads objects 0 to 11, the model has 4"),
              std::string::npos)
        << said;
    EXPECT_NE(written.find("meshes/face2.3ds 709"), std::string::npos) << written;

    renderFrame(*scene, 0.5);
    EXPECT_EQ(faces.objects[0].positions, standing);
    EXPECT_GT(busyShare(frame()), 0.02);
}

class SharkFinalePictures : public SharkFinale {
protected:
    // Plays a fresh finale from 78.5 s at 1 fps and keeps the frames at the given local times.
    // The window is cleared before every frame, as the frame driver does: the scene adds onto it.
    std::map<double, Frame> play(const std::vector<double>& times) {
        auto scene = loadFinale(78.5);
        std::map<double, Frame> kept;
        for (const double t : times) {
            while (scene->localTime < t) {
                platformMakeGlCurrent(target().windowDC, target().windowRC);
                glDisable(GL_SCISSOR_TEST);
                glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
                glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
                renderFrame(*scene, 1.0);
            }
            kept[t] = keep("finale-" + std::to_string(static_cast<int>(t)));
        }
        return kept;
    }
};

TEST_F(SharkFinalePictures, FramesShowTheFinaleDifferAndRepeatExactly) {
    const std::vector<double> times = {85.0, 100.0, 120.0, 134.0};
    const std::map<double, Frame> first = play(times);
    for (const double t : times) {
        EXPECT_GT(busyShare(first.at(t)), 0.02) << "a flat frame at " << t;
    }
    for (size_t i = 0; i + 1 < times.size(); ++i) {
        for (size_t j = i + 1; j < times.size(); ++j) {
            EXPECT_GT(differingShare(first.at(times[i]), first.at(times[j])), 0.02)
                << times[i] << " and " << times[j];
        }
    }
    const std::map<double, Frame> second = play(times);
    for (const double t : times) {
        EXPECT_TRUE(first.at(t) == second.at(t)) << "the frame at " << t << " differs";
    }
}

// The pixels of a frame bright enough to be the sharks (the brightest things of the finale).
std::vector<bool> brightMask(const Frame& f) {
    std::vector<bool> mask(f.rgb.size() / 3);
    for (size_t i = 0; i < mask.size(); ++i) {
        mask[i] = std::max({f.rgb[3 * i], f.rgb[3 * i + 1], f.rgb[3 * i + 2]}) > 150;
    }
    return mask;
}

// The procession ends at 111 s; the sharks swim on unturned. (Left with the face's basis, which
// the procession no longer switches off, they would stand on their tails from one frame to the
// next.)
TEST_F(SharkFinalePictures, TheSharksKeepTheirCourseWhenTheProcessionEnds) {
    auto scene = loadFinale(78.5);
    auto frameAt = [&](double t, double step) {
        while (scene->localTime < t) {
            platformMakeGlCurrent(target().windowDC, target().windowRC);
            glDisable(GL_SCISSOR_TEST);
            glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
            glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
            renderFrame(*scene, step);
        }
        return keep("sharks-" + std::to_string(scene->localTime));
    };
    frameAt(110.0, 1.0);
    // Two frames 0.05 s apart, on either side of 111 s.
    const std::vector<bool> before = brightMask(frameAt(110.95, 0.05));
    const std::vector<bool> after = brightMask(frameAt(111.0, 0.05));
    size_t both = 0;
    size_t either = 0;
    for (size_t i = 0; i < before.size(); ++i) {
        both += before[i] && after[i] ? 1 : 0;
        either += before[i] || after[i] ? 1 : 0;
    }
    ASSERT_GT(both, 2000u) << "sharks in view around 111 s";
    // Two frames 0.05 s apart share about 0.71 of their bright pixels (the glows, which compress
    // bright light, no longer widen the sharks' bright area); a shark turned on its tail shares far
    // less.
    EXPECT_GT(double(both) / double(either), 0.6) << "the sharks' outlines stay where they were";
}

} // namespace
