// Rows of the loading screen. Its scene pass draws through the anisotropic blur's slot, so the
// pass hands that fragment-only effect the camera and light positions as well.
#include "effect_table.h"

namespace effectrows {
namespace {

// clang-format off
const EffectRows rows("loading", {
    {"fragment_Blur256_anisotropic.cpp", kFragment, {{"CameraPos", kVec3}, {"LightPos", kVec3}}},
});
// clang-format on

} // namespace
} // namespace effectrows
