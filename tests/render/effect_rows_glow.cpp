// Rows of the glow chain's fragment effects: runGlowFeedback binds each with its work texture on
// "decal" and sets nothing else.
#include "effect_table.h"

namespace effectrows {
namespace {

// clang-format off
const EffectRows rows("glow", {
    {"fragment_Blur256.cpp", kFragment, {{"decal", kSampler2D}}},
    {"fragment_Blur256_anisotropic.cpp", kFragment, {{"decal", kSampler2D}}},
    {"fragment_Blur_circular.cpp", kFragment, {{"decal", kSampler2D}}},
    {"fragment_Depthfield2.cpp", kFragment, {{"decal", kSampler2D}}},
});
// clang-format on

} // namespace
} // namespace effectrows
