// The effect layer: vertex/fragment program pairs and fragment-only effects kept in the
// DemoContext's program slots, with their parameters in (program slot, parameter slot) cells.
// A pair loaded at slot s holds its vertex program in s and its fragment program in s + 1.
//
// Nothing here checks results: a missing or broken source leaves a null program, every later call
// on it does nothing, and the surface is drawn with whatever state is left.
#pragma once

#include <cstdint>

struct DemoContext;

// Parameter slots used by the shared drawing routines.
enum EffectParameterSlot : int32_t {
    kParamCameraPos = 1,
    kParamLightPos = 2,
    kParamModelViewProj = 5,
    kParamModelViewLightProj = 6,
    kParamDecal = 7,
    kParamTexture = 8,
    kParamLight = 9, // also "texture2"
    kParamOned = 10,
    kParamModelViewObject = 14, // also the scratch slot of setNamedParameter1
    kParamCube = 15,
};

void createCgContext(DemoContext& ctx);
void createVertexProgram(DemoContext& ctx, const char* fileName, int32_t slot);
void createFragmentProgram(DemoContext& ctx, const char* fileName, int32_t slot);
void loadVertexProgram(DemoContext& ctx, int32_t slot);
void loadFragmentProgram(DemoContext& ctx, int32_t slot);
void lookUpParameter(DemoContext& ctx, int32_t slot, int32_t parameterSlot, const char* name);
void setParameter3(DemoContext& ctx, int32_t slot, int32_t parameterSlot, float x, float y,
                   float z);
void setNamedParameter1(DemoContext& ctx, int32_t slot, const char* name, double value);
// State matrices are copied from the GL stacks at the moment of the call.
void setModelViewProjectionParameter(DemoContext& ctx, int32_t slot, int32_t parameterSlot);
void setTextureMatrixParameter(DemoContext& ctx, int32_t slot, int32_t parameterSlot);
// Texture parameters: the texture is bound on the sampler's unit when the parameter is enabled.
void setTextureParameter(DemoContext& ctx, int32_t slot, int32_t parameterSlot, unsigned glTexture);
void enableTextureParameter(DemoContext& ctx, int32_t slot, int32_t parameterSlot);
void bindProgram(DemoContext& ctx, int32_t slot);
void enableVertexProfile(DemoContext& ctx);
void enableFragmentProfile(DemoContext& ctx);
void disableVertexProfile(DemoContext& ctx);
void disableFragmentProfile(DemoContext& ctx);
void enableProfiles(DemoContext& ctx);  // fragment, then vertex
void disableProfiles(DemoContext& ctx); // fragment, then vertex

// Vertex program into slot s, fragment program into s + 1, then the three state-matrix
// parameters of s; leaves both profiles disabled. Uses the current context.
void loadEffectPair(DemoContext& ctx, const char* vertexFile, const char* fragmentFile,
                    int32_t slot);
// A fresh context, then the fragment program into slot s; leaves both profiles disabled.
void loadFragmentEffect(DemoContext& ctx, const char* fragmentFile, int32_t slot);

// Start-up: the optimal compile options of the fragment profile, before any effect is created.
void setOptimalEffectOptions();
// Developer runs report, once each on stderr, a parameter that an effect lacks or whose declared
// type differs from the way it is set; other runs stay silent. Drawing is the same either way.
void setEffectChecks(bool developerRun);
