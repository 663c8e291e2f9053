// Rows of the twirl scene. Every projection pair gets the three matrices from prepareShadowEffect
// and CameraPos, LightPos, "decal" and "light" from drawShadowReceiver; the shells' and the box's
// fragment programs also get "alpha2" (setNamedParameter1, one value). The reflection pair is
// loaded but never drawn: its names are those any receiver draw would set.
#include "effect_table.h"

namespace effectrows {
namespace {

// clang-format off
const EffectRows rows("twirl", {
    {"vertex_projection_test1.cpp", kVertex, {{"ModelViewProj", kMat4}, {"ModelViewLightProj", kMat4}, {"ModelViewObject", kMat4}, {"CameraPos", kVec3}, {"LightPos", kVec3}}},
    {"fragment_projection_test1.cpp", kFragment, {{"decal", kSampler2D}, {"light", kSampler2D}, {"alpha2", kFloat}}},
    {"vertex_projection_reflection.cpp", kVertex, {{"ModelViewProj", kMat4}, {"ModelViewLightProj", kMat4}, {"ModelViewObject", kMat4}, {"CameraPos", kVec3}, {"LightPos", kVec3}}},
    {"fragment_projection_reflection.cpp", kFragment, {{"decal", kSampler2D}, {"light", kSampler2D}}},
    {"vertex_projection_simple.cpp", kVertex, {{"ModelViewProj", kMat4}, {"ModelViewLightProj", kMat4}, {"ModelViewObject", kMat4}, {"CameraPos", kVec3}, {"LightPos", kVec3}}},
    {"fragment_projection_fan.cpp", kFragment, {{"decal", kSampler2D}, {"light", kSampler2D}}},
    {"vertex_projection_anisotropic_box.cpp", kVertex, {{"ModelViewProj", kMat4}, {"ModelViewLightProj", kMat4}, {"ModelViewObject", kMat4}, {"CameraPos", kVec3}, {"LightPos", kVec3}}},
    {"fragment_projection_box.cpp", kFragment, {{"decal", kSampler2D}, {"light", kSampler2D}, {"alpha2", kFloat}}},
});
// clang-format on

} // namespace
} // namespace effectrows
