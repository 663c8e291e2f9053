#include "driver/frame_clock.h"

#include "platform/platform.h"

namespace {

ClockSource source{platformCounter, platformCounterFrequency};

// 0 before the first restart, so the first reading is the counter's whole value in seconds.
uint64_t lastCount = 0;
double accumulated = 0.0;

} // namespace

void clockRestart() {
    accumulated = 0.0;
    lastCount = source.counter();
}

double clockElapsed() {
    uint64_t now = source.counter();
    uint64_t frequency = source.frequency(); // queried on every reading
    int64_t difference = static_cast<int64_t>(now - lastCount);
    accumulated += static_cast<double>(difference) / static_cast<double>(frequency);
    lastCount = now;
    return accumulated;
}

void setClockSource(const ClockSource& newSource) {
    source = newSource;
}

void useDefaultClockSource() {
    source = ClockSource{platformCounter, platformCounterFrequency};
}
