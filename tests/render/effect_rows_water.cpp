// Rows of the water scene's garden half. Every pair is drawn through drawShadowReceiver, which
// sets the three matrices and the two positions on the vertex program and "decal" and "light" on
// the fragment program; the stand-in water and holder have no material, so "texture" and
// "texture2" are never set. "decal" is the compare-mode depth texture everywhere but on the water,
// whose decal is the frame copy and whose light is a normal map; the water's fragment program
// also gets "alpha2". The ground pair is loaded with fragment_ground.cpp first and then with
// fragment_texture.cpp in its place; the rising pieces draw through the second.
#include "effect_table.h"

namespace effectrows {
namespace {

// clang-format off
const EffectRows rows("water", {
    {"vertex_projection_anisotropic_water.cpp", kVertex, {{"ModelViewProj", kMat4}, {"ModelViewLightProj", kMat4}, {"ModelViewObject", kMat4}, {"CameraPos", kVec3}, {"LightPos", kVec3}}},
    {"fragment_water2.cpp", kFragment, {{"decal", kSampler2D}, {"light", kSampler2D}, {"alpha2", kFloat}}},
    {"vertex_projection_anisotropic_moving.cpp", kVertex, {{"ModelViewProj", kMat4}, {"ModelViewLightProj", kMat4}, {"ModelViewObject", kMat4}, {"CameraPos", kVec3}, {"LightPos", kVec3}}},
    {"vertex_projection_anisotropic_moving2.cpp", kVertex, {{"ModelViewProj", kMat4}, {"ModelViewLightProj", kMat4}, {"ModelViewObject", kMat4}, {"CameraPos", kVec3}, {"LightPos", kVec3}}},
    {"fragment_projection_anisotropic_light.cpp", kFragment, {{"decal", kSampler2DShadow}, {"light", kSampler2D}}},
    {"vertex_ground.cpp", kVertex, {{"ModelViewProj", kMat4}, {"ModelViewLightProj", kMat4}, {"ModelViewObject", kMat4}, {"CameraPos", kVec3}, {"LightPos", kVec3}}},
    {"fragment_ground.cpp", kFragment, {{"decal", kSampler2DShadow}, {"light", kSampler2D}}},
    {"fragment_texture.cpp", kFragment, {{"decal", kSampler2DShadow}, {"light", kSampler2D}}},
});
// clang-format on

} // namespace
} // namespace effectrows
