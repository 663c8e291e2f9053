// Rows of the island scene. drawShadowReceiver sets the three matrices, "CameraPos" and "LightPos"
// on the vertex program and "decal" (the projector's depth texture, in compare mode) and "light"
// on the fragment program of every pair; the scene sets "thescale" (three values) on the holes
// vertex programs, "intersection" on the first two holes fragment programs and "alpha2" on the
// water's.
#include "effect_table.h"

namespace effectrows {
namespace {

// clang-format off
const EffectRows rows("island", {
    {"vertex_projection_anisotropic_holes.cpp", kVertex, {{"ModelViewProj", kMat4}, {"ModelViewLightProj", kMat4}, {"ModelViewObject", kMat4}, {"CameraPos", kVec3}, {"LightPos", kVec3}, {"thescale", kVec3}}},
    {"fragment_projection_anisotropic_untextured.cpp", kFragment, {{"decal", kSampler2DShadow}, {"light", kSampler2D}, {"intersection", kFloat}}},
    {"fragment_projection_anisotropic_untextured2.cpp", kFragment, {{"decal", kSampler2DShadow}, {"light", kSampler2D}, {"intersection", kFloat}}},
    {"fragment_projection_anisotropic_untextured3.cpp", kFragment, {{"decal", kSampler2DShadow}, {"light", kSampler2D}}},
    {"vertex_all.cpp", kVertex, {{"ModelViewProj", kMat4}, {"ModelViewLightProj", kMat4}, {"ModelViewObject", kMat4}, {"CameraPos", kVec3}, {"LightPos", kVec3}}},
    {"fragment_projection_saw.cpp", kFragment, {{"decal", kSampler2DShadow}, {"light", kSampler2D}}},
    {"fragment_projection_water.cpp", kFragment, {{"decal", kSampler2DShadow}, {"light", kSampler2D}, {"alpha2", kFloat}}},
});
// clang-format on

} // namespace
} // namespace effectrows
