#include "driver/frame_clock.h"

#include <gtest/gtest.h>

namespace {

uint64_t fakeCount = 0;
uint64_t fakeFrequency = 1000;
int frequencyQueries = 0;

uint64_t fakeCounter() {
    return fakeCount;
}
uint64_t fakeCounterFrequency() {
    ++frequencyQueries;
    return fakeFrequency;
}

class FrameClock : public ::testing::Test {
protected:
    void TearDown() override { useDefaultClockSource(); }
};

} // namespace

TEST_F(FrameClock, ReadingsNeverGoBackAndRestartStartsNearZero) {
    clockRestart();
    double first = clockElapsed();
    EXPECT_GE(first, 0.0);
    EXPECT_LT(first, 0.001); // a few microseconds, not the machine's uptime
    double previous = first;
    for (int i = 0; i < 1000; ++i) {
        double now = clockElapsed();
        ASSERT_GE(now, previous);
        previous = now;
    }
}

TEST_F(FrameClock, AccumulatesSignedDifferencesAtTheFrequencyOfEachReading) {
    setClockSource({fakeCounter, fakeCounterFrequency});
    fakeCount = 5000;
    fakeFrequency = 1000;
    clockRestart();
    EXPECT_DOUBLE_EQ(clockElapsed(), 0.0);

    fakeCount += 1500;
    EXPECT_DOUBLE_EQ(clockElapsed(), 1.5);

    // The frequency is queried on every reading and applies to that reading's difference only.
    frequencyQueries = 0;
    fakeFrequency = 2000;
    fakeCount += 1000;
    EXPECT_DOUBLE_EQ(clockElapsed(), 2.0);
    EXPECT_EQ(frequencyQueries, 1);

    // A counter that steps back gives a negative difference, not a huge unsigned one.
    fakeCount -= 200;
    EXPECT_DOUBLE_EQ(clockElapsed(), 1.9);

    clockRestart();
    fakeCount += 20;
    EXPECT_DOUBLE_EQ(clockElapsed(), 0.01);
}
