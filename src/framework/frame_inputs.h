// The per-frame input record: written by the frame driver, copied by every scene.
#pragma once

constexpr int kSpectrumBins = 512;

struct FrameInputs {
    double lookX = 0.0; // (cursor x - 400) * 0.0175; 0 during full-mode dispatch
    double lookY = 0.0; // (cursor y - 300) * 7/300; 0 during full-mode dispatch
    double wheel = 0.0; // mouse-wheel accumulator (time-warp factor)
    double freeX = 0.0; // free camera
    double freeY = 0.0;
    double freeZ = 0.0;                 // wheel accumulator while the left button is held
    float spectrum[kSpectrumBins] = {}; // this frame's spectrum, lowest frequency first
    double aux = 0.0; // a value of the scene's choosing, shown by the developer readout
};

// The one global record, constructed before main runs.
extern FrameInputs frameInputs;
