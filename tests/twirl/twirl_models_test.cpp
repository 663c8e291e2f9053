// The twirl scene's stand-in models as the program reads them from the pack: the shell is a thin
// two-sided surface around the origin whose two sides dissolve together, and the box builds up
// in a climbing spiral.
#include "assets/model3ds.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>

namespace {

struct Corner {
    float x, y, z;
};

Corner corner(const MeshObject& o, size_t face, int k) {
    const size_t v = o.triangles[3 * face + static_cast<size_t>(k)];
    return {o.positions[3 * v], o.positions[3 * v + 1], o.positions[3 * v + 2]};
}

bool samePlace(const Corner& a, const Corner& b) {
    return a.x == b.x && a.y == b.y && a.z == b.z;
}

bool loadPackModel(const std::string& name, Mesh3ds& mesh) {
    const std::string path = std::string(TV_RUN_DIR) + "/meshes/" + name;
    return std::filesystem::exists(path) && mesh.loadFile(path.c_str());
}

TEST(TwirlModels, ShellIsTwoSidedAroundTheOriginWithItsSidesTogetherInFaceOrder) {
    Mesh3ds mesh;
    if (!loadPackModel("twirl-empty.3ds", mesh)) {
        GTEST_SKIP() << "no stand-in pack in " TV_RUN_DIR;
    }
    ASSERT_EQ(mesh.objects.size(), 1u);
    const MeshObject& o = mesh.objects[0];
    const size_t faces = o.triangles.size() / 3;
    ASSERT_GT(faces, 1000u);
    ASSERT_EQ(faces % 2, 0u);
    ASSERT_EQ(o.texCoords.size(), o.positions.size() / 3 * 2);
    // Face 2k + 1 is face 2k seen from the other side: the same corners, the winding reversed.
    for (size_t f = 0; f < faces; f += 2) {
        ASSERT_TRUE(samePlace(corner(o, f, 0), corner(o, f + 1, 0))) << f;
        ASSERT_TRUE(samePlace(corner(o, f, 1), corner(o, f + 1, 2))) << f;
        ASSERT_TRUE(samePlace(corner(o, f, 2), corner(o, f + 1, 1))) << f;
    }
    float nearest = 1e9f;
    float farthest = 0.0f;
    for (size_t v = 0; v < o.positions.size(); v += 3) {
        const float r =
            std::sqrt(o.positions[v] * o.positions[v] + o.positions[v + 1] * o.positions[v + 1] +
                      o.positions[v + 2] * o.positions[v + 2]);
        nearest = std::fmin(nearest, r);
        farthest = std::fmax(farthest, r);
    }
    // Small enough that the scene's largest copy (1.9 times) stays inside the camera's orbit from
    // about 2.5 s on: the opening shows the shells from outside.
    EXPECT_GT(nearest, 1.5f);
    EXPECT_LT(farthest, 3.5f);
}

TEST(TwirlModels, BoxBuildsUpInASpiralClimbingRoundItsVerticalAxis) {
    Mesh3ds mesh;
    if (!loadPackModel("curlybox.3ds", mesh)) {
        GTEST_SKIP() << "no stand-in pack in " TV_RUN_DIR;
    }
    ASSERT_EQ(mesh.objects.size(), 1u);
    const MeshObject& o = mesh.objects[0];
    const size_t faces = o.triangles.size() / 3;
    ASSERT_EQ(faces, 6u * 8u * 8u * 2u);
    // The first tenth of the faces lies in the lower part of the box, the last tenth in the
    // upper part: what the first second of the build-up shows is its bottom.
    auto height = [&](size_t f) {
        return (corner(o, f, 0).y + corner(o, f, 1).y + corner(o, f, 2).y) / 3.0f;
    };
    for (size_t f = 0; f < faces / 10; ++f) {
        EXPECT_LT(height(f), 0.0f) << f;
        EXPECT_GT(height(faces - 1 - f), 0.0f) << faces - 1 - f;
    }
}

} // namespace
