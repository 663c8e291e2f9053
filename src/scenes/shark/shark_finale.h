// The shark scene's finale layer routine (from second 79): strands on nine spring chains,
// morphing faces, walking apes, a school of sharks and their wakes, credit cards.
#pragma once

class SharkScene;
struct DemoContext;

// Drawn inside the shadowed pass right after drawSharkLayersA.
void drawSharkLayersB(SharkScene& scene, DemoContext& ctx);
