// Linked into every test executable: tests run headless by default (real GL on the offscreen
// video driver, the dummy audio device). A value already set in the environment is kept.
#include <cstdlib>

namespace {
struct HeadlessDefaults {
    HeadlessDefaults() {
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        setenv("SDL_AUDIODRIVER", "dummy", 0);
    }
} headlessDefaults;
} // namespace
