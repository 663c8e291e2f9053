// Shading data (smoothing-group split, normals, tangents, binormals) and animation sampling.
#include "support/model3ds_fixtures.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using V3 = std::array<float, 3>;

Mesh3ds loadObject(const Model3dsObject& o) {
    Model3dsFile m;
    m.objects.push_back(o);
    Mesh3ds mesh;
    EXPECT_TRUE(loadModel(mesh, m));
    EXPECT_EQ(objectCount(mesh), 1);
    return mesh;
}

V3 at(const float* p) {
    return {p[0], p[1], p[2]};
}

V3 faceNormalOf(const Model3dsObject& o, const std::array<uint16_t, 3>& f) {
    const V3 &a = o.vertices[f[0]], &b = o.vertices[f[1]], &c = o.vertices[f[2]];
    const V3 u{b[0] - a[0], b[1] - a[1], b[2] - a[2]}, v{c[0] - a[0], c[1] - a[1], c[2] - a[2]};
    V3 n{u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]};
    const float len = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    return {n[0] / len, n[1] / len, n[2] / len};
}

TEST(MeshShading, OneSmoothingGroupPerSideGivesFlatSides) {
    // Eight shared corners, each side in its own group: every corner splits three ways.
    const Model3dsObject cube = makeSplitCube("Split", 2);
    const Mesh3ds mesh = loadObject(cube);
    const MeshObject& o = object(mesh, 0);
    ASSERT_EQ(vertexCount(o), 24);
    ASSERT_EQ(faceCount(o), 12);
    for (int f = 0; f < 12; ++f) {
        const V3 expected = faceNormalOf(cube, cube.faces[f]);
        EXPECT_THAT(o.faces[f].normal, NearFloats(expected));
        for (int k = 0; k < 3; ++k) {
            const uint16_t v = triangle(o, f)[k];
            EXPECT_THAT(at(normal(o, v)), NearFloats(expected)) << "face " << f;
            // The copy sits where the original corner was.
            EXPECT_THAT(at(position(o, v)), NearFloats(cube.vertices[cube.faces[f][k]]));
        }
    }
    EXPECT_EQ(o.texCoords2, o.texCoords);
}

TEST(MeshShading, SharedCornersAverageTheirTriangles) {
    const Model3dsObject cube = makeCube("Shared", 2, true);
    const Mesh3ds mesh = loadObject(cube);
    const MeshObject& o = object(mesh, 0);
    ASSERT_EQ(vertexCount(o), 8);
    for (int v = 0; v < 8; ++v) {
        V3 sum{};
        for (const auto& f : cube.faces) {
            for (uint16_t corner : f) {
                if (corner == v) {
                    const V3 n = faceNormalOf(cube, f);
                    for (int k = 0; k < 3; ++k) {
                        sum[k] += n[k];
                    }
                }
            }
        }
        const float len = std::sqrt(sum[0] * sum[0] + sum[1] * sum[1] + sum[2] * sum[2]);
        EXPECT_THAT(at(normal(o, v)), NearFloats(V3{sum[0] / len, sum[1] / len, sum[2] / len}));
        // Every corner normal points outwards, into the corner's own octant.
        for (int k = 0; k < 3; ++k) {
            EXPECT_GT(normal(o, v)[k] * position(o, v)[k], 0.0f);
        }
    }
}

// Two triangles folded along the edge 0-2: one in z = 0, one in x = 0.
Model3dsObject fold(uint32_t firstWord, uint32_t secondWord) {
    Model3dsObject o;
    o.name = "Fold";
    o.vertices = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    o.faces = {{0, 1, 2}, {0, 2, 3}};
    o.smoothing = {firstWord, secondWord};
    return o;
}

TEST(MeshShading, SmoothingWordsMustBeEqualNotJustOverlap) {
    const Mesh3ds apart = loadObject(fold(1, 3));
    EXPECT_EQ(vertexCount(object(apart, 0)), 6);
    const Mesh3ds together = loadObject(fold(3, 3));
    const MeshObject& o = object(together, 0);
    ASSERT_EQ(vertexCount(o), 4);
    const float h = std::sqrt(0.5f);
    EXPECT_THAT(at(normal(o, 0)), NearFloats(V3{h, 0, h}));
    EXPECT_THAT(at(normal(o, 1)), NearFloats(V3{0, 0, 1}));
}

TEST(MeshShading, DegenerateFacesAddNothing) {
    Model3dsObject o;
    o.name = "Flat";
    o.vertices = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {2, 0, 0}};
    o.texCoords = {{0, 0}, {1, 0}, {0, 1}, {2, 0}};
    o.faces = {{0, 1, 2}, {0, 1, 3}}; // the second face is a line
    const Mesh3ds mesh = loadObject(o);
    const MeshObject& m = object(mesh, 0);
    EXPECT_EQ(m.faces[1].normal, (Float3{0, 0, 0}));
    EXPECT_THAT(at(normal(m, 0)), NearFloats(V3{0, 0, 1}));
    EXPECT_THAT(at(normal(m, 1)), NearFloats(V3{0, 0, 1}));
    EXPECT_THAT(at(normal(m, 3)), NearFloats(V3{0, 0, 0}));
}

TEST(MeshShading, TangentsFollowUAndSkipFacesWithoutMapping) {
    Model3dsObject grid = makeGrid("Grid", 3, 2, 4);
    // One extra face whose three corners share one mapping coordinate.
    grid.vertices.push_back({9, 9, 9});
    grid.texCoords.push_back({0, 0});
    grid.faces.push_back({0, 0, static_cast<uint16_t>(grid.vertices.size() - 1)});
    grid.smoothing.push_back(1);
    const Mesh3ds mesh = loadObject(grid);
    const MeshObject& o = object(mesh, 0);
    EXPECT_EQ(o.faces.back().tangent, (Float3{0, 0, 0}));
    for (int v = 0; v < 12; ++v) {
        EXPECT_THAT(at(tangent(o, v)), NearFloats(V3{1, 0, 0})) << v;
        EXPECT_THAT(at(binormal(o, v)), NearFloats(V3{0, -1, 0})) << v;
    }
    for (float t : o.tangents) {
        EXPECT_TRUE(std::isfinite(t));
    }
}

// A fan of four faces round vertex 0 whose words do not rise in face order (8, 2, 8, 4): groups
// go by first appearance, so 8 keeps each vertex and the copies follow in face order, vertex by
// vertex. Sorting the groups by word would hand vertex 0 to group 2.
TEST(MeshShading, SplitGroupsFollowFirstAppearanceNotWordOrder) {
    Model3dsObject o;
    o.name = "Fan";
    o.vertices = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {-1, 0, 0}, {0, -1, 0}};
    o.faces = {{0, 1, 2}, {0, 2, 3}, {0, 3, 4}, {0, 4, 1}};
    o.smoothing = {8, 2, 8, 4};
    const Mesh3ds mesh = loadObject(o);
    const MeshObject& m = object(mesh, 0);
    // Vertex 0: group 2 -> 5, group 4 -> 6. Vertex 1: face 3 -> 7. Vertex 2: face 1 -> 8.
    // Vertex 3: face 1 (word 2) came first and keeps it, face 2 -> 9. Vertex 4: face 3 -> 10.
    ASSERT_EQ(vertexCount(m), 11);
    const int expected[4][3] = {{0, 1, 2}, {5, 8, 3}, {0, 9, 4}, {6, 10, 7}};
    for (int f = 0; f < 4; ++f) {
        for (int k = 0; k < 3; ++k) {
            EXPECT_EQ(triangle(m, f)[k], expected[f][k]) << "face " << f << " corner " << k;
        }
    }
    EXPECT_THAT(at(position(m, 6)), NearFloats(V3{0, 0, 0}));
    EXPECT_THAT(at(position(m, 9)), NearFloats(V3{-1, 0, 0}));
}

TEST(MeshShading, SplittingNeverPassesSixteenBitIndices) {
    Model3dsObject o;
    o.name = "Full";
    o.vertices.resize(65535);
    for (size_t i = 0; i < o.vertices.size(); ++i) {
        o.vertices[i] = {float(i % 256), float(i / 256), float(i % 7)};
    }
    o.faces = {{0, 1, 2}, {0, 3, 4}, {0, 5, 6}};
    o.smoothing = {1, 2, 4};
    const Mesh3ds mesh = loadObject(o);
    const MeshObject& m = object(mesh, 0);
    // Room for one copy only: the third group stays on the original corner.
    ASSERT_EQ(vertexCount(m), 65536);
    EXPECT_EQ(triangle(m, 1)[0], 65535);
    EXPECT_EQ(triangle(m, 2)[0], 0);
}

TEST(MeshAnimation, SamplingBlendsNeighbouringFramesAndWraps) {
    Mesh3ds mesh;
    mesh.frameCount = 10;
    mesh.nodes.resize(1);
    for (int f = 0; f < 10; ++f) {
        mesh.nodes[0].positionPerFrame.push_back({float(f), 0, 0});
        mesh.nodes[0].rotationPerFrame.push_back({0, 0, 1, 0.1f * f});
    }
    struct Case {
        double t;
        float x;
    };
    const Case cases[] = {{0.5, 5.0f}, {0.95, 4.5f}, {1.0, 0.0f}, {2.25, 2.5f}, {-0.05, 4.5f}};
    for (const Case& c : cases) {
        EXPECT_FLOAT_EQ(objectTrackPosition(mesh, 0, c.t)[0], c.x) << "t = " << c.t;
    }
    EXPECT_FLOAT_EQ(objectTrackRotation(mesh, 0, 0.35)[3], 0.35f);
    EXPECT_EQ(objectTrackPosition(mesh, 1, 0.5), Float3{}); // no such object
}

} // namespace
