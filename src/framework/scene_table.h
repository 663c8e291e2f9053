// The seven scene objects, their construction and load order, and the load-progress routine
// that redraws the loading screen between asset loads.
#pragma once

#include "framework/scene_schedule.h"

#include <array>
#include <cstdint>

class Scene;
struct DemoContext;
struct RenderTarget;

// The application's scene objects: built once, never destroyed. Null until built.
struct SceneTable {
    Scene* loading = nullptr;
    Scene* logo = nullptr;
    Scene* island = nullptr;
    Scene* water = nullptr;
    Scene* shark = nullptr;
    Scene* twirl = nullptr;
    Scene* moon = nullptr;
    RenderTarget* target = nullptr; // the one offscreen buffer, passed to every render
};

extern SceneTable sceneTable;

// The presentation scenes in the frame driver's order: Logo, Island, Moon, Twirl, Shark, Water.
// Scenes not built are null.
std::array<Scene*, 6> scenesInRenderOrder();
// The built scene of that kind, or null.
Scene* scheduledScene(SceneId id);

// Constructors of the scene classes. A scene class joins the presentation by filling its
// entry in scene_table.cpp; an empty entry is skipped by the build sequence.
using SceneFactory = Scene* (*)();
struct SceneFactories {
    SceneFactory loading = nullptr;
    SceneFactory logo = nullptr;
    SceneFactory island = nullptr;
    SceneFactory water = nullptr;
    SceneFactory shark = nullptr;
    SceneFactory twirl = nullptr;
    SceneFactory moon = nullptr;
};

extern SceneFactories sceneFactories;

constexpr int32_t kPreviewRunMode = -1;

// Builds and loads the loading screen, first of all.
void buildLoadingScene(DemoContext& ctx);

// Builds and loads the presentation scenes, each loaded before the next is built:
// preview (runMode -1): the previewed scene alone, then initMusic; the flags of every scene
// before it set (setPreviewHandoverFlags).
// full: Logo, Island, Water, initMusic, Shark, Twirl, Moon; every flag cleared.
// initMusic (may be null) is where the caller starts the music system when music is enabled.
void buildScenes(DemoContext& ctx, int32_t runMode, void (*initMusic)(),
                 SceneId previewed = SceneId::Logo);

// Load-progress callback: renders the loading scene with progressStep x 0.728 as its step and
// shows the frame at once, then calls loadStepWatcher when one is set.
void reportLoadProgress(double progressStep);
// Looks in between load steps (a capture ends itself here when a signal asked it to stop while
// loading); null by default.
extern void (*loadStepWatcher)();
