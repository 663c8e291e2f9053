#include "framework/scene_table.h"

#include "framework/demo_context.h"
#include "framework/frame_inputs.h"
#include "framework/handover.h"
#include "framework/scene.h"
#include "platform/platform.h"
#include "scenes/loading/loading_scene.h"
#include "scenes/logo/logo_scene.h"

SceneTable sceneTable;
// Scenes not written yet keep an empty entry and are not built.
SceneFactories sceneFactories = {makeLoadingScene, makeLogoScene};

namespace {

Scene* buildAndLoad(SceneFactory factory, DemoContext& ctx) {
    if (factory == nullptr) {
        return nullptr;
    }
    Scene* scene = factory();
    scene->load(ctx);
    return scene;
}

} // namespace

std::array<Scene*, 6> scenesInRenderOrder() {
    return {sceneTable.logo,  sceneTable.island, sceneTable.moon,
            sceneTable.twirl, sceneTable.shark,  sceneTable.water};
}

void buildLoadingScene(DemoContext& ctx) {
    sceneTable.loading = buildAndLoad(sceneFactories.loading, ctx);
}

void buildScenes(DemoContext& ctx, int32_t runMode, void (*initMusic)()) {
    if (runMode == kPreviewRunMode) {
        sceneTable.logo = buildAndLoad(sceneFactories.logo, ctx);
        if (initMusic != nullptr) {
            initMusic();
        }
        setHandoverFlags(true, true, true, true, true, false);
        return;
    }
    sceneTable.logo = buildAndLoad(sceneFactories.logo, ctx);
    sceneTable.island = buildAndLoad(sceneFactories.island, ctx);
    sceneTable.water = buildAndLoad(sceneFactories.water, ctx);
    if (initMusic != nullptr) {
        initMusic();
    }
    sceneTable.shark = buildAndLoad(sceneFactories.shark, ctx);
    sceneTable.twirl = buildAndLoad(sceneFactories.twirl, ctx);
    sceneTable.moon = buildAndLoad(sceneFactories.moon, ctx);
    setHandoverFlags(false, false, false, false, false, false);
}

void reportLoadProgress(double progressStep) {
    double amount = progressStep * 0.728;
    if (sceneTable.loading != nullptr && sceneTable.target != nullptr) {
        sceneTable.loading->render(&amount, *sceneTable.target, demoContext, &frameInputs);
    }
    platformSwapBuffers(demoContext.windowDC);
}
