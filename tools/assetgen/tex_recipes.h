// Texture recipes: each returns the picture (top row first) for one or more files of the pack.
#pragma once

#include "tex_image.h"

// Soft light sprites, gradients and screen layers (tex_glows.cpp).
Image roundGlow(int size, Rgb colour, float softness);
Image crossSparkle(int size);
Image starBurst(int size);
Image flowerGlow(int size);
Image softEllipse(int size, float aspect);
Image softSquare(int size);
Image beamGradient(int size);
Image tubeGradient(int size);
Image strandLine(int size);
Image projectedLines(int size);
Image streakStrips(int size, bool vertical);
Image borderVignette(int size);
Image ringPlanes(int size);
Image lightLeakOverlay(int size);
Image filmGrain(int size);

// Clouds, water, skies and materials (tex_nature.cpp).
Image cloudAtlas(int size, bool alpha);
Image cloudSprite(int size);
Image puffColour(int size);
Image puffAlpha(int size);
Image waterHeights(int size);
Image caustics(int size);
Image flowStreaks(int size);
Image starSkyFace(int size, int faceIndex, uint32_t seed, Rgb nebulaA, Rgb nebulaB, float density);
Image moonDisc(int size);
Image environmentMap(int size);
Image perforatedPlate(int size);
Image woodGrain(int size);
Image squaredTiles(int size);
Image faceMosaic(int size);

// Figures (tex_figures.cpp).
Image birdFrame(int size, int frame);
Image leafColour(int size);
Image leafAlpha(int size);
Image rose(int size);
Image barbedWire(int width, int height, bool alpha);
Image barbedRibbon(int width, int height);
Image sharkFin(int size);
Image sharkShadow(int size);
Image polaroidFrame(int size);
Image photograph(int size, int index);

// Typeset pictures (tex_text.cpp).
Image logoColour(int size);
Image logoAlpha(int size);
Image creditCard(int size, int index);
Image titleStrip(int size);
Image loadingPicture(int size);
