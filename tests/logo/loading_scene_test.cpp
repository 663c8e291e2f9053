// The loading screen: its clock follows load progress only, and the picture fades in and out over
// that clock while the swarm band keeps drawing.
#include "framework/frame_inputs.h"
#include "scenes/loading/loading_scene.h"

#include "support/scene_fixture.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using scenetest::rowStats;

TEST(LoadingFade, RisesHoldsAndFalls) {
    const struct {
        double t;
        double fade;
    } cases[] = {{-1.0, 0.0}, {0.0, 0.0}, {1.0, 0.6},  {1.7, 1.0},
                 {2.2, 1.0},  {2.7, 0.6}, {3.45, 0.0}, {5.0, 0.0}};
    for (const auto& c : cases) {
        EXPECT_NEAR(loadingFade(c.t), c.fade, 1e-9) << "t = " << c.t;
    }
}

class LoadingSceneTest : public scenetest::SceneTest {};

// The swarm as the pass copied it (the band's texture): RGB sum over the 800 x 600 copy.
double swarmCopyBrightness(DemoContext& ctx) {
    glBindTexture(GL_TEXTURE_2D, ctx.textureNames[ctx.textureBase + kLoadingScreenCopy]);
    std::vector<unsigned char> texels(1024 * 1024 * 3);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGB, GL_UNSIGNED_BYTE, texels.data());
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    double sum = 0.0;
    for (int y = 0; y < 600; ++y) {
        for (int x = 0; x < 800 * 3; ++x) {
            sum += texels[static_cast<size_t>(y) * 1024 * 3 + x];
        }
    }
    return sum;
}

TEST_F(LoadingSceneTest, PictureFadesWithLoadProgressWhileTheSwarmDrifts) {
    ctx.loadFilmTexture();
    LoadingScene scene;
    scene.load(ctx);
    EXPECT_EQ(scene.localTime, 0.0);
    FrameInputs inputs;

    // No progress: the clock stays at 0, where the picture and the flicker are invisible and the
    // swarm still lies off to the right of the band.
    double amount = 0.0;
    scene.render(&amount, target(), ctx, &inputs);
    EXPECT_EQ(scene.localTime, 0.0);
    EXPECT_EQ(scene.frameCount, 1);
    const auto atStart = rowStats(frame(), 0, 600);
    EXPECT_LT(atStart.mean, 3.0);

    // One texture load's worth of progress moves the clock by 0.3 x 0.728 x 0.1.
    amount = 0.728 * 0.1;
    scene.render(&amount, target(), ctx, &inputs);
    EXPECT_NEAR(scene.localTime, 0.02184, 1e-12);

    // At 2 s the picture is at full strength and the swarm has drifted into view.
    scene.setTime(2.0);
    amount = 0.0;
    scene.render(&amount, target(), ctx, &inputs);
    EXPECT_GT(rowStats(frame(), 0, 600).mean, atStart.mean + 8.0);
    EXPECT_GT(swarmCopyBrightness(ctx), 0.0);

    // Faded out again past 3.45 s.
    scene.setTime(4.0);
    scene.render(&amount, target(), ctx, &inputs);
    EXPECT_LT(rowStats(frame(), 0, 600).mean, atStart.mean + 3.0);
}

} // namespace
