// Programs that belong to the drawing routines themselves rather than to the scenes' effect files:
// whole GLSL programs (vertex and fragment) compiled from source text held in the code. They stand
// in for fixed-function drawing where one pass can do the work of many (the wavy strip, merged
// composite layers), so their vertex half reproduces fixed-function transform exactly
// (ftransform) and they are used only while the caller draws with fixed function.
//
// A program is compiled on first use in each GL context and kept per context; a context that
// goes away drops its programs (platformDeleteContext calls builtInForgetGlContext).
#pragma once

#include <cstdint>

using BuiltInProgram = uint32_t; // 0: none (the source did not compile)

// The program for `key`, compiled from the two sources on first use in the current context.
// A failed compile is reported once on stderr and answers 0 from then on.
BuiltInProgram builtInProgram(const char* key, const char* vertexSource,
                              const char* fragmentSource);

// True while the current context draws with fixed function: no program of the effect layer is
// in its pipeline and no program is in use.
bool builtInFixedFunctionActive();

// Makes the program the one that draws (0: back to the effect layer's pipeline and fixed
// function). The effect layer's bindings and profile switches are not touched.
void useBuiltInProgram(BuiltInProgram program);

// Uniforms by name; a name the program lacks is ignored.
void setBuiltInInt(BuiltInProgram program, const char* name, int value);
void setBuiltInFloat(BuiltInProgram program, const char* name, float value);
void setBuiltInFloat2(BuiltInProgram program, const char* name, float x, float y);
void setBuiltInFloat3(BuiltInProgram program, const char* name, float x, float y, float z);
void setBuiltInFloat4(BuiltInProgram program, const char* name, float x, float y, float z, float w);
void setBuiltInFloatArray(BuiltInProgram program, const char* name, const float* values, int count);

// Drops the programs compiled in a context that is about to be destroyed.
void builtInForgetGlContext(void* glContext);
