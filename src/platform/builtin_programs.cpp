/*
 * Compiles and caches GLSL programs per GL context and key, and sets their uniforms.
 * builtInProgram links on first request and records the result, even a failure as 0, in compiled;
 * a linked program is also indexed in byProgram so the uniform setters can reach its cached
 * locations through locationOf. The setters write through glProgramUniform*, so they need no
 * glUseProgram first. builtInForgetGlContext erases both maps' entries for a context.
 */
#include "platform/builtin_programs.h"

#include <epoxy/gl.h>

#include <SDL.h>

#include <cstdio>
#include <map>
#include <string>
#include <utility>

namespace {

struct ProgramEntry {
    GLuint program = 0; // 0: the compile failed
    std::map<std::string, GLint> locations;
};

// Per GL context and key. Contexts that share objects still get their own entry: a compile is
// cheap and this way no entry outlives the context that made it.
std::map<std::pair<void*, std::string>, ProgramEntry> compiled;
// Points into compiled's values; std::map keeps those addresses stable until their entry is
// erased, which is why builtInForgetGlContext drops the record here first.
std::map<std::pair<void*, GLuint>, ProgramEntry*> byProgram; // uniform lookups

std::string infoLog(GLuint object, bool isProgram) {
    GLint length = 0;
    if (isProgram) {
        glGetProgramiv(object, GL_INFO_LOG_LENGTH, &length);
    } else {
        glGetShaderiv(object, GL_INFO_LOG_LENGTH, &length);
    }
    if (length <= 0) {
        return std::string();
    }
    std::string log(static_cast<size_t>(length), '\0');
    if (isProgram) {
        glGetProgramInfoLog(object, length, nullptr, &log[0]);
    } else {
        glGetShaderInfoLog(object, length, nullptr, &log[0]);
    }
    // The reported length counts the terminating NUL, so the string is cut at the first NUL.
    log.resize(log.find('\0') == std::string::npos ? log.size() : log.find('\0'));
    return log;
}

GLuint compileStage(GLenum stage, const char* source, const char* key) {
    const GLuint shader = glCreateShader(stage);
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    GLint ok = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (ok != GL_TRUE) {
        std::fprintf(stderr, "Built-in program %s: %s stage does not compile\n%s\n", key,
                     stage == GL_VERTEX_SHADER ? "vertex" : "fragment",
                     infoLog(shader, false).c_str());
        glDeleteShader(shader);
        return 0;
    }
    return shader;
}

GLuint linkProgram(const char* key, const char* vertexSource, const char* fragmentSource) {
    const GLuint vertex = compileStage(GL_VERTEX_SHADER, vertexSource, key);
    // Both stages are compiled even when the first fails, so the errors of both are printed.
    const GLuint fragment = compileStage(GL_FRAGMENT_SHADER, fragmentSource, key);
    GLuint program = 0;
    if (vertex != 0 && fragment != 0) {
        program = glCreateProgram();
        glAttachShader(program, vertex);
        glAttachShader(program, fragment);
        glLinkProgram(program);
        GLint ok = GL_FALSE;
        glGetProgramiv(program, GL_LINK_STATUS, &ok);
        if (ok != GL_TRUE) {
            std::fprintf(stderr, "Built-in program %s does not link\n%s\n", key,
                         infoLog(program, true).c_str());
            glDeleteProgram(program);
            program = 0;
        }
    }
    // Deleting attached shaders only flags them in GL; they go with the program, and on any
    // failure they go now.
    if (vertex != 0) {
        glDeleteShader(vertex);
    }
    if (fragment != 0) {
        glDeleteShader(fragment);
    }
    return program;
}

GLint locationOf(BuiltInProgram program, const char* name) {
    const auto entry = byProgram.find(std::make_pair(SDL_GL_GetCurrentContext(), program));
    // Looks up under the current context, so a program is found only while the context that built
    // it is current.
    if (program == 0 || entry == byProgram.end()) {
        return -1;
    }
    auto& locations = entry->second->locations;
    const auto known = locations.find(name);
    if (known != locations.end()) {
        return known->second;
    }
    const GLint location = glGetUniformLocation(program, name);
    // A missing uniform (-1) is cached too, so each name is queried from GL once per program.
    locations[name] = location;
    return location;
}

} // namespace

BuiltInProgram builtInProgram(const char* key, const char* vertexSource,
                              const char* fragmentSource) {
    void* context = SDL_GL_GetCurrentContext();
    if (context == nullptr) {
        // Without a current context nothing is recorded, so a later call with a context compiles.
        return 0;
    }
    const auto id = std::make_pair(context, std::string(key));
    auto found = compiled.find(id);
    if (found == compiled.end()) {
        // The entry exists before linking, so a failed program stays recorded as 0 and is neither
        // compiled nor reported again.
        ProgramEntry& entry = compiled[id];
        entry.program = linkProgram(key, vertexSource, fragmentSource);
        if (entry.program != 0) {
            byProgram[std::make_pair(context, entry.program)] = &entry;
        }
        return entry.program;
    }
    return found->second.program;
}

bool builtInFixedFunctionActive() {
    GLint program = 0;
    GLint pipeline = 0;
    glGetIntegerv(GL_CURRENT_PROGRAM, &program);
    glGetIntegerv(GL_PROGRAM_PIPELINE_BINDING, &pipeline);
    // Both bindings are checked because a bound program pipeline draws while no program is in use.
    return program == 0 && pipeline == 0;
}

void useBuiltInProgram(BuiltInProgram program) {
    // With 0 no program is in use, so a pipeline bound by the effect layer draws again.
    glUseProgram(program);
}

void setBuiltInInt(BuiltInProgram program, const char* name, int value) {
    const GLint location = locationOf(program, name);
    if (location >= 0) {
        glProgramUniform1i(program, location, value);
    }
}

void setBuiltInFloat(BuiltInProgram program, const char* name, float value) {
    const GLint location = locationOf(program, name);
    if (location >= 0) {
        glProgramUniform1f(program, location, value);
    }
}

void setBuiltInFloat2(BuiltInProgram program, const char* name, float x, float y) {
    const GLint location = locationOf(program, name);
    if (location >= 0) {
        glProgramUniform2f(program, location, x, y);
    }
}

void setBuiltInFloat3(BuiltInProgram program, const char* name, float x, float y, float z) {
    const GLint location = locationOf(program, name);
    if (location >= 0) {
        glProgramUniform3f(program, location, x, y, z);
    }
}

void setBuiltInFloat4(BuiltInProgram program, const char* name, float x, float y, float z,
                      float w) {
    const GLint location = locationOf(program, name);
    if (location >= 0) {
        glProgramUniform4f(program, location, x, y, z, w);
    }
}

void setBuiltInFloatArray(BuiltInProgram program, const char* name, const float* values,
                          int count) {
    const GLint location = locationOf(program, name);
    if (location >= 0 && count > 0) {
        glProgramUniform1fv(program, location, count, values);
    }
}

void builtInForgetGlContext(void* glContext) {
    for (auto it = compiled.begin(); it != compiled.end();) {
        if (it->first.first == glContext) {
            // A failed entry (program 0) has no byProgram record; erasing that missing key changes
            // nothing.
            byProgram.erase(std::make_pair(glContext, it->second.program));
            it = compiled.erase(it);
        } else {
            ++it;
        }
    }
}
