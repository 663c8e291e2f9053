// The projected-texture effect pair the logo scene loads: both stages compile and expose the
// matrices, positions and samplers the passes set.
#include "platform/gpu_programs.h"
#include "render/effects.h"

#include "support/scene_fixture.h"

#include <gtest/gtest.h>

#include <string>

namespace {

class ProjectionEffectTest : public scenetest::SceneTest {};

TEST_F(ProjectionEffectTest, PairCompilesWithEveryParameterThePassesSet) {
    constexpr int32_t kSlot = 700;
    const std::string dir = std::string(TV_SOURCE_DIR) + "/data/cgeffects/";
    loadEffectPair(ctx, (dir + "vertex_projection_anisotropic.cpp").c_str(),
                   (dir + "fragment_projection_anisotropic.cpp").c_str(), kSlot);
    ASSERT_NE(ctx.cgPrograms[kSlot], 0);
    ASSERT_NE(ctx.cgPrograms[kSlot + 1], 0);
    for (const char* name :
         {"ModelViewProj", "ModelViewObject", "ModelViewLightProj", "CameraPos", "LightPos"}) {
        EXPECT_NE(gpuGetNamedParameter(ctx.cgPrograms[kSlot], name), 0) << name;
    }
    for (const char* name : {"decal", "light"}) {
        EXPECT_GE(gpuTextureUnit(gpuGetNamedParameter(ctx.cgPrograms[kSlot + 1], name)), 0) << name;
    }
}

} // namespace
