// Process-wide singletons of the framework: they exist from static construction on.
#include "framework/demo_context.h"
#include "framework/frame_inputs.h"
#include "framework/handover.h"

DemoContext demoContext;
FrameInputs frameInputs;

bool logoDone = false;
bool islandDone = false;
bool moonDone = false;
bool twirlDone = false;
bool waterDone = false;
bool demoEnded = false;

void setHandoverFlags(bool logo, bool island, bool moon, bool twirl, bool water, bool ended) {
    logoDone = logo;
    islandDone = island;
    moonDone = moon;
    twirlDone = twirl;
    waterDone = water;
    demoEnded = ended;
}
