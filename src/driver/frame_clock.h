// The high-resolution wall clock that frame steps and the load duration are measured with.
#pragma once

#include <cstdint>

// Zeroes the accumulated time and takes the counter's current value as the reference.
void clockRestart();
// Seconds accumulated since the last restart, advanced to now. Every reading advances the clock,
// so the time between two readings belongs to the later one.
double clockElapsed();

// Where the readings come from; tests swap in a counter they control.
struct ClockSource {
    uint64_t (*counter)();
    uint64_t (*frequency)();
};
void setClockSource(const ClockSource& source);
void useDefaultClockSource();
