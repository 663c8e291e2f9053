// The finale fills this routine; until then it draws nothing.
#include "scenes/shark/shark_finale.h"

#include "framework/demo_context.h"
#include "scenes/shark/shark_scene.h"

void drawSharkLayersB(SharkScene& scene, DemoContext& ctx) {
    (void)scene;
    (void)ctx;
}
