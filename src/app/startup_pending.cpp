// Start-up steps whose owners are not built yet. Each is replaced by the real routine when its
// part of the system lands (GPU-program runtime, loading scene and load progress, render target,
// texture loader, scene construction, music player); until then the presentation has no scenes and
// every frame is a cleared screen.
#include "app/startup.h"

#include "framework/demo_context.h"

void loadSharedTextures(DemoContext&) {}
