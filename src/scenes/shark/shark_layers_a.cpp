#include "scenes/shark/shark_layers_a.h"

#include "framework/demo_context.h"
#include "scenes/shark/shark_scene.h"

void drawSharkLayersA(SharkScene& scene, DemoContext& ctx) {
    (void)scene;
    (void)ctx;
}
