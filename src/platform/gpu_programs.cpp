/*
 * Compiles GLSL files into separable single-stage GL programs and hands out small integer handles
 * for programs and named parameters; each handle indexes a global table whose entry 0 is the null
 * handle. At creation the source text is scanned for uniform declarations and merged with the
 * uniforms GL reports as active, and every sampler gets its own texture unit. Parameter lookups
 * are cached per program, and setters write through glProgramUniform, so no program has to be
 * bound; a texture is bound only when its parameter is enabled. Bound programs and enabled
 * profiles are kept per current GL context in a pipeline object that is re-applied after each
 * change, and an optional check mode prints each type or texture mismatch once per file, name and
 * kind.
 */
#include "platform/gpu_programs.h"

#include <epoxy/gl.h>

#include <SDL.h>

#include <cctype>
#include <cstdio>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace {

// `active` is true only for uniforms GL listed after linking; a uniform known only from the source
// text keeps false.
struct UniformRecord {
    GpuUniformType type = GpuUniformType::None;
    bool active = false;
};

struct ProgramRecord {
    GLuint glProgram = 0;
    GpuProfile profile = kGpuProfileUnknown;
    // The handle passed at creation, returned by gpuProgramContext; it plays no part in choosing a
    // GL context.
    GpuContext context = 0;
    std::string path;
    std::map<std::string, UniformRecord> uniforms;          // declared in the source or active
    // A cached 0 marks a name that was not found, so a repeated miss does not query GL again.
    std::map<std::string, GpuParameter> parameters;         // lookups, found or not, are cached
    std::map<std::string, std::pair<int, GLenum>> samplers; // name -> texture unit, target
};

// `textureUnit` stays -1 for names that are not active samplers, which makes
// gpuEnableTextureParameter a no-op for them.
struct ParameterRecord {
    GpuProgram program = 0;
    std::string name;
    GpuUniformType type = GpuUniformType::Other;
    GLint location = -1; // -1: declared but dropped by the compiler
    int textureUnit = -1;
    GLenum textureTarget = 0;
    // Set by gpuSetTextureParameter and bound only by gpuEnableTextureParameter; 0 means none and
    // skips the depth-compare check.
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

// Counter behind gpuCreateContext; the first handle is 1, so 0 is never handed out.
GpuContext lastContext = 0;
// Handles are indices, and the shown code never removes a record, so a handle stays valid;
// push_back can move the records, so a pointer from findProgram must not be held across a
// creation.
std::vector<ProgramRecord> programs(1);     // entry 0 is the null program
std::vector<ParameterRecord> parameters(1); // entry 0 is the null parameter
// One entry per GL context that has made a binding call; currentPipeline appends and
// gpuForgetGlContext erases, and either can move the other entries.
std::vector<PipelineState> pipelines;

bool parameterChecks = false;
std::set<std::tuple<std::string, std::string, std::string>> reportedProblems; // file, name, kind
// Cleared, together with reportedProblems, when checks are switched on again.
std::set<std::pair<GpuParameter, unsigned>> checkedTextures; // (sampler, texture) seen enabled

// Handle 0, negative handles and handles past the end all give null.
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

// With no current context this returns null, so every binding and profile call silently does
// nothing. The first call under a new context creates that context's pipeline object, since
// pipelines are not shared.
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

// A disabled stage and an unknown handle both give 0, which clears that stage.
GLuint stageProgram(bool enabled, GpuProgram bound) {
    const ProgramRecord* record = enabled ? findProgram(bound) : nullptr;
    return record != nullptr ? record->glProgram : 0;
}

// Puts the enabled profiles' programs into the pipeline; with no stage in use the pipeline is
// unbound so that drawing is entirely fixed function.
void applyPipeline(PipelineState& state) {
    const GLuint vertex = stageProgram(state.vertexEnabled, state.boundVertex);
    const GLuint fragment = stageProgram(state.fragmentEnabled, state.boundFragment);
    // The pipeline stays unbound when both stages are 0. For example, vertex enabled with program
    // 3 bound and fragment disabled gives a vertex stage only and a bound pipeline; disabling
    // vertex as well leaves it unbound.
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

// The reported length counts the terminating NUL, so the text is cut at the first NUL: a length of
// 12 leaves 11 characters.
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

// 0 marks a non-sampler type, which assignSamplerUnits skips; each shadow sampler shares the
// target of its plain counterpart.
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

GpuUniformType typeFromGl(GLenum type) {
    switch (type) {
    case GL_FLOAT:
        return GpuUniformType::Float;
    case GL_FLOAT_VEC2:
        return GpuUniformType::Vec2;
    case GL_FLOAT_VEC3:
        return GpuUniformType::Vec3;
    case GL_FLOAT_VEC4:
        return GpuUniformType::Vec4;
    case GL_FLOAT_MAT2:
        return GpuUniformType::Mat2;
    case GL_FLOAT_MAT3:
        return GpuUniformType::Mat3;
    case GL_FLOAT_MAT4:
        return GpuUniformType::Mat4;
    case GL_SAMPLER_1D:
        return GpuUniformType::Sampler1D;
    case GL_SAMPLER_2D:
        return GpuUniformType::Sampler2D;
    case GL_SAMPLER_3D:
        return GpuUniformType::Sampler3D;
    case GL_SAMPLER_CUBE:
        return GpuUniformType::SamplerCube;
    case GL_SAMPLER_1D_SHADOW:
        return GpuUniformType::Sampler1DShadow;
    case GL_SAMPLER_2D_SHADOW:
        return GpuUniformType::Sampler2DShadow;
    case GL_SAMPLER_2D_RECT:
        return GpuUniformType::Sampler2DRect;
    case GL_SAMPLER_2D_RECT_SHADOW:
        return GpuUniformType::Sampler2DRectShadow;
    default:
        return GpuUniformType::Other;
    }
}

// Compares the word with gpuUniformTypeName for every enum value from Float up to Other, so those
// values must stay contiguous and their names must equal the GLSL keywords. "vec3" gives Vec3,
// while "bool" or a struct name gives Other.
GpuUniformType typeFromGlsl(const std::string& word) {
    for (int t = static_cast<int>(GpuUniformType::Float);
         t < static_cast<int>(GpuUniformType::Other); ++t) {
        if (word == gpuUniformTypeName(static_cast<GpuUniformType>(t))) {
            return static_cast<GpuUniformType>(t);
        }
    }
    return GpuUniformType::Other;
}

// Relies on the sampler values lying contiguously from Sampler1D to Sampler2DRectShadow in the
// enum.
bool isSampler(GpuUniformType type) {
    return type >= GpuUniformType::Sampler1D && type <= GpuUniformType::Sampler2DRectShadow;
}

bool isShadowSampler(GpuUniformType type) {
    return type == GpuUniformType::Sampler1DShadow || type == GpuUniformType::Sampler2DShadow ||
           type == GpuUniformType::Sampler2DRectShadow;
}

// The source as identifiers, numbers and single punctuation characters, without comments and
// preprocessor lines.
std::vector<std::string> glslTokens(const std::string& source) {
    std::vector<std::string> tokens;
    bool lineStart = true;
    for (size_t i = 0; i < source.size();) {
        const char c = source[i];
        if (c == '\n') {
            lineStart = true;
            ++i;
        } else if (std::isspace(static_cast<unsigned char>(c))) {
            ++i;
        } else if (source.compare(i, 2, "//") == 0 || (lineStart && c == '#')) {
            i = source.find('\n', i);
            i = i == std::string::npos ? source.size() : i;
        } else if (source.compare(i, 2, "/*") == 0) {
            // An unterminated block comment swallows the rest of the source.
            i = source.find("*/", i + 2);
            i = i == std::string::npos ? source.size() : i + 2;
        } else if (std::isalnum(static_cast<unsigned char>(c)) || c == '_') {
            size_t end = i;
            while (end < source.size() &&
                   (std::isalnum(static_cast<unsigned char>(source[end])) || source[end] == '_')) {
                ++end;
            }
            tokens.push_back(source.substr(i, end - i));
            lineStart = false;
            i = end;
        } else {
            // Operators of several characters split too: "+=" becomes "+", "=".
            tokens.emplace_back(1, c);
            lineStart = false;
            ++i;
        }
    }
    return tokens;
}

// "uniform TYPE name [array] [= value], name ...;" anywhere in the text.
std::map<std::string, UniformRecord> uniformsDeclaredIn(const std::string& source) {
    std::map<std::string, UniformRecord> declared;
    const std::vector<std::string> tokens = glslTokens(source);
    for (size_t i = 0; i < tokens.size(); ++i) {
        if (tokens[i] != "uniform") {
            continue;
        }
        // The token right after "uniform" is taken as the type.
        size_t k = i + 1;
        if (k >= tokens.size()) {
            break;
        }
        const GpuUniformType type = typeFromGlsl(tokens[k]);
        int depth = 0;
        bool expectName = true;
        // For "uniform vec3 a, b[2] = ...;": "a" is a name, "," expects another, "b" is a name,
        // the brackets raise and lower the depth, "=" stops names, and ";" ends the declaration,
        // giving a and b as inactive Vec3.
        for (++k; k < tokens.size(); ++k) {
            const std::string& t = tokens[k];
            if (t == "(" || t == "[" || t == "{") {
                ++depth;
            } else if (t == ")" || t == "]" || t == "}") {
                --depth;
            } else if (depth == 0 && t == ";") {
                break;
            } else if (depth == 0 && t == ",") {
                expectName = true;
            } else if (depth == 0 && t == "=") {
                expectName = false;
            } else if (depth == 0 && expectName) {
                declared[t] = UniformRecord{type, false};
                expectName = false;
            }
        }
        // Scanning resumes after the semicolon, since the outer loop increments i.
        i = k;
    }
    return declared;
}

// What the compiler kept, over what the text declares: the compiler's types win, built-in state
// (gl_...) is left out.
void recordActiveUniforms(ProgramRecord& record) {
    GLint count = 0;
    glGetProgramiv(record.glProgram, GL_ACTIVE_UNIFORMS, &count);
    for (GLint i = 0; i < count; ++i) {
        char name[256];
        GLint size = 0;
        GLenum type = 0;
        glGetActiveUniform(record.glProgram, static_cast<GLuint>(i), sizeof name, nullptr, &size,
                           &type, name);
        std::string key = name;
        if (key.compare(0, 3, "gl_") == 0) {
            continue;
        }
        // GL names an array uniform by its first element, so "lights[0]" is stored as "lights",
        // the name the source declares.
        if (key.size() > 3 && key.compare(key.size() - 3, 3, "[0]") == 0) {
            key.resize(key.size() - 3);
        }
        record.uniforms[key] = UniformRecord{typeFromGl(type), true};
    }
}

// Keyed by file rather than program handle: scenes load the same source into several slots.
void reportOnce(GpuProgram program, const std::string& name, const char* kind,
                const std::string& problem) {
    // The key holds the file path, so a second program loaded from the same file repeats no line.
    // With checks off nothing is inserted, so a problem met then is still reported once checks are
    // on.
    const std::string& path = programs[program].path;
    if (parameterChecks && reportedProblems.insert({path, name, kind}).second) {
        std::fprintf(stderr, "GPU program %s: parameter \"%s\": %s\n", path.c_str(), name.c_str(),
                     problem.c_str());
    }
}

void reportOnce(const ParameterRecord& parameter, const char* kind, const std::string& problem) {
    reportOnce(parameter.program, parameter.name, kind, problem);
}

// One line when the uniform's declared type is not what the setter writes.
void checkSetter(const ParameterRecord& parameter, GpuUniformType wanted, const char* kind,
                 const char* setter) {
    // Parameters of type Other (names found only by location, or types not in the enum) are never
    // checked.
    if (!parameterChecks || parameter.type == GpuUniformType::Other || parameter.type == wanted) {
        return;
    }
    reportOnce(parameter, kind,
               std::string("set with ") + setter + ", but the program declares it " +
                   gpuUniformTypeName(parameter.type));
}

// A depth texture in compare mode must be read through a shadow sampler and a shadow sampler
// needs one: either way round the result is undefined. Checked once per sampler and texture,
// with the texture bound on the active unit.
void checkDepthCompare(GpuParameter handle, const ParameterRecord& parameter) {
    // Skips a parameter without a texture, cube maps, and any sampler and texture pair already
    // checked. The queries read the texture bound on the active unit, so the caller must bind it
    // first, as gpuEnableTextureParameter does.
    if (parameter.texture == 0 || parameter.textureTarget == GL_TEXTURE_CUBE_MAP ||
        !checkedTextures.insert({handle, parameter.texture}).second) {
        return;
    }
    GLint depthBits = 0;
    GLint compareMode = GL_NONE;
    glGetTexLevelParameteriv(parameter.textureTarget, 0, GL_TEXTURE_DEPTH_SIZE, &depthBits);
    glGetTexParameteriv(parameter.textureTarget, GL_TEXTURE_COMPARE_MODE, &compareMode);
    const bool comparing = depthBits > 0 && compareMode != GL_NONE;
    if (comparing && !isShadowSampler(parameter.type)) {
        reportOnce(parameter, "compare",
                   std::string("a depth texture in compare mode is bound to this ") +
                       gpuUniformTypeName(parameter.type) +
                       "; declare it sampler2DShadow and read it with shadow2DProj");
    } else if (!comparing && isShadowSampler(parameter.type)) {
        reportOnce(parameter, "compare",
                   "texture " + std::to_string(parameter.texture) + " bound to this " +
                       gpuUniformTypeName(parameter.type) +
                       " is not a depth texture in compare mode");
    }
}

// Gives every sampler of the program its own texture unit, in the order GL lists them.
void assignSamplerUnits(ProgramRecord& record) {
    // Units count from 0 in GL's active-uniform order; two samplers get units 0 and 1 whatever
    // order the source declares them in.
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
        // glProgramUniform sets the unit without binding the program, so binding state is left
        // untouched.
        glProgramUniform1i(record.glProgram, location, nextUnit);
        record.samplers[name] = {nextUnit++, samplerTarget(type)};
    }
}

// Reads the current context's fixed-function matrices at call time; the texture matrix is that of
// the active texture unit.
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
                    // Element (row, column) is the sum over k of projection(row, k) times
                    // modelview(k, column), with each matrix stored column by column at index
                    // column * 4 + row.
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

// No GL context is created here; only a new counter value is returned.
GpuContext gpuCreateContext() {
    return ++lastContext;
}

GpuProgram gpuCreateProgramFromFile(GpuContext context, const char* path, GpuProfile profile,
                                    const char* entry) {
    // Only the vertex and fragment profiles are accepted, and only a null or "main" entry; every
    // failure prints a line and returns the null handle 0.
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
    // The file is read before this check, so a missing file is reported even without a context;
    // compiling needs a current context.
    if (SDL_GL_GetCurrentContext() == nullptr) {
        std::fprintf(stderr, "GPU program %s: no GL context is current\n", path);
        return 0;
    }
    const GLenum stage = profile == kGpuProfileVertex ? GL_VERTEX_SHADER : GL_FRAGMENT_SHADER;
    const char* text = source.c_str();
    // glCreateShaderProgramv compiles and links a separable program in one step, so compile errors
    // surface as a failed link status with the log on the program.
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
    record.path = path;
    // The order matters: declared names first, active uniforms over them, then sampler units,
    // which need the linked program.
    record.uniforms = uniformsDeclaredIn(source);
    recordActiveUniforms(record);
    assignSamplerUnits(record);
    programs.push_back(record);
    // The new handle is the record's index in the table.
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

const char* gpuUniformTypeName(GpuUniformType type) {
    switch (type) {
    case GpuUniformType::None:
        return "(not declared)";
    case GpuUniformType::Float:
        return "float";
    case GpuUniformType::Vec2:
        return "vec2";
    case GpuUniformType::Vec3:
        return "vec3";
    case GpuUniformType::Vec4:
        return "vec4";
    case GpuUniformType::Mat2:
        return "mat2";
    case GpuUniformType::Mat3:
        return "mat3";
    case GpuUniformType::Mat4:
        return "mat4";
    case GpuUniformType::Sampler1D:
        return "sampler1D";
    case GpuUniformType::Sampler2D:
        return "sampler2D";
    case GpuUniformType::Sampler3D:
        return "sampler3D";
    case GpuUniformType::SamplerCube:
        return "samplerCube";
    case GpuUniformType::Sampler1DShadow:
        return "sampler1DShadow";
    case GpuUniformType::Sampler2DShadow:
        return "sampler2DShadow";
    case GpuUniformType::Sampler2DRect:
        return "sampler2DRect";
    case GpuUniformType::Sampler2DRectShadow:
        return "sampler2DRectShadow";
    case GpuUniformType::Other:
        break;
    }
    return "(other type)";
}

// The list comes out sorted by name, since the uniforms live in a std::map.
std::vector<GpuUniform> gpuDeclaredUniforms(GpuProgram program) {
    std::vector<GpuUniform> list;
    if (const ProgramRecord* record = findProgram(program)) {
        for (const auto& [name, uniform] : record->uniforms) {
            list.push_back(GpuUniform{name, uniform.type, uniform.active});
        }
    }
    return list;
}

GpuUniformType gpuDeclaredUniformType(GpuProgram program, const char* name) {
    const ProgramRecord* record = findProgram(program);
    if (record == nullptr || name == nullptr) {
        return GpuUniformType::None;
    }
    auto found = record->uniforms.find(name);
    return found != record->uniforms.end() ? found->second.type : GpuUniformType::None;
}

GpuParameter gpuGetNamedParameter(GpuProgram program, const char* name) {
    ProgramRecord* record = findProgram(program);
    if (record == nullptr || name == nullptr) {
        return 0;
    }
    auto cached = record->parameters.find(name);
    if (cached != record->parameters.end()) {
        // A cached miss is reported here again so that it still prints if checks were off at the
        // first lookup; reportOnce keeps it to one line.
        if (cached->second == 0 && parameterChecks) {
            reportOnce(program, name, "missing", "the program declares no uniform of that name");
        }
        return cached->second;
    }
    // Names the table does not hold (an array element, a struct member) may still have a location.
    auto declared = record->uniforms.find(name);
    // A declared uniform the compiler dropped still gets a handle with location -1, so setters
    // check its type but write nothing.
    const GLint location = glGetUniformLocation(record->glProgram, name);
    if (declared == record->uniforms.end() && location < 0) {
        record->parameters[name] = 0;
        reportOnce(program, name, "missing", "the program declares no uniform of that name");
        return 0;
    }
    ParameterRecord parameter;
    parameter.program = program;
    parameter.name = name;
    parameter.type =
        declared != record->uniforms.end() ? declared->second.type : GpuUniformType::Other;
    parameter.location = location;
    auto sampler = record->samplers.find(name);
    if (sampler != record->samplers.end()) {
        parameter.textureUnit = sampler->second.first;
        parameter.textureTarget = sampler->second.second;
    }
    // Only the parameter table grows here, so `record`, which points into the program table, stays
    // valid.
    parameters.push_back(parameter);
    const GpuParameter handle = static_cast<GpuParameter>(parameters.size() - 1);
    record->parameters[name] = handle;
    return handle;
}

// Unknown handles are ignored, and a dropped uniform takes no write while the type check still
// runs.
void gpuSetParameter1f(GpuParameter parameter, float x) {
    const ParameterRecord* record = findParameter(parameter);
    if (record == nullptr) {
        return;
    }
    checkSetter(*record, GpuUniformType::Float, "set1f", "one float");
    if (record->location >= 0) {
        glProgramUniform1f(programs[record->program].glProgram, record->location, x);
    }
}

void gpuSetParameter3f(GpuParameter parameter, float x, float y, float z) {
    const ParameterRecord* record = findParameter(parameter);
    if (record == nullptr) {
        return;
    }
    checkSetter(*record, GpuUniformType::Vec3, "set3f", "three floats");
    if (record->location >= 0) {
        glProgramUniform3f(programs[record->program].glProgram, record->location, x, y, z);
    }
}

// The matrix is copied at call time, so later changes to GL's matrices reach the program only when
// this is called again.
void gpuSetStateMatrixParameter(GpuParameter parameter, GpuStateMatrix matrix) {
    const ParameterRecord* record = findParameter(parameter);
    if (record == nullptr) {
        return;
    }
    checkSetter(*record, GpuUniformType::Mat4, "matrix", "a 4x4 state matrix");
    if (record->location < 0) {
        return;
    }
    GLfloat value[16];
    readMatrix(matrix, value);
    glProgramUniformMatrix4fv(programs[record->program].glProgram, record->location, 1, GL_FALSE,
                              value);
}

// Only stores the texture; the bind happens in gpuEnableTextureParameter, so set it before
// enabling.
void gpuSetTextureParameter(GpuParameter parameter, unsigned texture) {
    if (ParameterRecord* record = findParameter(parameter)) {
        if (parameterChecks && record->type != GpuUniformType::Other && !isSampler(record->type)) {
            reportOnce(*record, "texture",
                       std::string("set with a texture, but the program declares it ") +
                           gpuUniformTypeName(record->type));
        }
        record->texture = texture;
    }
}

// Binds the texture on the parameter's own unit, then restores the active unit so code that
// selected a unit is not disturbed.
void gpuEnableTextureParameter(GpuParameter parameter) {
    const ParameterRecord* record = findParameter(parameter);
    if (record == nullptr || record->textureUnit < 0 || record->textureTarget == 0) {
        return;
    }
    GLint previousUnit = GL_TEXTURE0;
    glGetIntegerv(GL_ACTIVE_TEXTURE, &previousUnit);
    glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(record->textureUnit));
    glBindTexture(record->textureTarget, record->texture);
    if (parameterChecks) {
        checkDepthCompare(parameter, *record);
    }
    glActiveTexture(static_cast<GLenum>(previousUnit));
}

void gpuSetParameterChecks(bool on) {
    // Switching checks back on clears both sets, so every problem is reported anew.
    if (on && !parameterChecks) {
        reportedProblems.clear();
        checkedTextures.clear();
    }
    parameterChecks = on;
}

bool gpuParameterChecks() {
    return parameterChecks;
}

int gpuTextureUnit(GpuParameter parameter) {
    const ParameterRecord* record = findParameter(parameter);
    return record != nullptr ? record->textureUnit : -1;
}

// The program's profile picks the stage; binding alone does not enable it, since a stage takes
// part only when it is both bound and enabled.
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

// Any profile other than vertex or fragment changes nothing but still re-applies the pipeline.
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

// Erasing the entry makes a later call under a new context at the same address create a fresh
// pipeline object.
void gpuForgetGlContext(void* glContext) {
    for (size_t i = 0; i < pipelines.size(); ++i) {
        if (pipelines[i].glContext == glContext) {
            pipelines.erase(pipelines.begin() + static_cast<long>(i));
            return;
        }
    }
}

// Any profile other than vertex reports the fragment flag, and the call creates a pipeline entry
// for the current context if none exists.
bool gpuIsProfileEnabled(GpuProfile profile) {
    const PipelineState* state = currentPipeline();
    if (state == nullptr) {
        return false;
    }
    return profile == kGpuProfileVertex ? state->vertexEnabled : state->fragmentEnabled;
}
