// The effect table: for every file under data/cgeffects, the role it is compiled in and the
// uniforms that the scenes set on it, each with the type the scene sets it as. The table test
// (effect_table_test.cpp) compiles every file in its role and checks the declarations against it.
//
// How to add rows: each scene keeps its rows in its own file, tests/render/effect_rows_<scene>.cpp
// (the build picks up a new file on its own; copy effect_rows_logo.cpp), one row per line between
// the clang-format markers:
//
//     {"vertex_projection_moon.cpp", kVertex, {{"ModelViewProj", kMat4}, {"LightPos", kVec3}}},
//     {"fragment_projection_moon.cpp", kFragment, {{"decal", kSampler2DShadow}}},
//
// List every name the scene's code and the shared passes set on that program, typed as set:
//   kFloat           setNamedParameter1 (one value)
//   kVec3            setParameter3 (three values), also "CameraPos"/"LightPos" of the passes
//   kMat4            state matrices: "ModelViewProj", "ModelViewLightProj", "ModelViewObject"
//   kSampler2D       a colour texture ("decal", "light", "texture", "texture2", "oned", ...)
//   kSampler2DShadow a depth texture in compare mode (the one prepareShadowEffect makes)
//   kSamplerCube     a cube map ("cube")
// The same file may have rows in several scenes' files; every uniform a file declares must be set
// by at least one of its rows.
#pragma once

#include "platform/gpu_programs.h"

#include <string>
#include <utility>
#include <vector>

namespace effectrows {

struct EffectUniform {
    const char* name;
    GpuUniformType type;
};

struct EffectRow {
    const char* file; // under data/cgeffects
    GpuProfile role;
    std::vector<EffectUniform> uniforms;
};

struct SceneRow {
    std::string scene;
    EffectRow row;
};

// Every row of every scene file, in no particular order.
inline std::vector<SceneRow>& effectTable() {
    static std::vector<SceneRow> table;
    return table;
}

// A scene's rows, added to the table when the test program starts.
struct EffectRows {
    EffectRows(const char* scene, std::vector<EffectRow> rows) {
        for (EffectRow& row : rows) {
            effectTable().push_back(SceneRow{scene, std::move(row)});
        }
    }
};

constexpr GpuProfile kVertex = kGpuProfileVertex;
constexpr GpuProfile kFragment = kGpuProfileFragment;

constexpr GpuUniformType kFloat = GpuUniformType::Float;
constexpr GpuUniformType kVec3 = GpuUniformType::Vec3;
constexpr GpuUniformType kMat4 = GpuUniformType::Mat4;
constexpr GpuUniformType kSampler1D = GpuUniformType::Sampler1D;
constexpr GpuUniformType kSampler2D = GpuUniformType::Sampler2D;
constexpr GpuUniformType kSampler2DShadow = GpuUniformType::Sampler2DShadow;
constexpr GpuUniformType kSamplerCube = GpuUniformType::SamplerCube;

} // namespace effectrows
