// Start-up steps of the scene framework and the effect layer: the loading screen with its
// progress callback, and the construction of the presentation scenes.
#include "app/settings.h"
#include "app/startup.h"
#include "framework/demo_context.h"
#include "framework/scene_table.h"
#include "render/effects.h"

namespace {

void (*musicInitialiser())() {
    return demoSettings.musicEnabled ? initMusic : nullptr;
}

} // namespace

void setGpuProgramOptions() {
    setOptimalEffectOptions();
    setEffectChecks(demoSettings.developerMode);
}

void buildLoadingScreen(DemoContext& ctx) {
    buildLoadingScene(ctx);
    ctx.progressCallback = reportLoadProgress;
}

// The camera-mark text of the developer aids is emptied here as well, once those aids exist.
void loadSharedTextures(DemoContext& ctx) {
    ctx.textureBase = 0;
    ctx.loadFilmTexture();
}

void buildPreviewScenes(DemoContext& ctx) {
    buildScenes(ctx, kPreviewRunMode, musicInitialiser(), demoSettings.previewScene);
}

void buildPresentationScenes(DemoContext& ctx) {
    buildScenes(ctx, demoSettings.runMode, musicInitialiser());
}
