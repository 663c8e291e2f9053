// Rows of the shark scene's finale. Every effect here is drawn with drawShadowReceiver, which
// sets the three matrices and the eye and light positions on the vertex program and "decal" and
// "light" on the fragment program (the finale's meshes name no material textures). The surround
// sets "alpha2" on the fragment program of 724 and the sharks "alpha", three values, on the
// vertex program of 728.
#include "effect_table.h"

namespace effectrows {
namespace {

// clang-format off
const EffectRows rows("shark finale", {
    {"vertex_projection_apes.cpp", kVertex, {{"ModelViewProj", kMat4}, {"ModelViewLightProj", kMat4}, {"ModelViewObject", kMat4}, {"CameraPos", kVec3}, {"LightPos", kVec3}}},
    {"fragment_apes.cpp", kFragment, {{"decal", kSampler2D}, {"light", kSampler2D}}},
    {"vertex_projection_face.cpp", kVertex, {{"ModelViewProj", kMat4}, {"ModelViewLightProj", kMat4}, {"ModelViewObject", kMat4}, {"CameraPos", kVec3}, {"LightPos", kVec3}}},
    {"fragment_face.cpp", kFragment, {{"decal", kSampler2D}, {"light", kSampler2D}}},
    {"fragment_face2.cpp", kFragment, {{"decal", kSampler2D}, {"light", kSampler2D}, {"alpha2", kFloat}}},
    {"fragment_face3.cpp", kFragment, {{"decal", kSampler2D}, {"light", kSampler2D}}},
    {"vertex_projection_middle2_shark2.cpp", kVertex, {{"ModelViewProj", kMat4}, {"ModelViewLightProj", kMat4}, {"ModelViewObject", kMat4}, {"CameraPos", kVec3}, {"LightPos", kVec3}, {"alpha", kVec3}}},
    {"fragment_projection_middle2_shark2.cpp", kFragment, {{"decal", kSampler2D}, {"light", kSampler2D}}},
});
// clang-format on

} // namespace
} // namespace effectrows
