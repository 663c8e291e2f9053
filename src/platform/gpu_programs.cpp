#include "platform/gpu_programs.h"

#include <epoxy/gl.h>

#include <SDL.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

struct ProgramRecord {
    GLuint glProgram = 0;
    GpuProfile profile = kGpuProfileUnknown;
    GpuContext context = 0;
    std::map<std::string, GpuParameter> parameters; // lookups are cached: scenes repeat them
    std::map<std::string, std::pair<int, GLenum>> samplers; // name -> texture unit, target
};

struct ParameterRecord {
    GpuProgram program = 0;
    GLint location = -1;
    int textureUnit = -1;
    GLenum textureTarget = 0;
    unsigned texture = 0;
};

// What one GL context has bound and enabled: pipelines and bindings are not shared between
// contexts, programs are.
struct PipelineState {
    SDL_GLContext glContext = nullptr;
    GLuint pipeline = 0;
    GpuProgram boundVertex = 0;
    GpuProgram boundFragment = 0;
    bool vertexEnabled = false;
    bool fragmentEnabled = false;
};

GpuContext lastContext = 0;
std::vector<ProgramRecord> programs(1);     // entry 0 is the null program
std::vector<ParameterRecord> parameters(1); // entry 0 is the null parameter
std::vector<PipelineState> pipelines;

ProgramRecord* findProgram(GpuProgram program) {
    if (program <= 0 || program >= static_cast<GpuProgram>(programs.size())) {
        return nullptr;
    }
    return &programs[program];
}

ParameterRecord* findParameter(GpuParameter parameter) {
    if (parameter <= 0 || parameter >= static_cast<GpuParameter>(parameters.size())) {
        return nullptr;
    }
    return &parameters[parameter];
}

PipelineState* currentPipeline() {
    SDL_GLContext current = SDL_GL_GetCurrentContext();
    if (current == nullptr) {
        return nullptr;
    }
    for (PipelineState& state : pipelines) {
        if (state.glContext == current) {
            return &state;
        }
    }
    PipelineState state;
    state.glContext = current;
    glGenProgramPipelines(1, &state.pipeline);
    pipelines.push_back(state);
    return &pipelines.back();
}

GLuint stageProgram(bool enabled, GpuProgram bound) {
    const ProgramRecord* record = enabled ? findProgram(bound) : nullptr;
    return record != nullptr ? record->glProgram : 0;
}

// Puts the enabled profiles' programs into the pipeline; with no stage in use the pipeline is
// unbound so that drawing is entirely fixed function.
void applyPipeline(PipelineState& state) {
    const GLuint vertex = stageProgram(state.vertexEnabled, state.boundVertex);
    const GLuint fragment = stageProgram(state.fragmentEnabled, state.boundFragment);
    glBindProgramPipeline(0);
    glUseProgramStages(state.pipeline, GL_VERTEX_SHADER_BIT, vertex);
    glUseProgramStages(state.pipeline, GL_FRAGMENT_SHADER_BIT, fragment);
    if (vertex != 0 || fragment != 0) {
        glBindProgramPipeline(state.pipeline);
    }
}

bool readFile(const char* path, std::string& text) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return false;
    }
    std::ostringstream buffer;
    buffer << in.rdbuf();
    text = buffer.str();
    return true;
}

std::string programLog(GLuint program) {
    GLint length = 0;
    glGetProgramiv(program, GL_INFO_LOG_LENGTH, &length);
    std::string log(length > 0 ? static_cast<size_t>(length) : 0, '\0');
    if (length > 0) {
        glGetProgramInfoLog(program, length, nullptr, &log[0]);
        log.resize(log.find('\0') == std::string::npos ? log.size() : log.find('\0'));
    }
    return log;
}

GLenum samplerTarget(GLenum type) {
    switch (type) {
    case GL_SAMPLER_1D:
    case GL_SAMPLER_1D_SHADOW:
        return GL_TEXTURE_1D;
    case GL_SAMPLER_2D:
    case GL_SAMPLER_2D_SHADOW:
        return GL_TEXTURE_2D;
    case GL_SAMPLER_3D:
        return GL_TEXTURE_3D;
    case GL_SAMPLER_CUBE:
        return GL_TEXTURE_CUBE_MAP;
    case GL_SAMPLER_2D_RECT:
    case GL_SAMPLER_2D_RECT_SHADOW:
        return GL_TEXTURE_RECTANGLE;
    default:
        return 0;
    }
}

// Gives every sampler of the program its own texture unit, in the order GL lists them.
void assignSamplerUnits(ProgramRecord& record) {
    GLint count = 0;
    glGetProgramiv(record.glProgram, GL_ACTIVE_UNIFORMS, &count);
    int nextUnit = 0;
    for (GLint i = 0; i < count; ++i) {
        char name[256];
        GLint size = 0;
        GLenum type = 0;
        glGetActiveUniform(record.glProgram, static_cast<GLuint>(i), sizeof name, nullptr, &size,
                           &type, name);
        if (samplerTarget(type) == 0) {
            continue;
        }
        const GLint location = glGetUniformLocation(record.glProgram, name);
        glProgramUniform1i(record.glProgram, location, nextUnit);
        record.samplers[name] = {nextUnit++, samplerTarget(type)};
    }
}

void readMatrix(GpuStateMatrix matrix, GLfloat out[16]) {
    switch (matrix) {
    case GpuStateMatrix::ModelView:
        glGetFloatv(GL_MODELVIEW_MATRIX, out);
        return;
    case GpuStateMatrix::Projection:
        glGetFloatv(GL_PROJECTION_MATRIX, out);
        return;
    case GpuStateMatrix::Texture:
        glGetFloatv(GL_TEXTURE_MATRIX, out);
        return;
    case GpuStateMatrix::ModelViewProjection: {
        GLfloat modelView[16];
        GLfloat projection[16];
        glGetFloatv(GL_MODELVIEW_MATRIX, modelView);
        glGetFloatv(GL_PROJECTION_MATRIX, projection);
        // Column-major product projection * modelview.
        for (int column = 0; column < 4; ++column) {
            for (int row = 0; row < 4; ++row) {
                GLfloat sum = 0.0f;
                for (int k = 0; k < 4; ++k) {
                    sum += projection[k * 4 + row] * modelView[column * 4 + k];
                }
                out[column * 4 + row] = sum;
            }
        }
        return;
    }
    }
}

} // namespace

void gpuSetOptimalOptions(GpuProfile) {}

GpuContext gpuCreateContext() {
    return ++lastContext;
}

GpuProgram gpuCreateProgramFromFile(GpuContext context, const char* path, GpuProfile profile,
                                    const char* entry) {
    if (profile != kGpuProfileVertex && profile != kGpuProfileFragment) {
        std::fprintf(stderr, "GPU program %s: unknown profile %d\n", path, profile);
        return 0;
    }
    if (entry != nullptr && std::string(entry) != "main") {
        std::fprintf(stderr, "GPU program %s: entry '%s' is not supported (only main)\n", path,
                     entry);
        return 0;
    }
    std::string source;
    if (!readFile(path, source)) {
        std::fprintf(stderr, "GPU program %s: cannot open the file\n", path);
        return 0;
    }
    if (SDL_GL_GetCurrentContext() == nullptr) {
        std::fprintf(stderr, "GPU program %s: no GL context is current\n", path);
        return 0;
    }
    const GLenum stage = profile == kGpuProfileVertex ? GL_VERTEX_SHADER : GL_FRAGMENT_SHADER;
    const char* text = source.c_str();
    const GLuint glProgram = glCreateShaderProgramv(stage, 1, &text);
    GLint linked = GL_FALSE;
    if (glProgram != 0) {
        glGetProgramiv(glProgram, GL_LINK_STATUS, &linked);
    }
    if (linked != GL_TRUE) {
        std::fprintf(stderr, "GPU program %s: compile failed\n%s\n", path,
                     glProgram != 0 ? programLog(glProgram).c_str() : "");
        if (glProgram != 0) {
            glDeleteProgram(glProgram);
        }
        return 0;
    }
    ProgramRecord record;
    record.glProgram = glProgram;
    record.profile = profile;
    record.context = context;
    assignSamplerUnits(record);
    programs.push_back(record);
    return static_cast<GpuProgram>(programs.size() - 1);
}

// Programs are compiled and linked as they are created.
bool gpuIsProgramCompiled(GpuProgram program) {
    return findProgram(program) != nullptr;
}
void gpuCompileProgram(GpuProgram) {}
void gpuLoadProgram(GpuProgram) {}

GpuProfile gpuProgramProfile(GpuProgram program) {
    const ProgramRecord* record = findProgram(program);
    return record != nullptr ? record->profile : kGpuProfileUnknown;
}

GpuContext gpuProgramContext(GpuProgram program) {
    const ProgramRecord* record = findProgram(program);
    return record != nullptr ? record->context : 0;
}

GpuParameter gpuGetNamedParameter(GpuProgram program, const char* name) {
    ProgramRecord* record = findProgram(program);
    if (record == nullptr || name == nullptr) {
        return 0;
    }
    auto cached = record->parameters.find(name);
    if (cached != record->parameters.end()) {
        return cached->second;
    }
    const GLint location = glGetUniformLocation(record->glProgram, name);
    if (location < 0) {
        return 0;
    }
    ParameterRecord parameter;
    parameter.program = program;
    parameter.location = location;
    auto sampler = record->samplers.find(name);
    if (sampler != record->samplers.end()) {
        parameter.textureUnit = sampler->second.first;
        parameter.textureTarget = sampler->second.second;
    }
    parameters.push_back(parameter);
    const GpuParameter handle = static_cast<GpuParameter>(parameters.size() - 1);
    record->parameters[name] = handle;
    return handle;
}

void gpuSetParameter1f(GpuParameter parameter, float x) {
    if (const ParameterRecord* record = findParameter(parameter)) {
        glProgramUniform1f(programs[record->program].glProgram, record->location, x);
    }
}

void gpuSetParameter3f(GpuParameter parameter, float x, float y, float z) {
    if (const ParameterRecord* record = findParameter(parameter)) {
        glProgramUniform3f(programs[record->program].glProgram, record->location, x, y, z);
    }
}

void gpuSetStateMatrixParameter(GpuParameter parameter, GpuStateMatrix matrix) {
    const ParameterRecord* record = findParameter(parameter);
    if (record == nullptr) {
        return;
    }
    GLfloat value[16];
    readMatrix(matrix, value);
    glProgramUniformMatrix4fv(programs[record->program].glProgram, record->location, 1, GL_FALSE,
                              value);
}

void gpuSetTextureParameter(GpuParameter parameter, unsigned texture) {
    if (ParameterRecord* record = findParameter(parameter)) {
        record->texture = texture;
    }
}

void gpuEnableTextureParameter(GpuParameter parameter) {
    const ParameterRecord* record = findParameter(parameter);
    if (record == nullptr || record->textureUnit < 0 || record->textureTarget == 0) {
        return;
    }
    GLint previousUnit = GL_TEXTURE0;
    glGetIntegerv(GL_ACTIVE_TEXTURE, &previousUnit);
    glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(record->textureUnit));
    glBindTexture(record->textureTarget, record->texture);
    glActiveTexture(static_cast<GLenum>(previousUnit));
}

int gpuTextureUnit(GpuParameter parameter) {
    const ParameterRecord* record = findParameter(parameter);
    return record != nullptr ? record->textureUnit : -1;
}

void gpuBindProgram(GpuProgram program) {
    const ProgramRecord* record = findProgram(program);
    PipelineState* state = currentPipeline();
    if (record == nullptr || state == nullptr) {
        return;
    }
    if (record->profile == kGpuProfileVertex) {
        state->boundVertex = program;
    } else {
        state->boundFragment = program;
    }
    applyPipeline(*state);
}

void gpuUnbindProgram(GpuProfile profile) {
    PipelineState* state = currentPipeline();
    if (state == nullptr) {
        return;
    }
    if (profile == kGpuProfileVertex) {
        state->boundVertex = 0;
    } else if (profile == kGpuProfileFragment) {
        state->boundFragment = 0;
    }
    applyPipeline(*state);
}

void gpuEnableProfile(GpuProfile profile) {
    PipelineState* state = currentPipeline();
    if (state == nullptr) {
        return;
    }
    if (profile == kGpuProfileVertex) {
        state->vertexEnabled = true;
    } else if (profile == kGpuProfileFragment) {
        state->fragmentEnabled = true;
    }
    applyPipeline(*state);
}

void gpuDisableProfile(GpuProfile profile) {
    PipelineState* state = currentPipeline();
    if (state == nullptr) {
        return;
    }
    if (profile == kGpuProfileVertex) {
        state->vertexEnabled = false;
    } else if (profile == kGpuProfileFragment) {
        state->fragmentEnabled = false;
    }
    applyPipeline(*state);
}

void gpuForgetGlContext(void* glContext) {
    for (size_t i = 0; i < pipelines.size(); ++i) {
        if (pipelines[i].glContext == glContext) {
            pipelines.erase(pipelines.begin() + static_cast<long>(i));
            return;
        }
    }
}

bool gpuIsProfileEnabled(GpuProfile profile) {
    const PipelineState* state = currentPipeline();
    if (state == nullptr) {
        return false;
    }
    return profile == kGpuProfileVertex ? state->vertexEnabled : state->fragmentEnabled;
}
