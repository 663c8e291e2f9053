// The island's receiver layers share this frame record; the layers are split over
// island_layers.cpp (strips, effect parameters, meshes, saw edges, sparks, glints, flashes) and
// island_layers_growth.cpp (paths, spirals, flowers, anchor glints, points, vines, overlay).
#pragma once

#include "framework/demo_context.h"
#include "math/vector3.h"
#include "scenes/island/island_scene.h"

#include <GL/gl.h>

struct IslandFrame {
    DemoContext& ctx;
    IslandScene& scene;
    double t;    // the scene's local time
    double step; // the scene's scaled step of this frame (sceneStep)
};

// float from double, as the GL calls take them.
inline float narrow(double v) {
    return static_cast<float>(v);
}

void drawIslandPaths(IslandFrame& f);
void drawIslandSpirals(IslandFrame& f);
void drawIslandFlowers(IslandFrame& f);
void drawAnchorGlints(IslandFrame& f);
void drawIslandPoints(IslandFrame& f);
void drawAnchorVines(IslandFrame& f);
void drawIslandOverlay(IslandFrame& f);
