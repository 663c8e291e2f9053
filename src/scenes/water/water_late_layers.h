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

class WaterScene;
struct DemoContext;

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
