// Start-up steps whose owners are not built yet. Each is replaced by the real routine when its
// part of the system lands (GPU-program runtime, loading scene and load progress, render target,
// texture loader, scene construction, music player); until then the presentation has no scenes and
// every frame is a cleared screen.
#include "app/startup.h"

#include "framework/demo_context.h"
#include "framework/handover.h"

void setGpuProgramOptions() {}

void buildLoadingScreen(DemoContext&) {}

void initSharedRenderTarget(DemoContext&) {}

void loadSharedTextures(DemoContext&) {}

void buildPreviewScenes(DemoContext&) {
    setHandoverFlags(true, true, true, true, true, false);
}

void buildPresentationScenes(DemoContext&) {
    setHandoverFlags(false, false, false, false, false, false);
}

void startMusic() {}
