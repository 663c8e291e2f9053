// Rows of the moon scene. The house and the moon are receivers with the depth texture (compare
// mode) as their decal and an unloaded slot as their light; the water's receiver draw binds the
// captured picture and the ripple normal map, and the scene sets "intersection" and "alpha" on its
// fragment program. The sea effect is loaded and never drawn: it takes no parameters.
#include "effect_table.h"

namespace effectrows {
namespace {

// clang-format off
const EffectRows rows("moon", {
    {"vertex_projection_house.cpp", kVertex, {{"ModelViewProj", kMat4}, {"ModelViewLightProj", kMat4}, {"ModelViewObject", kMat4}, {"CameraPos", kVec3}, {"LightPos", kVec3}}},
    {"fragment_projection_house.cpp", kFragment, {{"decal", kSampler2DShadow}, {"light", kSampler2D}}},
    {"vertex_projection_moon.cpp", kVertex, {{"ModelViewProj", kMat4}, {"ModelViewLightProj", kMat4}, {"ModelViewObject", kMat4}, {"CameraPos", kVec3}, {"LightPos", kVec3}}},
    {"fragment_projection_moon.cpp", kFragment, {{"decal", kSampler2DShadow}, {"light", kSampler2D}}},
    {"vertex_projection_anisotropic_water3.cpp", kVertex, {{"ModelViewProj", kMat4}, {"ModelViewLightProj", kMat4}, {"ModelViewObject", kMat4}, {"CameraPos", kVec3}, {"LightPos", kVec3}}},
    {"fragment_water3.cpp", kFragment, {{"decal", kSampler2D}, {"light", kSampler2D}, {"intersection", kFloat}, {"alpha", kFloat}}},
    {"fragment_Sea.cpp", kFragment, {}},
});
// clang-format on

} // namespace
} // namespace effectrows
