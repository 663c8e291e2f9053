// The second half of the water scene fills this file: the layers the early-layer routine calls at
// their places in its drawing order (rising pieces, tip piece, bee, bouncing cube, fish, dust,
// tip sparks and clouds, light cones), and the music-box layers that the receiver callback draws
// before the early layers.
//
// Every routine reads the scene time from scene.localTime and draws inside the shadowed pass with
// the offscreen buffer current. The early-layer routine owns the gates around them: the group
// from the tip piece to the fish runs only while t > 21, after seedRandom(1000); each routine
// keeps its own window of t.
#pragma once

#include "math/vector3.h"

class WaterScene;
struct DemoContext;

// The pole of the bee's drop term 30 / (t - 28.1).
constexpr double kWaterBeePole = 28.1;

// Music box, hourglass, clockwork, light strings and the upper sky; from 61 s.
void drawWaterLateLayers(WaterScene& scene, DemoContext& ctx);

// Seventeen tumbling ground pieces rising through 30 units (25 < t < 45).
void drawWaterRisingPieces(WaterScene& scene, DemoContext& ctx);
// The piece turning on tip 1 (t < 35).
void drawWaterTipPiece(WaterScene& scene, DemoContext& ctx);
// The bee dropping in and hovering (28 < t < 34), then the state the additive layers start from.
void drawWaterBee(WaterScene& scene, DemoContext& ctx);
// Depth writes off, additive blending, depth test on.
void setWaterAdditiveState(WaterScene& scene, DemoContext& ctx);
// The glass cube bouncing above tip 1 (t < 35).
void drawWaterBouncingCube(WaterScene& scene, DemoContext& ctx);
// Eleven fish down the axis, round it and away (t < 38).
void drawWaterFish(WaterScene& scene, DemoContext& ctx);
// Point-sprite state for the dust, the tip sparks and the tip clouds.
void beginWaterSprites(WaterScene& scene, DemoContext& ctx);
// Green dust rising through 24 units (t < 55.8).
void drawWaterDust(WaterScene& scene, DemoContext& ctx);
// Sparks and clouds streaming from the holder tips, points from the thin tips.
void drawWaterTipSparksAndClouds(WaterScene& scene, DemoContext& ctx);
// Faint cones of light from the thin stalks' tips (t > 15).
void drawWaterLightCones(WaterScene& scene, DemoContext& ctx);

// ---- the pieces the layers above are made of, for the tests --------------------------------

// Whether the bee is drawn at t: only after the pole of its drop term and before 34 s.
bool waterBeeDrawn(double t);
// The bee's place: hovering near the axis, rising slowly, after dropping in from far above. The
// drop term is held at 600 within 50 ms after the pole, so the offset is finite for every t.
Vector3 waterBeeOffset(double t);
// One frame of the bouncing cube with the scene's scaled step: falling from 24 s under a pull
// of 15, thrown up at 14.95 when it reaches its floor (offset z = 0), its squash recovering.
void stepWaterCube(WaterScene& scene, double t);
// The cube's vertical scale factor: squashed on impact, stretched while it rises.
double waterCubeStretch(const WaterScene& scene);
