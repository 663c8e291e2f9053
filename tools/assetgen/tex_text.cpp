// Typeset pictures: the logo, the credit cards, the title strip and the loading picture.
#include "tex_recipes.h"

#include <algorithm>
#include <cstring>

namespace {
const char* kTitle = "TESSARVANE";

Gray blurred(Gray g, int radius) {
    blurWrap(g, radius, 3);
    return g;
}
} // namespace

// The logo: the title in wide-spaced capitals with a hairline above and below. The colour file
// carries a cool gradient, the alpha twin the letters plus a soft halo.
Image logoColour(int size) {
    Gray text = textMask(size, size, kTitle, 0.5f, 0.5f, size / 9, true, 0.12f);
    return shade(size, size, [&](float u, float v) {
        Rgb top{1.0f, 1.0f, 1.0f}, bottom{0.6f, 0.8f, 1.0f};
        float t = clamp01((v - 0.44f) / 0.12f);
        Rgb letters = mixRgb(top, bottom, t);
        float line = (std::fabs(v - 0.41f) < 0.002f || std::fabs(v - 0.59f) < 0.002f) &&
                     std::fabs(u - 0.5f) < 0.42f;
        float k = std::max(text.sampleWrap(u, v), line ? 0.8f : 0.0f);
        // Black around the letters: the strips that draw this picture without its alpha add it
        // onto the scene, so anything but black would show as a pale card behind the title.
        return mixRgb(Rgb{0.0f, 0.0f, 0.0f}, letters, k);
    });
}

Image logoAlpha(int size) {
    Gray text = textMask(size, size, kTitle, 0.5f, 0.5f, size / 9, true, 0.12f);
    Gray halo = blurred(text, std::max(2, size / 96));
    return shade(size, size, [&](float u, float v) {
        float line = (std::fabs(v - 0.41f) < 0.002f || std::fabs(v - 0.59f) < 0.002f) &&
                     std::fabs(u - 0.5f) < 0.42f;
        float k = std::max(std::max(text.sampleWrap(u, v), line ? 0.7f : 0.0f),
                           clamp01(halo.sampleWrap(u, v) * 1.4f) * 0.45f);
        return grey(k);
    });
}

// Four cards rising at the end: a heading and the names that go with it.
Image creditCard(int size, int index) {
    struct Card {
        const char* heading;
        const char* lines[3];
    };
    const Card cards[4] = {
        {"TESSARVANE", {"an audiovisual presentation", "in six scenes", ""}},
        {"CODE", {"the Tessarvane team", "C++ on SDL2 and Mesa", ""}},
        {"MUSIC", {"Solvenheart Tears", "stand-in track,", "synthesised in code"}},
        {"THANKS",
         {"SDL2 \xC2\xB7 Mesa \xC2\xB7 libvorbis", "kissfft \xC2\xB7 FreeType", "DejaVu fonts"}},
    };
    const Card& card = cards[index % 4];
    Image img = shade(
        size, size,
        [](float u, float v) {
            float x = std::fabs(u - 0.5f) * 2, y = std::fabs(v - 0.5f) * 2;
            float d = std::max(x, y);
            float frame = std::exp(-std::pow((d - 0.9f) * 150.0f, 2.0f)) * 0.6f;
            float paper = 0.06f + 0.04f * (1.0f - v);
            return Rgb{paper, paper * 1.05f, paper * 1.3f} + Rgb{0.7f, 0.8f, 1.0f} * frame;
        },
        2);
    const int headingSize =
        std::strlen(card.heading) > 6 ? size / 12 : size / 9; // stay inside the frame
    drawText(img, card.heading, 0.5f, 0.32f, headingSize, Rgb{1.0f, 0.95f, 0.85f}, true, 0.1f);
    for (int i = 0; i < 3; ++i) {
        if (card.lines[i][0]) {
            drawText(img, card.lines[i], 0.5f, 0.52f + 0.1f * i, size / 18, Rgb{0.8f, 0.85f, 0.95f},
                     false);
        }
    }
    return img;
}

// The title strip laid under the picture as the last scene begins.
Image titleStrip(int size) {
    Image img = shade(size, size, [](float u, float v) {
        float band = std::exp(-std::pow((v - 0.5f) * 4.0f, 2.0f));
        float lines = std::exp(-std::pow((v - 0.36f) * 400.0f, 2.0f)) +
                      std::exp(-std::pow((v - 0.64f) * 400.0f, 2.0f));
        float fade = smoothstep(0.0f, 0.15f, u) * smoothstep(0.0f, 0.15f, 1.0f - u);
        return Rgb{0.1f, 0.12f, 0.16f} * band + grey(0.5f * lines * fade);
    });
    drawText(img, "SOLVENHEART", 0.5f, 0.46f, size / 10, Rgb{0.95f, 0.95f, 1.0f}, true, 0.15f);
    drawText(img, "tessarvane \xC2\xB7 the last scene", 0.5f, 0.56f, size / 24,
             Rgb{0.7f, 0.75f, 0.85f}, false, 0.1f);
    return img;
}

// Shown while the scenes load: a ring of small squares (like the swarm behind it), the title
// and a caption, light on black.
Image loadingPicture(int size) {
    Image img = shade(
        size, size,
        [](float u, float v) {
            float x = u - 0.5f, y = v - 0.42f;
            float r = std::hypot(x, y);
            float k = 0;
            for (int i = 0; i < 24; ++i) {
                float ang = 2 * kPi * i / 24.0f;
                float cx = 0.2f * std::cos(ang), cy = 0.2f * std::sin(ang);
                float rot = ang * 2.0f;
                float dx = (x - cx) * std::cos(rot) + (y - cy) * std::sin(rot);
                float dy = -(x - cx) * std::sin(rot) + (y - cy) * std::cos(rot);
                float sq = std::max(std::fabs(dx), std::fabs(dy));
                float s = 0.012f + 0.006f * std::sin(ang * 3.0f);
                k = std::max(k, (1.0f - smoothstep(s - 0.002f, s + 0.002f, sq)) *
                                    (0.4f + 0.6f * (i % 3 == 0)));
            }
            float glow = 0.15f * std::exp(-std::pow((r - 0.2f) * 25.0f, 2.0f));
            return Rgb{0.9f, 0.8f, 0.7f} * k + Rgb{0.5f, 0.35f, 0.25f} * glow;
        },
        2);
    drawText(img, "TESSARVANE", 0.5f, 0.76f, size / 12, Rgb{0.95f, 0.92f, 0.88f}, true, 0.12f);
    drawText(img, "loading", 0.5f, 0.85f, size / 26, Rgb{0.6f, 0.55f, 0.5f}, false, 0.3f);
    return img;
}
