// The water scene's early layers, drawn inside the shadowed pass after the music-box layers: sky,
// clouds, glow blob, the ground, the tassel and the stalks, the holders and the water surfaces,
// with the second half's layers called at their places (water_late_layers.h).
#pragma once

#include "math/vector3.h"

#include <cstdint>

class WaterScene;
struct DemoContext;

// The whole routine for the scene's localTime; nothing after 70.5 s.
void drawWaterEarlyLayers(WaterScene& scene, DemoContext& ctx);

// Stores ambient then diffuse red, green and blue into the context's material colours (read by
// applyMaterialColours).
void setMaterialColours(DemoContext& ctx, const double* ambientRed, const double* ambientGreen,
                        const double* ambientBlue, const double* diffuseRed,
                        const double* diffuseGreen, const double* diffuseBlue);

// ---- the ground (water_ground.cpp) ------------------------------------------------------------

// Byte offset into the fluid image (32 x 32 RGB) of the pixel that sets a ground point's height:
// column and row from the point's x and y over the 50 x 50 ground, clamped to the image.
int32_t groundReliefPixel(const Vector3& p);
// Heights of every ground point from the fluid's speed image: a funnel towards the centre with
// ripples where the fluid moves fast.
void raiseGroundRelief(WaterScene& scene);
// The lit ground triangles within the growing radius, dropping in index order from 53 s.
void drawGround(WaterScene& scene, DemoContext& ctx, double t);
// The first edge of every triangle within the edge front, glowing until 6.7 s.
void drawGroundEdges(WaterScene& scene, DemoContext& ctx, double t);
