// The second half of the water scene fills this file (see water_late_layers.h). Until then every
// layer draws nothing.
#include "scenes/water/water_late_layers.h"

#include "framework/demo_context.h"
#include "scenes/water/water_scene.h"

void drawWaterLateLayers(WaterScene&, DemoContext&) {}

void drawWaterRisingPieces(WaterScene&, DemoContext&) {}

void drawWaterTipPiece(WaterScene&, DemoContext&) {}

void drawWaterBee(WaterScene&, DemoContext&) {}

void setWaterAdditiveState(WaterScene&, DemoContext&) {}

void drawWaterBouncingCube(WaterScene&, DemoContext&) {}

void drawWaterFish(WaterScene&, DemoContext&) {}

void beginWaterSprites(WaterScene&, DemoContext&) {}

void drawWaterDust(WaterScene&, DemoContext&) {}

void drawWaterTipSparksAndClouds(WaterScene&, DemoContext&) {}

void drawWaterLightCones(WaterScene&, DemoContext&) {}
