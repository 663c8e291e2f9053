// Hand-over flags that chain the scenes: each is set once by the scene that owns it and never
// cleared while running.
#pragma once

extern bool logoDone;
extern bool islandDone;
extern bool moonDone;
extern bool twirlDone;
extern bool waterDone;
extern bool demoEnded; // makes the frame driver end the process

void setHandoverFlags(bool logo, bool island, bool moon, bool twirl, bool water, bool ended);
