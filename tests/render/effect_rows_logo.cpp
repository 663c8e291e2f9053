// Rows of the logo scene. prepareShadowEffect looks up the three matrices of the projection pair;
// the scene then draws nothing with it, so the remaining names are those drawShadowReceiver sets
// on any projection pair.
#include "effect_table.h"

namespace effectrows {
namespace {

// clang-format off
const EffectRows rows("logo", {
    {"vertex_projection_anisotropic.cpp", kVertex, {{"ModelViewProj", kMat4}, {"ModelViewLightProj", kMat4}, {"ModelViewObject", kMat4}, {"CameraPos", kVec3}, {"LightPos", kVec3}}},
    {"fragment_projection_anisotropic.cpp", kFragment, {{"decal", kSampler2D}, {"light", kSampler2D}}},
});
// clang-format on

} // namespace
} // namespace effectrows
