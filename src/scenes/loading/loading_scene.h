// The loading screen: rendered only from the load-progress callback while the presentation
// scenes load, so its clock moves one small step per loaded asset. A swarm of tumbling squares
// drifts across a blurred band while the loading picture fades in and out over a dark halo.
#pragma once

#include "framework/scene.h"
#include "scenes/common/scene_clock.h"

#include <cstdint>

struct DemoContext;
struct FrameInputs;
struct RenderTarget;

// Texture and effect slots of the loading screen.
enum LoadingSlot : int32_t {
    kLoadingPicture = 910,
    kLoadingGlowA = 1000, // 128 x 128 render textures
    kLoadingGlowB = 1001,
    kLoadingScreenCopy = 1900, // 1024 x 1024 render texture
    kLoadingDepth = 902,       // never created: the pass has no caster
    kLoadingBlurProgram = 910,
    kLoadingAnisotropicBlurProgram = 912,
};

// The clock has no start or end and is never scheduled (its phase stays Waiting); frameCount
// counts renders from 0.
class LoadingScene : public Scene, public SceneClock {
public:
    // The loading clock is its localTime alone: a time set here is where the next step adds on.
    void setTime(const double& t) override { localTime = clockSum = t; }
    // `amount` is the load-progress amount, not a frame step: the clock advances by 0.3 x it.
    void render(double* amount, RenderTarget& target, DemoContext& ctx,
                FrameInputs* inputs) override;
    void load(DemoContext& ctx) override;

    int32_t slotBase = 900;
};

// The picture's strength over the loading clock: rises to 1 at 1.667 s, holds until 2.2 s and
// falls to 0 at 3.45 s.
double loadingFade(double t);

Scene* makeLoadingScene();
