/*
 * Wraps the GPU program library in slot-indexed calls on the DemoContext. Programs are created
 * from files into cgPrograms, with their profile recorded in cgProgramProfiles, and are compiled
 * and loaded on demand. Parameters are looked up by name into cgParameters cells, which the
 * setters then address. A slot or parameter index outside the tables resolves to handle 0, so the
 * library gets 0 and the tables are never indexed out of range. createCgContext stores the profile
 * codes and the context that every later create call reads, so it has to run first.
 */
#include "render/effects.h"

#include "framework/demo_context.h"
#include "platform/gpu_programs.h"

#include <cstdio>

namespace {

bool validSlot(int32_t slot) {
    return slot >= 0 && slot < kProgramSlots;
}
bool validParameterSlot(int32_t parameterSlot) {
    return parameterSlot >= 0 && parameterSlot < kParameterSlots;
}

// The stored handle, or 0 for a slot outside the table (treated like an empty slot).
GpuProgram programAt(const DemoContext& ctx, int32_t slot) {
    return validSlot(slot) ? ctx.cgPrograms[slot] : 0;
}

// Both indices are checked, so a bad cell resolves to 0 rather than reading past cgParameters.
GpuParameter parameterAt(const DemoContext& ctx, int32_t slot, int32_t parameterSlot) {
    if (!validSlot(slot) || !validParameterSlot(parameterSlot)) {
        return 0;
    }
    return ctx.cgParameters[slot][parameterSlot];
}

// An out-of-range slot is reported and skipped, leaving the tables untouched. The profile is
// stored before creation, so bindProgram can still unbind the right stage when creation yields a 0
// handle.
void createProgram(DemoContext& ctx, const char* fileName, int32_t slot, int32_t profile) {
    if (!validSlot(slot)) {
        std::fprintf(stderr, "Effect %s: program slot %d is outside 0..%d\n", fileName, slot,
                     kProgramSlots - 1);
        return;
    }
    ctx.cgProgramProfiles[slot] = profile;
    ctx.cgPrograms[slot] = gpuCreateProgramFromFile(ctx.cgContext, fileName,
                                                    static_cast<GpuProfile>(profile), nullptr);
}

void loadProgram(DemoContext& ctx, int32_t slot, int32_t profile) {
    const GpuProgram program = programAt(ctx, slot);
    // A program is compiled only once. For slot 5, say, a second load skips straight to enabling
    // the profile and loading.
    if (!gpuIsProgramCompiled(program)) {
        gpuCompileProgram(program);
    }
    gpuEnableProfile(static_cast<GpuProfile>(profile));
    gpuLoadProgram(program);
}

} // namespace

void createCgContext(DemoContext& ctx) {
    ctx.vertexProfile = kGpuProfileVertex;
    ctx.fragmentProfile = kGpuProfileFragment;
    ctx.cgContext = gpuCreateContext();
}

void createVertexProgram(DemoContext& ctx, const char* fileName, int32_t slot) {
    createProgram(ctx, fileName, slot, ctx.vertexProfile);
}

void createFragmentProgram(DemoContext& ctx, const char* fileName, int32_t slot) {
    createProgram(ctx, fileName, slot, ctx.fragmentProfile);
}

void loadVertexProgram(DemoContext& ctx, int32_t slot) {
    loadProgram(ctx, slot, ctx.vertexProfile);
}

void loadFragmentProgram(DemoContext& ctx, int32_t slot) {
    loadProgram(ctx, slot, ctx.fragmentProfile);
}

void lookUpParameter(DemoContext& ctx, int32_t slot, int32_t parameterSlot, const char* name) {
    if (validSlot(slot) && validParameterSlot(parameterSlot)) {
        // A bad index is ignored silently, and a good cell loses whatever handle it held before.
        ctx.cgParameters[slot][parameterSlot] = gpuGetNamedParameter(ctx.cgPrograms[slot], name);
    }
}

void setParameter3(DemoContext& ctx, int32_t slot, int32_t parameterSlot, float x, float y,
                   float z) {
    gpuSetParameter3f(parameterAt(ctx, slot, parameterSlot), x, y, z);
}

void setNamedParameter1(DemoContext& ctx, int32_t slot, const char* name, double value) {
    // The name is looked up on every call into cell kParamModelViewObject. This replaces the
    // "ModelViewObject" handle that loadEffectPair put there, so later setters on that cell reach
    // the last named parameter.
    lookUpParameter(ctx, slot, kParamModelViewObject, name);
    gpuSetParameter1f(parameterAt(ctx, slot, kParamModelViewObject), static_cast<float>(value));
}

void setModelViewProjectionParameter(DemoContext& ctx, int32_t slot, int32_t parameterSlot) {
    gpuSetStateMatrixParameter(parameterAt(ctx, slot, parameterSlot),
                               GpuStateMatrix::ModelViewProjection);
}

void setTextureMatrixParameter(DemoContext& ctx, int32_t slot, int32_t parameterSlot) {
    gpuSetStateMatrixParameter(parameterAt(ctx, slot, parameterSlot), GpuStateMatrix::Texture);
}

void setTextureParameter(DemoContext& ctx, int32_t slot, int32_t parameterSlot,
                         unsigned glTexture) {
    gpuSetTextureParameter(parameterAt(ctx, slot, parameterSlot), glTexture);
}

void enableTextureParameter(DemoContext& ctx, int32_t slot, int32_t parameterSlot) {
    gpuEnableTextureParameter(parameterAt(ctx, slot, parameterSlot));
}

// An empty slot empties its stage, so a missing effect draws fixed function rather than with
// whatever program an earlier draw left bound.
void bindProgram(DemoContext& ctx, int32_t slot) {
    const GpuProgram program = programAt(ctx, slot);
    if (program != 0) {
        gpuBindProgram(program);
    } else if (validSlot(slot)) {
        gpuUnbindProgram(static_cast<GpuProfile>(ctx.cgProgramProfiles[slot]));
    }
}

void enableVertexProfile(DemoContext& ctx) {
    gpuEnableProfile(static_cast<GpuProfile>(ctx.vertexProfile));
}

void enableFragmentProfile(DemoContext& ctx) {
    gpuEnableProfile(static_cast<GpuProfile>(ctx.fragmentProfile));
}

void disableVertexProfile(DemoContext& ctx) {
    gpuDisableProfile(static_cast<GpuProfile>(ctx.vertexProfile));
}

void disableFragmentProfile(DemoContext& ctx) {
    gpuDisableProfile(static_cast<GpuProfile>(ctx.fragmentProfile));
}

void enableProfiles(DemoContext& ctx) {
    enableFragmentProfile(ctx);
    enableVertexProfile(ctx);
}

void disableProfiles(DemoContext& ctx) {
    disableFragmentProfile(ctx);
    disableVertexProfile(ctx);
}

void loadEffectPair(DemoContext& ctx, const char* vertexFile, const char* fragmentFile,
                    int32_t slot) {
    createVertexProgram(ctx, vertexFile, slot);
    // The fragment program lands one slot up. For s equal to kProgramSlots - 1, that create is
    // reported and skipped, and the following fragment load works on handle 0.
    createFragmentProgram(ctx, fragmentFile, slot + 1);
    loadVertexProgram(ctx, slot);
    loadFragmentProgram(ctx, slot + 1);
    // The lookups run on the vertex slot only; the fragment program's parameters need their own
    // lookUpParameter calls on s + 1.
    lookUpParameter(ctx, slot, kParamModelViewProj, "ModelViewProj");
    lookUpParameter(ctx, slot, kParamModelViewLightProj, "ModelViewLightProj");
    lookUpParameter(ctx, slot, kParamModelViewObject, "ModelViewObject");
    disableFragmentProfile(ctx);
    disableVertexProfile(ctx);
}

void loadFragmentEffect(DemoContext& ctx, const char* fragmentFile, int32_t slot) {
    // Each call makes a new context and resets both profile codes, so programs created afterwards
    // belong to it.
    createCgContext(ctx);
    enableFragmentProfile(ctx);
    createFragmentProgram(ctx, fragmentFile, slot);
    loadFragmentProgram(ctx, slot);
    disableFragmentProfile(ctx);
    disableVertexProfile(ctx);
}

void setOptimalEffectOptions() {
    // This uses the fixed fragment constant rather than ctx.fragmentProfile, so it works before
    // createCgContext has set that field.
    gpuSetOptimalOptions(kGpuProfileFragment);
}

void setEffectChecks(bool developerRun) {
    gpuSetParameterChecks(developerRun);
}
