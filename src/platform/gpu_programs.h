// A small GPU-program runtime with the model the effect layer is written against: contexts,
// a vertex and a fragment profile, programs compiled from source files, parameters found by name,
// state-matrix and texture parameters, and per-profile bind/enable switches.
//
// Programs are separable GLSL programs; each GL context has one program pipeline. An enabled
// profile puts the program bound for it into its pipeline stage, a disabled one leaves that stage
// to fixed function. Handles are small integers and 0 is the null handle: every call on a null
// handle does nothing, so a missing or broken source never stops the caller.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

using GpuContext = int32_t;
using GpuProgram = int32_t;
using GpuParameter = int32_t;

enum GpuProfile : int32_t {
    kGpuProfileUnknown = 0,
    kGpuProfileVertex = 6150,   // ARB vertex program profile code
    kGpuProfileFragment = 7000, // ARB fragment program profile code
};

enum class GpuStateMatrix {
    ModelViewProjection, // projection * modelview
    ModelView,
    Projection,
    Texture, // the active texture unit's texture matrix
};

// Start-up options for a profile. The GLSL compiler needs none; kept for the start-up order.
void gpuSetOptimalOptions(GpuProfile profile);

GpuContext gpuCreateContext();

// Reads and compiles the file for the profile. On a missing file or a failed compile the reason
// (with the compiler's log) goes to stderr and the result is 0. A null entry name means "main";
// GLSL has no other entry, so any other name is reported and refused.
GpuProgram gpuCreateProgramFromFile(GpuContext context, const char* path, GpuProfile profile,
                                    const char* entry);
bool gpuIsProgramCompiled(GpuProgram program);
void gpuCompileProgram(GpuProgram program);
void gpuLoadProgram(GpuProgram program);
GpuProfile gpuProgramProfile(GpuProgram program);
GpuContext gpuProgramContext(GpuProgram program);

// The GLSL type of a uniform as the program declares it.
enum class GpuUniformType {
    None, // not declared
    Float,
    Vec2,
    Vec3,
    Vec4,
    Mat2,
    Mat3,
    Mat4,
    Sampler1D,
    Sampler2D,
    Sampler3D,
    SamplerCube,
    Sampler1DShadow,
    Sampler2DShadow,
    Sampler2DRect,
    Sampler2DRectShadow,
    Other, // int, bool, struct, ...: not checked
};
const char* gpuUniformTypeName(GpuUniformType type); // the GLSL spelling, e.g. "sampler2DShadow"

struct GpuUniform {
    std::string name;
    GpuUniformType type = GpuUniformType::None;
    bool active = false; // the compiler kept it; an unused uniform is declared but inactive
};

// Every uniform the source declares, plus any the compiler reports that the source text does not
// show (built-in gl_ state excepted). The type of an active uniform is the compiler's, the type of
// an inactive one is read from the declaration.
std::vector<GpuUniform> gpuDeclaredUniforms(GpuProgram program);
GpuUniformType gpuDeclaredUniformType(GpuProgram program, const char* name);

// A handle for every uniform the program declares, also for one the compiler dropped as unused
// (setting that one does nothing); 0 when the program does not declare the name.
GpuParameter gpuGetNamedParameter(GpuProgram program, const char* name);
void gpuSetParameter1f(GpuParameter parameter, float x);
void gpuSetParameter3f(GpuParameter parameter, float x, float y, float z);
// Copies the GL matrix as it stands now; later changes of the matrix stacks do not reach it.
void gpuSetStateMatrixParameter(GpuParameter parameter, GpuStateMatrix matrix);
// A sampler parameter: remembers the texture, and binds it on the sampler's own texture unit
// when enabled.
void gpuSetTextureParameter(GpuParameter parameter, unsigned texture);
void gpuEnableTextureParameter(GpuParameter parameter);
int gpuTextureUnit(GpuParameter parameter); // -1 when not a sampler

// Developer checks, off by default. While on, a lookup of a name the program does not declare, a
// set whose kind differs from the uniform's declared type (one float on a vec3, three floats on a
// float, a matrix on a non-mat4, a texture on a non-sampler) and a depth texture in compare mode on
// a sampler that is not a shadow sampler (or the reverse) each print one line on stderr with the
// program's file, once per file, name and kind of problem. The set itself goes ahead as without
// checks: nothing is refused and no frame changes. Switching on forgets earlier reports.
void gpuSetParameterChecks(bool on);
bool gpuParameterChecks();

// Per GL context: the program bound for each profile and whether the profile is enabled.
void gpuBindProgram(GpuProgram program);
// Leaves the profile's stage without a program (fixed function even while enabled).
void gpuUnbindProgram(GpuProfile profile);
void gpuEnableProfile(GpuProfile profile);
void gpuDisableProfile(GpuProfile profile);
bool gpuIsProfileEnabled(GpuProfile profile);
// Drops the bindings kept for a GL context that is about to be destroyed (its pipeline goes with
// it), so a later context created at the same address starts clean.
void gpuForgetGlContext(void* glContext);
