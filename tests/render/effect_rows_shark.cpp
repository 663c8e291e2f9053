// Rows of the shark scene's first half. Every projector pair is drawn through drawShadowReceiver
// (the three matrices, "CameraPos" and "LightPos" on the vertex program, "decal" and "light" on
// the fragment program); the scene's meshes have no materials, so "texture" and "texture2" are
// never set. The curl (702) and the tumbling boxes (708) get the projector's depth texture as
// "decal". The aquarium's fragment program 713 gets three floats, the aquarium shark's vertex
// program 716 "alpha" as three values. The 718 pair is loaded only, which looks up its matrices.
#include "effect_table.h"

namespace effectrows {
namespace {

// clang-format off
const EffectRows rows("shark", {
    {"vertex_projection_curly.cpp", kVertex, {{"ModelViewProj", kMat4}, {"ModelViewLightProj", kMat4}, {"ModelViewObject", kMat4}, {"CameraPos", kVec3}, {"LightPos", kVec3}}},
    {"fragment_projection_curly.cpp", kFragment, {{"decal", kSampler2DShadow}, {"light", kSampler2D}}},
    {"vertex_projection_middle.cpp", kVertex, {{"ModelViewProj", kMat4}, {"ModelViewLightProj", kMat4}, {"ModelViewObject", kMat4}, {"CameraPos", kVec3}, {"LightPos", kVec3}}},
    {"fragment_projection_middle.cpp", kFragment, {{"decal", kSampler2DShadow}, {"light", kSampler2D}}},
    {"vertex_projection_middle2.cpp", kVertex, {{"ModelViewProj", kMat4}, {"ModelViewLightProj", kMat4}, {"ModelViewObject", kMat4}, {"CameraPos", kVec3}, {"LightPos", kVec3}}},
    {"fragment_projection_middle2.cpp", kFragment, {{"decal", kSampler2D}, {"light", kSampler2D}}},
    {"fragment_projection_box2.cpp", kFragment, {{"decal", kSampler2D}, {"light", kSampler2D}, {"intersection", kFloat}, {"intersection2", kFloat}, {"time", kFloat}}},
    {"fragment_projection_box3.cpp", kFragment, {{"decal", kSampler2D}, {"light", kSampler2D}}},
    {"vertex_projection_middle2_shark.cpp", kVertex, {{"ModelViewProj", kMat4}, {"ModelViewLightProj", kMat4}, {"ModelViewObject", kMat4}, {"CameraPos", kVec3}, {"LightPos", kVec3}, {"alpha", kVec3}}},
    {"fragment_projection_middle2_shark.cpp", kFragment, {{"decal", kSampler2D}, {"light", kSampler2D}}},
    {"vertex_projection_all_cube2.cpp", kVertex, {{"ModelViewProj", kMat4}, {"ModelViewLightProj", kMat4}, {"ModelViewObject", kMat4}}},
    {"fragment_projection_all_cube3.cpp", kFragment, {}},
});
// clang-format on

} // namespace
} // namespace effectrows
