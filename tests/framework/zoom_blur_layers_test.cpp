// The zoom blur as composite layers draws the picture of the stack of screen copies it stands for.
#include "assets/textures.h"
#include "framework/demo_context.h"
#include "render/composite.h"
#include "render/pipeline_savings.h"
#include "render/render_target.h"
#include "scenes/common/scene_helpers.h"

#include "support/scene_fixture.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <vector>

namespace {

// The OffscreenTest base supplies the ctx and the frame() capture used below, so both ways draw
// into the same window and are read back the same way.
class ZoomBlurLayersTest : public scenetest::OffscreenTest {};

TEST_F(ZoomBlurLayersTest, DrawTheStackOfScreenCopiesOneByOne) {
    // The layers name their texture by slot, so this slot of ctx.textureNames holds the test
    // texture's name until the end of the test clears it.
    constexpr int32_t kSlot = 73;
    // A screen copy with a pattern in its 800 x 600 corner, so every scale shows.
    std::vector<uint8_t> texels(1024 * 1024 * 3);
    for (size_t i = 0; i < texels.size(); ++i) {
        // Each byte mixes its index with its row (3072 = 1024 texels × 3 bytes), so neighbouring
        // rows differ and copies drawn at different scales do not land on the same values.
        texels[i] = static_cast<uint8_t>((i * 7 + (i / 3072) * 13) & 0xff);
    }
    GLuint texture = 0;
    glGenTextures(1, &texture);
    ctx.textureNames[kSlot] = texture;
    uploadRgbTexture(texture, 1024, 1024, texels.data());
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);

    const PipelineSavings saved = pipelineSavings;
    // The settings are copied first and restored after the loop, so other tests see them
    // unchanged.
    pipelineSavings.mergedComposite = false; // the layers one by one, as fixed function
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    loadScenePerspective(ctx);
    glMatrixMode(GL_MODELVIEW);
    glEnable(GL_TEXTURE_2D);
    glEnable(GL_BLEND);
    glDisable(GL_DEPTH_TEST);
    // Every count has to fit the kMaxZoomBlurCopies array the layer way fills.
    for (int32_t count : {1, 2, 5, 12}) {
        SCOPED_TRACE(count);
        scenetest::Frame pictures[2];
        for (int way = 0; way < 2; ++way) {
            glClear(GL_COLOR_BUFFER_BIT);
            glLoadIdentity();
            lookAtWindowOverlay();
            // Blending and texture are set inside the loop, before each way, so neither way
            // inherits state from the other's draw calls.
            glBlendFunc(GL_ONE, GL_ONE);
            glBindTexture(GL_TEXTURE_2D, texture);
            if (way == 0) {
                drawZoomBlurCopies(count);
            } else {
                CompositeLayer layers[kMaxZoomBlurCopies];
                ASSERT_EQ(zoomBlurLayers(count, kSlot, layers), count);
                drawCompositeLayers(ctx, layers, count);
            }
            pictures[way] = frame();
        }
        // At least 30% of the picture must be busy, so the equality below cannot pass on two blank
        // frames.
        EXPECT_GT(scenetest::busyShare(pictures[0]), 0.3);
        // The pictures must be equal exactly, with no tolerance.
        EXPECT_TRUE(pictures[0] == pictures[1]);
    }
    pipelineSavings = saved;
    glDisable(GL_BLEND);
    glLoadIdentity();
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glDeleteTextures(1, &texture);
    ctx.textureNames[kSlot] = 0;
}

} // namespace
