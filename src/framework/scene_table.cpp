/*
 * Owns the seven scene objects and the factories that make them. It builds each scene with its
 * factory and loads it at once, so build order is load order, and it maps SceneId values to their
 * table entries. reportLoadProgress is the loading-screen callback. It redraws through the loading
 * scene and the shared target, then presents the frame, so it is only drawn once buildLoadingScene
 * has run and sceneTable.target is set.
 */
#include "framework/scene_table.h"

#include "framework/demo_context.h"
#include "framework/frame_inputs.h"
#include "framework/handover.h"
#include "framework/scene.h"
#include "platform/platform.h"
#include "scenes/island/island_scene.h"
#include "scenes/loading/loading_scene.h"
#include "scenes/logo/logo_scene.h"
#include "scenes/moon/moon_scene.h"
#include "scenes/shark/shark_scene.h"
#include "scenes/twirl/twirl_scene.h"
#include "scenes/water/water_scene.h"

SceneTable sceneTable;
// Aggregate initialisation follows the field order of SceneFactories (loading, logo, island,
// water, shark, twirl, moon), not viewing order.
SceneFactories sceneFactories = {makeLoadingScene, makeLogoScene,  makeIslandScene, makeWaterScene,
                                 makeSharkScene,   makeTwirlScene, makeMoonScene};

namespace {

// A null factory leaves the entry null, and buildScenes then skips that scene without failing.
Scene* buildAndLoad(SceneFactory factory, DemoContext& ctx) {
    if (factory == nullptr) {
        return nullptr;
    }
    Scene* scene = factory();
    scene->load(ctx);
    return scene;
}

} // namespace

// Shark comes before Water here, unlike the viewing order of kSceneSchedule.
std::array<Scene*, 6> scenesInRenderOrder() {
    return {sceneTable.logo,  sceneTable.island, sceneTable.moon,
            sceneTable.twirl, sceneTable.shark,  sceneTable.water};
}

namespace {

// Returns the address of the entry so the preview build can store straight into it. An id outside
// the enum falls back to the logo entry.
Scene** sceneEntry(SceneId id) {
    switch (id) {
    case SceneId::Logo:
        return &sceneTable.logo;
    case SceneId::Island:
        return &sceneTable.island;
    case SceneId::Moon:
        return &sceneTable.moon;
    case SceneId::Twirl:
        return &sceneTable.twirl;
    case SceneId::Water:
        return &sceneTable.water;
    case SceneId::Shark:
        return &sceneTable.shark;
    }
    return &sceneTable.logo;
}

// An id outside the enum gives no factory, so that entry is built as null.
SceneFactory sceneFactory(SceneId id) {
    switch (id) {
    case SceneId::Logo:
        return sceneFactories.logo;
    case SceneId::Island:
        return sceneFactories.island;
    case SceneId::Moon:
        return sceneFactories.moon;
    case SceneId::Twirl:
        return sceneFactories.twirl;
    case SceneId::Water:
        return sceneFactories.water;
    case SceneId::Shark:
        return sceneFactories.shark;
    }
    return nullptr;
}

} // namespace

Scene* scheduledScene(SceneId id) {
    return *sceneEntry(id);
}

void buildLoadingScene(DemoContext& ctx) {
    sceneTable.loading = buildAndLoad(sceneFactories.loading, ctx);
}

void buildScenes(DemoContext& ctx, int32_t runMode, void (*initMusic)(), SceneId previewed) {
    // In a preview only the previewed entry is built; all other entries stay null.
    if (runMode == kPreviewRunMode) {
        *sceneEntry(previewed) = buildAndLoad(sceneFactory(previewed), ctx);
        if (initMusic != nullptr) {
            initMusic();
        }
        setPreviewHandoverFlags(previewed);
        return;
    }
    // In a full run, initMusic runs after Logo, Island and Water have loaded and before Shark,
    // Twirl and Moon.
    sceneTable.logo = buildAndLoad(sceneFactories.logo, ctx);
    sceneTable.island = buildAndLoad(sceneFactories.island, ctx);
    sceneTable.water = buildAndLoad(sceneFactories.water, ctx);
    if (initMusic != nullptr) {
        initMusic();
    }
    sceneTable.shark = buildAndLoad(sceneFactories.shark, ctx);
    sceneTable.twirl = buildAndLoad(sceneFactories.twirl, ctx);
    sceneTable.moon = buildAndLoad(sceneFactories.moon, ctx);
    // Every flag is cleared only after all loads, so the presentation starts from the logo.
    setHandoverFlags(false, false, false, false, false, false);
}

void (*loadStepWatcher)() = nullptr;

void reportLoadProgress(double progressStep) {
    // The step is scaled before it reaches the loading scene; a progressStep of 1.0 renders with
    // 0.728.
    double amount = progressStep * 0.728;
    if (sceneTable.loading != nullptr && sceneTable.target != nullptr) {
        sceneTable.loading->render(&amount, *sceneTable.target, demoContext, &frameInputs);
    }
    // The buffers are swapped even when nothing was rendered.
    platformSwapBuffers(demoContext.windowDC);
    if (loadStepWatcher != nullptr) {
        loadStepWatcher();
    }
}
