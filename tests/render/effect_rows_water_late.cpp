// Rows of the water scene's second half: the pieces, fish and bee of the garden and the music
// box's wood, metal and glass. Every pair is drawn through drawShadowReceiver, which sets the
// three matrices, the camera and light positions, "decal" and "light"; the stand-in models carry
// no materials, so "texture" and "texture2" are never set. The pieces, the fish and the holders
// get the water effect's depth texture as "decal".
#include "effect_table.h"

namespace effectrows {
namespace {

// clang-format off
const EffectRows rows("water late", {
    {"vertex_projection_anisotropic_moving2.cpp", kVertex, {{"ModelViewProj", kMat4}, {"ModelViewLightProj", kMat4}, {"ModelViewObject", kMat4}, {"CameraPos", kVec3}, {"LightPos", kVec3}}},
    {"fragment_projection_anisotropic_light.cpp", kFragment, {{"decal", kSampler2DShadow}, {"light", kSampler2D}}},
    {"vertex_ground.cpp", kVertex, {{"ModelViewProj", kMat4}, {"ModelViewLightProj", kMat4}, {"ModelViewObject", kMat4}, {"CameraPos", kVec3}, {"LightPos", kVec3}}},
    {"fragment_texture.cpp", kFragment, {{"decal", kSampler2DShadow}, {"light", kSampler2D}}},
    {"vertex_fish.cpp", kVertex, {{"ModelViewProj", kMat4}, {"ModelViewLightProj", kMat4}, {"ModelViewObject", kMat4}, {"CameraPos", kVec3}, {"LightPos", kVec3}, {"alpha", kVec3}}},
    {"fragment_fish.cpp", kFragment, {{"decal", kSampler2DShadow}, {"light", kSampler2D}}},
    {"vertex_bee.cpp", kVertex, {{"ModelViewProj", kMat4}, {"ModelViewLightProj", kMat4}, {"ModelViewObject", kMat4}, {"CameraPos", kVec3}, {"LightPos", kVec3}, {"alpha", kVec3}}},
    {"fragment_bee.cpp", kFragment, {{"decal", kSampler2D}, {"light", kSampler2D}}},
    {"vertex_box.cpp", kVertex, {{"ModelViewProj", kMat4}, {"ModelViewLightProj", kMat4}, {"ModelViewObject", kMat4}, {"CameraPos", kVec3}, {"LightPos", kVec3}}},
    {"fragment_box.cpp", kFragment, {{"decal", kSampler2D}, {"light", kSampler2D}, {"alpha2", kFloat}}},
    {"fragment_box2.cpp", kFragment, {{"decal", kSampler2D}, {"light", kSampler2D}}},
    {"vertex_metal.cpp", kVertex, {{"ModelViewProj", kMat4}, {"ModelViewLightProj", kMat4}, {"ModelViewObject", kMat4}, {"CameraPos", kVec3}, {"LightPos", kVec3}}},
    {"fragment_metal.cpp", kFragment, {{"decal", kSampler2D}, {"light", kSampler2D}}},
    {"vertex_glass.cpp", kVertex, {{"ModelViewProj", kMat4}, {"ModelViewLightProj", kMat4}, {"ModelViewObject", kMat4}, {"CameraPos", kVec3}, {"LightPos", kVec3}}},
    {"fragment_glass.cpp", kFragment, {{"decal", kSampler2D}, {"light", kSampler2D}, {"alpha2", kFloat}}},
});
// clang-format on

} // namespace
} // namespace effectrows
