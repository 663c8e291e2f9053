// An untextured round tube along a spline whose radius follows the spline's second channel, so a
// path built with radii there tapers, swells or closes. The strands and the stalks of the water
// scene are drawn with it.
#pragma once

#include "math/spline.h"
#include "math/vector3.h"

#include <cstdint>
#include <vector>

// The rings of one tube, as the tube routine draws them: ring pair j is the triangle strip of
// vertices [2 (sides + 1) j, 2 (sides + 1) (j + 1)), alternately on the near and the far ring.
struct TubeRings {
    int32_t ringCount = 0; // ring pairs
    int32_t sides = 0;
    std::vector<float> positions; // three floats per vertex
    std::vector<float> normals;
};

// The ring pairs of the tube over the path parameters from .. to with R rings per unit and S
// sides. Sets the path to evaluate two channels. Nothing (ringCount 0) when R is below 1 (the
// routine would divide by it) or the ring count comes out below 1 or undefined (a `to` of 0).
// The ring count is R f / to + R with f the fraction of `to`, so never above 2 R.
void buildTaperedTube(Spline& path, const Vector3& up, const double* from, const double* to,
                      int32_t ringsPerUnit, int32_t sides, TubeRings& out);

// Builds and draws the tube: one triangle strip per ring pair, with normals, in the current
// colour. Sent as one indexed triangle batch that rasterises exactly as the strips do.
void drawTaperedTube(Spline& path, const Vector3& up, const double* from, const double* to,
                     int32_t ringsPerUnit, int32_t sides);
