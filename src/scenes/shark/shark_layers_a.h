// The shark scene's first layer routine (seconds 0.08 to 100): the aquarium and intro captures,
// then tumbling boxes, the sky, clouds and birds, lamps, branch tree B, the floating boxes with
// the aquarium and its sharks, coils, branch tree A and the falling polaroids.
#pragma once

class SharkScene;
struct DemoContext;

// Drawn inside the shadowed pass; does nothing outside 0.08 <= t < 100.
void drawSharkLayersA(SharkScene& scene, DemoContext& ctx);
