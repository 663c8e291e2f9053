// The 3DS reader against files built with the chunk writer: structure, materials, objects, face
// groups, local axes, keyframer tracks, and hostile or truncated input.
#include "support/model3ds_fixtures.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <functional>
#include <string>

namespace {

// Every caller gets a file model whose only object is the fixture cube under the given name; tests
// add materials, groups or nodes to the returned model before loading it.
Model3dsFile oneCube(const std::string& name = "Box") {
    Model3dsFile m;
    m.objects.push_back(makeCube(name, 2, false));
    return m;
}

TEST(Model3dsStructure, RejectsFilesThatAreNotModels) {
    ChunkWriter notMain;
    notMain.begin(0x4D4C);
    notMain.begin(0x3D3D);
    notMain.end();
    notMain.end();
    ChunkWriter noEditor;
    noEditor.begin(0x4D4D);
    noEditor.begin(0x0002);
    noEditor.u32(3);
    noEditor.end();
    noEditor.end();
    // The three inputs are a root chunk with the wrong id (0x4D4C, not 0x4D4D), a 0x4D4D root
    // holding only a 0x0002 chunk and no 0x3D3D editor chunk, and an empty buffer. Each load must
    // fail and leave the mesh with no objects and no materials.
    for (const auto& bytes : {notMain.bytes, noEditor.bytes, std::vector<uint8_t>{}}) {
        Mesh3ds mesh;
        EXPECT_FALSE(loadModel(mesh, bytes));
        EXPECT_EQ(objectCount(mesh), 0);
        EXPECT_EQ(materialCount(mesh), 0);
    }
}

// One object with one vertex whose three floats close every open chunk, so the vertex list ends
// exactly at the end of the buffer.
TEST(Model3dsStructure, ValueEndingAtTheLastByteReadsAsZero) {
    ChunkWriter w;
    w.begin(0x4D4D);
    w.begin(0x3D3D);
    w.begin(0x4000);
    w.cstr("Tail");
    w.begin(0x4100);
    w.begin(0x4110);
    w.u16(1);
    w.floats({1, 2, 3}); // the file's last four bytes
    w.end();
    w.end();
    w.end();
    w.end();
    w.end();
    Mesh3ds mesh;
    ASSERT_TRUE(loadModel(mesh, w.bytes));
    ASSERT_EQ(objectCount(mesh), 1);
    const float* p = position(object(mesh, 0), 0);
    // The expected values are x = 1 and y = 2 as written, but z = 0 rather than 3: the coordinate
    // whose bytes end at the buffer's last byte comes back as zero.
    EXPECT_EQ(p[0], 1.0f);
    EXPECT_EQ(p[1], 2.0f);
    EXPECT_EQ(p[2], 0.0f);
}

// Each string is longer than the limit the test title refers to, except the object name.
TEST(Model3dsStructure, StringsKeepAtMostTheirLimitLessOne) {
    Model3dsFile m = oneCube(std::string(98, 'n'));
    Model3dsMaterial mat;
    mat.name = std::string(35, 'm');
    mat.textureMap.fileName = "ABCDEFGHIJKLMNOPQRSTUVWXYZ.JPG";
    m.materials.push_back(mat);
    Mesh3ds mesh;
    ASSERT_TRUE(loadModel(mesh, m));
    ASSERT_EQ(objectCount(mesh), 1);
    ASSERT_EQ(materialCount(mesh), 1);
    // The 98-character object name is kept whole. The 35-character material name comes back as 29
    // characters and the 30-character map name as 19, which puts those limits at 30 and 20.
    EXPECT_EQ(name(object(mesh, 0)), std::string(98, 'n'));
    EXPECT_EQ(name(material(mesh, 0)), std::string(29, 'm'));
    EXPECT_EQ(textureMap(material(mesh, 0)).fileName, "ABCDEFGHIJKLMNOPQRS");
}

// ---- materials -------------------------------------------------------------------------------

std::vector<uint8_t> materialFile(const std::function<void(ChunkWriter&)>& body) {
    // The file nests main (0x4D4D), editor (0x3D3D) and one material block (0xAFFF) named "Mat",
    // and ends with a 0x0002 chunk at main level. The callback writes after the name chunk, so
    // everything it writes lands inside the material block.
    ChunkWriter w;
    w.begin(0x4D4D);
    w.begin(0x3D3D);
    w.begin(0xAFFF);
    w.begin(0xA000);
    w.cstr("Mat");
    w.end();
    body(w);
    w.end();
    w.end();
    w.begin(0x0002);
    w.u32(3);
    w.end();
    w.end();
    return w.bytes;
}

// Every case wraps one colour child in a diffuse chunk (0xA020). The child id decides how its
// payload is read.
TEST(Model3dsMaterials, ColourChunksByFirstChild) {
    struct Case {
        uint16_t id;
        Float3 expected;
    };
    const Case cases[] = {{0x11, {1.0f, 0.2f, 0.0f}},
                          {0x12, {1.0f, 0.2f, 0.0f}},
                          {0x10, {0.25f, 0.5f, 2.0f}},
                          {0x13, {0.25f, 0.5f, 2.0f}},
                          {0x14, {0, 0, 0}}};
    for (const Case& c : cases) {
        Mesh3ds mesh;
        ASSERT_TRUE(loadModel(mesh, materialFile([&](ChunkWriter& w) {
                                  w.begin(0xA020);
                                  w.begin(c.id);
                                  if (c.id == 0x11 || c.id == 0x12) {
                                      // For ids 0x11 and 0x12 the payload is three bytes, divided
                                      // by 255: 255 becomes 1.0, 51 becomes 0.2 and 0 stays 0. Ids
                                      // 0x10 and 0x13 take three floats as written, including 2.0
                                      // above one. Id 0x14 leaves the colour at zero.
                                      w.u8(255), w.u8(51), w.u8(0);
                                  } else {
                                      w.floats({0.25f, 0.5f, 2.0f});
                                  }
                                  w.end();
                                  w.end();
                              })));
        ASSERT_EQ(materialCount(mesh), 1);
        EXPECT_THAT(material(mesh, 0).diffuse, NearFloats(c.expected)) << "colour id " << c.id;
    }
}

TEST(Model3dsMaterials, PercentagesShadingAndMapParameters) {
    Mesh3ds mesh;
    ASSERT_TRUE(loadModel(mesh, materialFile([](ChunkWriter& w) {
                              w.begin(0xA040); // shininess 150 % is clamped
                              w.begin(0x30);
                              w.u16(150);
                              w.end();
                              w.end();
                              w.begin(0xA050);
                              w.begin(0x31);
                              w.f32(0.375f);
                              w.end();
                              w.end();
                              w.begin(0xA100); // out of range: ignored
                              w.u16(7);
                              w.end();
                              w.begin(0xA230);
                              w.begin(0xA356);
                              w.f32(4.0f);
                              w.end();
                              w.begin(0xA300);
                              w.cstr("rock_h.jpg");
                              w.end();
                              w.begin(0x30);
                              w.u16(40);
                              w.end();
                              w.end();
                          })));
    const MeshMaterial& m = material(mesh, 0);
    // The 0x30 child holds an integer percentage: 150 clamps to 1.0, and the 40 in the bump map's
    // 0x30 child gives strength 0.4. The 0x31 child holds a float fraction that is used directly
    // (0.375).
    EXPECT_FLOAT_EQ(m.shininess, 1.0f);
    EXPECT_FLOAT_EQ(m.shininessStrength, 0.375f);
    // The out-of-range 0xA100 value 7 leaves shading at 2.
    EXPECT_EQ(m.shading, 2);
    EXPECT_EQ(bumpMap(m).fileName, "rock_h.jpg");
    // Only 0xA356 was written, so vScale is 4 while uScale keeps 1. The bump map's parameters do
    // not touch the colour map, whose file name stays empty.
    EXPECT_FLOAT_EQ(bumpMap(m).vScale, 4.0f);
    EXPECT_FLOAT_EQ(bumpMap(m).uScale, 1.0f);
    EXPECT_FLOAT_EQ(bumpMap(m).strength, 0.4f);
    EXPECT_TRUE(textureMap(m).fileName.empty());
}

TEST(Model3dsMaterials, ReflectionMapNeedsAFileNameChild) {
    // The builder writes a reflection chunk (0xA220) whose first child is a 30 % strength and
    // whose second child's id and text are chosen by the caller.
    auto reflection = [](uint16_t secondChild, const char* text) {
        return [=](ChunkWriter& w) {
            w.begin(0xA220);
            w.begin(0x30);
            w.u16(30);
            w.end();
            w.begin(secondChild);
            w.cstr(text);
            w.end();
            w.end();
        };
    };
    Mesh3ds automatic;
    ASSERT_TRUE(loadModel(automatic, materialFile(reflection(0xA300, ""))));
    ASSERT_EQ(materialCount(automatic), 1);
    // With an empty 0xA300 file name the map becomes "auto" at strength 0.3.
    EXPECT_EQ(material(automatic, 0).reflectionMap.fileName, "auto");
    EXPECT_FLOAT_EQ(material(automatic, 0).reflectionMap.strength, 0.3f);

    Mesh3ds named;
    ASSERT_TRUE(loadModel(named, materialFile(reflection(0xA300, "sky.jpg"))));
    // A non-empty 0xA300 name such as "sky.jpg" is not kept: the file name reads back empty.
    EXPECT_EQ(material(named, 0).reflectionMap.fileName, "");

    Mesh3ds dropped;
    // When the second child is 0xA351 instead of 0xA300, the whole material is missing from the
    // mesh.
    ASSERT_TRUE(loadModel(dropped, materialFile(reflection(0xA351, ""))));
    EXPECT_EQ(materialCount(dropped), 0);
}

// ---- objects ---------------------------------------------------------------------------------

TEST(Model3dsObjects, FaceGroupsReferenceMaterialsByExactName) {
    Model3dsFile m = oneCube();
    for (const char* n : {"Red", "Blue"}) {
        Model3dsMaterial mat;
        mat.name = n;
        m.materials.push_back(mat);
    }
    // The groups are Blue on faces 0–2, lower-case "red" on faces 3–4, and Red on face 5 plus face
    // 400, which does not exist on a 12-face cube.
    m.objects[0].groups = {{"Blue", {0, 1, 2}}, {"red", {3, 4}}, {"Red", {5, 400}}};
    Mesh3ds mesh;
    ASSERT_TRUE(loadModel(mesh, m));
    const MeshObject& o = object(mesh, 0);
    // "red" names no material: the group is ignored; face 400 does not exist.
    ASSERT_EQ(materialRefCount(o), 2);
    // References are listed in group order, skipping "red": reference 0 is Blue (material index 1)
    // and reference 1 is Red (material index 0).
    EXPECT_EQ(materialRef(o, 0), 1);
    EXPECT_EQ(materialRef(o, 1), 0);
    // A face's material field holds the material index, not the reference index. Blue faces read
    // 1. The Red face 5 and every ungrouped face both read 0, so this value alone cannot tell them
    // apart.
    const int expected[12] = {1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    for (int f = 0; f < 12; ++f) {
        EXPECT_EQ(o.faces[f].material, f == 5 ? 0 : expected[f]) << "face " << f;
    }
}

// "Lamp" has a 0x4600 chunk and no 0x4100 mesh chunk, so it yields no object. "Tri" keeps only the
// face whose indices are all below its vertex count of 3.
TEST(Model3dsObjects, NonMeshObjectsAndBrokenFacesAreDropped) {
    ChunkWriter w;
    w.begin(0x4D4D);
    w.begin(0x3D3D);
    w.begin(0x4000);
    w.cstr("Lamp");
    w.begin(0x4600);
    w.floats({0, 0, 0});
    w.end();
    w.end();
    w.begin(0x4000);
    w.cstr("Tri");
    w.begin(0x4100);
    w.begin(0x4110);
    w.u16(3);
    w.floats({0, 0, 0, 1, 0, 0, 0, 1, 0});
    w.end();
    w.begin(0x4120);
    w.u16(2);
    // Each face record is three u16 vertex indices followed by a fourth u16 word.
    w.u16(0), w.u16(1), w.u16(2), w.u16(0);
    w.u16(0), w.u16(1), w.u16(3), w.u16(0); // vertex 3 does not exist
    w.end();
    w.end();
    w.end();
    w.end();
    w.begin(0x0002);
    w.u32(3);
    w.end();
    w.end();
    Mesh3ds mesh;
    ASSERT_TRUE(loadModel(mesh, w.bytes));
    ASSERT_EQ(objectCount(mesh), 1);
    EXPECT_EQ(name(object(mesh, 0)), "Tri");
    EXPECT_EQ(faceCount(object(mesh, 0)), 1);
}

// The mapping chunk comes before the vertex list and has three entries for two vertices. The
// result keeps only the first two pairs, so neither the chunk order nor the surplus entry matters.
TEST(Model3dsObjects, MappingCoordinatesFillBothArrays) {
    Mesh3ds mesh;
    ASSERT_TRUE(loadModel(mesh, singleObjectFile("Uv", [](ChunkWriter& w) {
                              w.begin(0x4140); // before the vertex list, and one entry too many
                              w.u16(3);
                              w.floats({0.5f, 0.25f, 1, 1, 7, 7});
                              w.end();
                              w.begin(0x4110);
                              w.u16(2);
                              w.floats({0, 0, 0, 1, 1, 1});
                              w.end();
                          })));
    const MeshObject& o = object(mesh, 0);
    ASSERT_EQ(vertexCount(o), 2);
    EXPECT_EQ(o.texCoords, (std::vector<float>{0.5f, 0.25f, 1, 1}));
    // The second coordinate set is filled as a copy of the first.
    EXPECT_EQ(o.texCoords2, o.texCoords);
}

// ---- local axes and keyframer ----------------------------------------------------------------

Model3dsFile placedTriangle(bool withNode) {
    Model3dsFile m;
    Model3dsObject o;
    o.name = "Placed";
    o.vertices = {{1, 2, 0}, {1, 2, 1}, {0, 2, 0}};
    o.faces = {{0, 1, 2}};
    // The twelve axis values are three axis vectors, each of length 2, followed by the origin (1,
    // 0, 0).
    o.axes = {0, 2, 0, -2, 0, 0, 0, 0, 2, 1, 0, 0};
    m.objects.push_back(o);
    if (withNode) {
        Model3dsNode n;
        n.objectName = "Placed";
        n.pivot = {0.5f, -1, 3};
        m.nodes.push_back(n);
    }
    return m;
}

TEST(Model3dsAnimation, LocalAxesMoveVerticesIntoObjectSpaceKeepingScale) {
    Mesh3ds mesh;
    ASSERT_TRUE(loadModel(mesh, placedTriangle(true)));
    // Vertex (1, 2, 0) minus the origin is (0, 2, 0). Projected on the unit directions (0, 1, 0),
    // (-1, 0, 0) and (0, 0, 1), it gives (2, 0, 0): the axes' length of 2 is not divided out.
    EXPECT_THAT(std::vector<float>(position(object(mesh, 0), 0), position(object(mesh, 0), 0) + 3),
                NearFloats(std::vector<float>{2, 0, 0}));
    // Each component of the expected pivot is −2 times the node's pivot (0.5, −1, 3).
    EXPECT_THAT(objectPivot(mesh, 0), NearFloats(Float3{-1, 2, -6}));
}

// Without a node, the axes are not applied: vertex (1, 2, 0) stays where the file put it, and
// every track and pivot query returns zeros.
TEST(Model3dsAnimation, ObjectWithoutNodeKeepsItsFilePlacement) {
    Mesh3ds mesh;
    ASSERT_TRUE(loadModel(mesh, placedTriangle(false)));
    const float* p = position(object(mesh, 0), 0);
    EXPECT_THAT(std::vector<float>(p, p + 3), NearFloats(std::vector<float>{1, 2, 0}));
    EXPECT_FALSE(mesh.objectHasNode[0]);
    EXPECT_EQ(objectTrackPosition(mesh, 0, 0.3), Float3{});
    EXPECT_EQ(objectTrackRotation(mesh, 0, 0.3), Float4{});
    EXPECT_EQ(objectPivot(mesh, 0), Float3{});
}

TEST(Model3dsAnimation, PositionTrackInterpolatesThenHolds) {
    Model3dsFile m = oneCube();
    Model3dsNode n;
    n.objectName = "Box";
    // Keys are {frame, x, y, z}.
    n.positionKeys = {{0, 0, 0, 0}, {10, 10, 20, -30}};
    m.nodes.push_back(n);
    m.frameCount = 20;
    Mesh3ds mesh;
    ASSERT_TRUE(loadModel(mesh, m));
    ASSERT_EQ(mesh.frameCount, 20);
    const auto& table = mesh.nodes[0].positionPerFrame;
    ASSERT_EQ(table.size(), 20u);
    for (int f = 0; f < 10; ++f) {
        // Frames 0–9 step linearly from the frame-0 key to the frame-10 key. For example, frame 4
        // is (4, 8, −12). From frame 10 to the end of the 20-frame table, the last key's value
        // holds.
        EXPECT_THAT(table[f], NearFloats(Float3{float(f), 2.0f * f, -3.0f * f})) << f;
    }
    for (int f = 10; f < 20; ++f) {
        EXPECT_THAT(table[f], NearFloats(Float3{10, 20, -30})) << f;
    }
    EXPECT_TRUE(mesh.nodes[0].positionKeys.empty()); // key lists do not outlive the load
}

TEST(Model3dsAnimation, KeysOutOfFrameOrderLetTheLaterSegmentWin) {
    Model3dsFile m = oneCube();
    Model3dsNode n;
    n.objectName = "Box";
    // The keys are filled pair by pair in list order. The second pair runs from frame 10 back to
    // frame 5, so it rewrites frames 5–9 that the first pair had filled with 5–9. After it, the
    // last key's 100 holds to frame 19.
    n.positionKeys = {{0, 0, 0, 0}, {10, 10, 0, 0}, {5, 100, 0, 0}};
    m.nodes.push_back(n);
    m.frameCount = 20;
    Mesh3ds mesh;
    ASSERT_TRUE(loadModel(mesh, m));
    const auto& table = mesh.nodes[0].positionPerFrame;
    for (int f = 0; f < 20; ++f) {
        EXPECT_FLOAT_EQ(table[f][0], f < 5 ? float(f) : 100.0f) << f;
    }
}

TEST(Model3dsAnimation, RotationTrack) {
    Model3dsFile m = oneCube();
    Model3dsNode n;
    n.objectName = "Box";
    n.positionKeys = {{0, 0, 0, 0}}; // only a position track sets the frame count
    m.frameCount = 10;
    // Rotation keys are {frame, angle, axis x, y, z}.
    n.rotationKeys = {{0, 0.5f, 0, 0, 1}};
    m.nodes.push_back(n);
    Mesh3ds single;
    ASSERT_TRUE(loadModel(single, m));
    // A single key becomes the rest rotation with its axis negated, (0, 0, 1) to (0, 0, −1), and
    // leaves every per-frame entry at zero.
    EXPECT_THAT(objectRestRotation(single, 0), NearFloats(Float4{0, 0, -1, 0.5f}));
    for (const Float4& r : single.nodes[0].rotationPerFrame) {
        EXPECT_EQ(r, Float4{});
    }

    // Angles accumulate: key 1 turns 1.0 beyond the rest pose, key 2 another 0.5. After the last
    // key the rotation holds.
    m.nodes[0].rotationKeys = {{0, 0.5f, 0, 0, 1}, {2, 1.0f, 1, 0, 0}, {6, 0.5f, 0, 1, 0}};
    Mesh3ds track;
    ASSERT_TRUE(loadModel(track, m));
    const auto& t = track.nodes[0].rotationPerFrame;
    ASSERT_EQ(t.size(), 10u);
    EXPECT_THAT(t[0], NearFloats(Float4{0, 0, 0, 0}));
    EXPECT_THAT(t[1], NearFloats(Float4{-0.5f, 0, 0, 0.5f}));
    EXPECT_THAT(t[2], NearFloats(Float4{-1, 0, 0, 1.0f}));
    // Frame 1 is halfway to key 1, giving angle 0.5 about the negated axis (−1, 0, 0) scaled by a
    // half. Frame 4 is halfway from key 1 (frame 2) to key 2 (frame 6). There the axes blend to
    // (−0.5, −0.5, 0) without renormalising, and the angle is 1.0 plus half of 0.5.
    EXPECT_THAT(t[4], NearFloats(Float4{-0.5f, -0.5f, 0, 1.25f}));
    for (int f = 6; f < 10; ++f) {
        EXPECT_THAT(t[f], NearFloats(Float4{0, -1, 0, 1.5f})) << f;
    }
}

TEST(Model3dsAnimation, NodesPairWithObjectsByName) {
    Model3dsFile m;
    for (const char* n : {"A", "B", "C"}) {
        m.objects.push_back(makeCube(n, 1, false));
    }
    m.frameCount = 4;
    // Nodes out of order, a node for no object, and none for C.
    for (auto [objectName, x] : {std::pair{"B", 2.0f}, {"Dummy", 9.0f}, {"A", 1.0f}}) {
        Model3dsNode n;
        n.objectName = objectName;
        n.positionKeys = {{0, x, 0, 0}};
        m.nodes.push_back(n);
    }
    Mesh3ds mesh;
    ASSERT_TRUE(loadModel(mesh, m));
    // Each node has one key at x equal to its value, so sampling at 0.5 returns that constant. A,
    // B and C get 1, 2 and 0 whatever order the nodes come in, and "Dummy" matches nothing.
    EXPECT_EQ(objectTrackPosition(mesh, 0, 0.5)[0], 1.0f);
    EXPECT_EQ(objectTrackPosition(mesh, 1, 0.5)[0], 2.0f);
    EXPECT_EQ(objectTrackPosition(mesh, 2, 0.5)[0], 0.0f);
    EXPECT_EQ(mesh.objectHasNode, (std::vector<bool>{true, true, false}));
}

TEST(Model3dsAnimation, ReloadingStartsFromTheNewFileOnly) {
    Model3dsFile animated = oneCube();
    Model3dsNode n;
    n.objectName = "Box";
    n.positionKeys = {{0, 5, 5, 5}};
    animated.nodes.push_back(n);
    animated.frameCount = 50;
    Mesh3ds mesh;
    ASSERT_TRUE(loadModel(mesh, animated));
    // The second load of an animation-free cube must reset the frame count and tracks left by the
    // first load.
    ASSERT_TRUE(loadModel(mesh, oneCube()));
    EXPECT_EQ(mesh.frameCount, 0);
    EXPECT_EQ(objectTrackPosition(mesh, 0, 0.0), Float3{});
    EXPECT_EQ(objectCount(mesh), 1);
}

// ---- files as outside input -------------------------------------------------------------------

TEST(Model3dsHostile, ChunkLengthsThatPointBackwardsOrPastTheParentEnd) {
    const std::vector<uint8_t> good = write3ds(oneCube());
    // Every chunk header in turn gets each bad length; the reader must come back promptly.
    const uint32_t badLengths[] = {0, 1, 5, 6, 0x7FFFFFFF, 0xFFFFFFFF};
    int variants = 0;
    // Every offset whose two little-endian bytes equal one of the listed chunk ids is treated as a
    // header, including offsets that only match by chance inside data. The four bytes after it are
    // overwritten with each bad length in turn.
    for (size_t at = 0; at + 6 <= good.size(); ++at) {
        const uint16_t id = uint16_t(good[at] | good[at + 1] << 8);
        if (id != 0x4D4D && id != 0x3D3D && id != 0x4000 && id != 0x4100 && id != 0x4110 &&
            id != 0x4120 && id != 0x4150) {
            continue;
        }
        for (uint32_t length : badLengths) {
            std::vector<uint8_t> bytes = good;
            for (int k = 0; k < 4; ++k) {
                bytes[at + 2 + k] = uint8_t(length >> (8 * k));
            }
            Mesh3ds mesh;
            // The load result is ignored. The test only needs each variant to return without
            // crashing or hanging.
            loadModel(mesh, bytes);
            ++variants;
        }
    }
    // More than 30 variants proves the scan really reached chunk headers.
    EXPECT_GT(variants, 30);
}

TEST(Model3dsHostile, HugeCountsAreBoundedByTheFile) {
    ChunkWriter w;
    w.begin(0x4D4D);
    w.begin(0x3D3D);
    w.begin(0x4000);
    w.cstr("Box");
    w.begin(0x4100);
    w.begin(0x4110);
    w.u16(3);
    w.floats({0, 0, 0, 1, 0, 0, 0, 1, 0});
    w.end();
    w.end();
    w.end();
    w.end();
    w.begin(0xB000);
    w.begin(0xB002);
    w.begin(0xB010);
    w.cstr("Box");
    w.end();
    w.begin(0xB020);
    // Track header layout as written here: a u16, a u32, the u32 frame total, then the u32 key
    // count. The rotation track (0xB021) declares 0xFFFFFFFF keys and carries none.
    w.u16(0);
    w.u32(0);
    w.u32(0x7FFFFFFF); // frame total
    w.u32(0xFFFFFFFF); // key count
    w.end();
    w.begin(0xB021);
    w.u16(0);
    w.u32(0);
    w.u32(0);
    w.u32(0xFFFFFFFF);
    w.end();
    w.end();
    w.end();
    w.end();
    const auto start = std::chrono::steady_clock::now();
    Mesh3ds mesh;
    ASSERT_TRUE(loadModel(mesh, w.bytes));
    // The 0x7FFFFFFF frame total comes back clamped to kMaxAnimationFrames, and the huge key
    // counts must not drive long loops or allocations.
    EXPECT_EQ(mesh.frameCount, kMaxAnimationFrames);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
}

TEST(Model3dsHostile, KeysJumpingBackAndForthCostOnePassOverTheFrames) {
    Model3dsFile m = oneCube();
    Model3dsNode n;
    n.objectName = "Box";
    // Keys alternate between frame 0 and frame 100000, so every consecutive pair spans all the
    // frames. Processing each pair over its full span would cost 20000 passes.
    for (uint32_t k = 0; k < 20000; ++k) {
        n.positionKeys.push_back({k % 2 ? 100000u : 0u, float(k), 0, 0});
        n.rotationKeys.push_back({k % 2 ? 100000u : 0u, 0.1f, 0, 0, 1});
    }
    m.nodes.push_back(n);
    m.frameCount = 100000;
    const auto start = std::chrono::steady_clock::now();
    Mesh3ds mesh;
    ASSERT_TRUE(loadModel(mesh, m));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    // The last key pair's segment [0, 100000) covers every frame.
    EXPECT_FLOAT_EQ(mesh.nodes[0].positionPerFrame[50000][0], 19998.5f);
}

TEST(Model3dsHostile, TooManyAnimatedFramesFailsTheLoad) {
    Model3dsFile m;
    // With q = kMaxTrackEntries / kMaxAnimationFrames rounded down, q + 1 objects times the
    // maximum frames exceeds kMaxTrackEntries. The load fails even though only O0 has a node, so
    // the per-frame tables are sized over all objects.
    const int objects = int(kMaxTrackEntries / kMaxAnimationFrames) + 1;
    for (int i = 0; i < objects; ++i) {
        Model3dsObject o;
        o.name = "O" + std::to_string(i);
        m.objects.push_back(o);
    }
    Model3dsNode n;
    n.objectName = "O0";
    n.positionKeys = {{0, 1, 1, 1}};
    m.nodes.push_back(n);
    m.frameCount = kMaxAnimationFrames;
    Mesh3ds mesh;
    EXPECT_FALSE(loadModel(mesh, m));
    // A failed load leaves no objects behind.
    EXPECT_EQ(objectCount(mesh), 0);
}

TEST(Model3dsHostile, EveryPrefixOfAnAnimatedModelLoadsSafely) {
    Model3dsFile m = oneCube();
    Model3dsMaterial mat;
    mat.name = "Leaf";
    mat.textureMap.fileName = "LEAFBLEND.JPG";
    m.materials.push_back(mat);
    m.objects[0].groups = {{"Leaf", {0, 1, 2, 3}}};
    Model3dsNode n;
    n.objectName = "Box";
    n.positionKeys = {{0, 0, 0, 0}, {5, 1, 2, 3}};
    n.rotationKeys = {{0, 1, 0, 0, 1}, {5, 1, 0, 1, 0}};
    m.nodes.push_back(n);
    const std::vector<uint8_t> full = write3ds(m);
    // Each shorter prefix, from zero bytes up to one byte short of the full file, is loaded. The
    // result is ignored, but any object that survives must only index vertices it has.
    for (size_t size = 0; size < full.size(); ++size) {
        Mesh3ds mesh;
        loadModel(mesh, std::vector<uint8_t>(full.begin(), full.begin() + size));
        for (int i = 0; i < objectCount(mesh); ++i) {
            const MeshObject& o = object(mesh, i);
            for (uint16_t v : o.triangles) {
                ASSERT_LT(v, vertexCount(o)) << "prefix " << size;
            }
        }
    }
}

// ---- files on disk -----------------------------------------------------------------------------

TEST(Model3dsFiles, LoadFileUnscramblesAndReportsFailures) {
    std::vector<uint8_t> bytes = write3ds(oneCube());
    // loadFile reverses this scrambling with the same mask before parsing. A scrambled file
    // therefore loads, while the plain file written below is scrambled by that step and is no
    // longer a model.
    scrambleBytes(bytes, kModelScrambleMask);
    const std::string path = std::string(TV_BINARY_DIR) + "/model3ds_scrambled_cube.3ds";
    ASSERT_TRUE(writeFile(path, bytes));
    Mesh3ds mesh;
    ASSERT_TRUE(mesh.loadFile(path.c_str()));
    EXPECT_EQ(faceCount(object(mesh, 0)), 12);
    std::remove(path.c_str());

    Mesh3ds missing;
    // A missing file fails the load and leaves no objects.
    EXPECT_FALSE(missing.loadFile((path + ".absent").c_str()));
    EXPECT_EQ(objectCount(missing), 0);

    // A plain file is not a model once unscrambled.
    ASSERT_TRUE(writeFile(path, write3ds(oneCube())));
    Mesh3ds plain;
    EXPECT_FALSE(plain.loadFile(path.c_str()));
    std::remove(path.c_str());
}

} // namespace
