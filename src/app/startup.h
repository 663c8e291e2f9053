// The one-time start-up that runs inside window creation, with the GL context current.
#pragma once

// Fixed GL state, then initDemo; always true.
bool initGlDefaults();
// Builds and loads everything, starts the music and the clocks. Failures end the process.
void initDemo();

// Where the presentation clock starts: 0, or for a preview the previewed scene's first active
// time in the schedule (the music starts there too).
double presentationStartTime();

// Seconds the loading of the scenes took (shown by the load report).
extern double loadDuration;

// Shows the warning box when the extension string lacks "fragment_program"; true when it did.
bool warnIfNoFragmentPrograms(const char* extensions);

// ---- start-up steps implemented by the subsystems that own them
struct DemoContext;
void setGpuProgramOptions();                    // fragment profile options, developer checks
void buildLoadingScreen(DemoContext& ctx);      // LoadingScene + progressCallback
void initSharedRenderTarget(DemoContext& ctx);  // the offscreen buffer
void loadSharedTextures(DemoContext& ctx);      // texture base 0, camera marks, film grain
void buildPreviewScenes(DemoContext& ctx);      // the previewed scene alone, music init, flags
void buildPresentationScenes(DemoContext& ctx); // six scenes, music init after the third
void initMusic();                               // the music system and track
void startMusic();                              // from the beginning
void seekMusic(double seconds);                 // play from there instead
