// The logo scene's beam network: its starting layout, growth, the head-collision rule, the
// branching limit and beams appended in the middle of an update.
#include "math/random.h"
#include "scenes/logo/beam_network.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

namespace {

// A beam set up by hand: no random draws, markers clear.
Beam handBeam(Vector3 origin, Vector3 direction, double length, double speed) {
    Beam beam;
    beam.origin = origin;
    normalize(direction);
    beam.direction = direction;
    beam.startDirection = direction;
    beam.length = length;
    beam.progress = 1.0;
    beam.speed = speed;
    beam.active = true;
    beam.id = 6;
    for (double& value : beam.randomValues) {
        value = 1.0;
    }
    return beam;
}

TEST(BeamNetworkBuild, TwentyOneBeamsFromRingAndComb) {
    seedRandom(11);
    BeamNetwork network;
    network.build();
    ASSERT_EQ(network.beams.size(), 21u);
    EXPECT_EQ(network.activeCount, 0);

    // Ring beams in order: i = 0, 1, (1's second), 2, 3, (3's second), ...
    int index = 0;
    for (int i = 0; i < 10; ++i) {
        const int copies = (i % 2 == 1) ? 2 : 1;
        for (int c = 0; c < copies; ++c, ++index) {
            const Beam& beam = network.beams[index];
            const double a = i * 0.6283185307179586 + 0.01 * c;
            EXPECT_NEAR(beam.origin.x, 3.0 * std::sin(a), 1e-5) << "beam " << index;
            EXPECT_NEAR(beam.origin.y, 3.0 * std::cos(a), 1e-5) << "beam " << index;
            // Pointing inwards, tilted a little along +x by its random draw.
            const double inwards =
                -(beam.direction.x * std::sin(a) + beam.direction.y * std::cos(a));
            EXPECT_GT(inwards, 0.99) << "beam " << index;
        }
    }
    for (int j = -3; j <= 2; ++j, ++index) {
        const Beam& beam = network.beams[index];
        EXPECT_FLOAT_EQ(beam.origin.x, 1.3f);
        EXPECT_FLOAT_EQ(beam.origin.y, static_cast<float>(0.04 * j));
        EXPECT_FLOAT_EQ(beam.direction.x, -1.0f);
        EXPECT_FLOAT_EQ(beam.direction.y, 0.0f);
    }
    for (const Beam& beam : network.beams) {
        EXPECT_TRUE(beam.active);
        EXPECT_EQ(beam.length, 0.0);
        EXPECT_EQ(beam.progress, 1.0);
        EXPECT_EQ(beam.speed, 0.5);
        EXPECT_EQ(beam.id, 6);
        EXPECT_EQ(beam.origin.z, 0.0f);
        EXPECT_EQ(beam.direction.z, 0.0f);
    }
}

// The shared generator written out on its own (state * 214013 + 2531011, 15 bits over 32767), so
// the tests below can name the exact draw each value must come from.
struct Draws {
    explicit Draws(uint32_t seed) : state(seed) {}
    double next() {
        state = state * 214013u + 2531011u;
        return double((state >> 16) & 0x7FFF) * (1.0 / 32767.0);
    }
    uint32_t state;
};

// Seed 11: per ring position a discarded draw, the tilt r, then ten values for each beam started
// (the odd positions start a second one); the comb's beams take ten each after the ring.
TEST(BeamNetworkBuild, EveryValueComesFromItsOwnDrawInOrder) {
    seedRandom(11);
    BeamNetwork network;
    network.build();
    ASSERT_EQ(network.beams.size(), 21u);
    Draws draws(11);
    size_t index = 0;
    for (int i = 0; i < 10; ++i) {
        draws.next(); // discarded
        const double r = draws.next();
        const double a = i * 0.6283185307179586;
        Vector3 d(float(-std::sin(a)), float(-std::cos(a)), 0.0f);
        normalize(d);
        Vector3 expected(float(d.x + 0.1 * r), d.y, 0.0f);
        normalize(expected);
        for (int copy = 0; copy < 2; ++copy) {
            double values[10];
            for (double& v : values) {
                v = draws.next();
            }
            if (copy == 1 && i % 2 == 0) {
                continue; // started, drawn, dropped
            }
            const Beam& beam = network.beams[index++];
            EXPECT_EQ(beam.direction.x, expected.x) << "ring " << i;
            EXPECT_EQ(beam.direction.y, expected.y) << "ring " << i;
            for (int k = 0; k < 10; ++k) {
                EXPECT_EQ(beam.randomValues[k], values[k]) << "ring " << i << " value " << k;
            }
        }
    }
    for (; index < 21; ++index) {
        for (int k = 0; k < 10; ++k) {
            EXPECT_EQ(network.beams[index].randomValues[k], draws.next()) << "comb " << index;
        }
    }
    EXPECT_EQ(randomUnit(), draws.next()); // nothing drawn beyond
}

// One branch: the side draw, a discarded draw, the speed draw, then the new beam's ten values.
TEST(BeamNetworkUpdate, BranchDrawsSideDiscardSpeedThenItsValues) {
    for (const uint32_t seed : {5u, 15839u}) { // first draws 0.002 and 0.58
        BeamNetwork network;
        Beam beam = handBeam(Vector3(0, 0, 0), Vector3(1, 0, 0), 0.5, 0.5);
        beam.randomValues[0] = 0.0;
        network.beams.push_back(beam);
        seedRandom(seed);
        network.update(0.0);
        ASSERT_EQ(network.beams.size(), 2u);
        const Beam& branch = network.beams[1];
        Draws draws(seed);
        const double side = draws.next();
        draws.next(); // discarded
        const double speed = draws.next();
        const float y = side < 0.5 ? -1.0f : 1.0f; // (0, 0, -1) x (1, 0, 0) = (0, -1, 0)
        EXPECT_EQ(branch.direction.x, 0.0f) << seed;
        EXPECT_EQ(branch.direction.y, y) << seed;
        EXPECT_FLOAT_EQ(branch.origin.x, 0.5f) << seed;
        EXPECT_FLOAT_EQ(branch.origin.y, 0.001f * y) << seed;
        EXPECT_DOUBLE_EQ(branch.speed, (speed * 0.25 + 0.75) * 0.5) << seed;
        for (int k = 0; k < 10; ++k) {
            EXPECT_EQ(branch.randomValues[k], draws.next()) << seed << " value " << k;
        }
        EXPECT_EQ(randomUnit(), draws.next()) << seed;
    }
}

TEST(BeamNetworkBuild, SecondRingBeamDrawsItsRandomValuesEvenWhenDropped) {
    // Per ring position: two draws for the direction and ten for each of the two beams started;
    // then ten per comb beam. The generator must stand where 280 draws leave it.
    seedRandom(11);
    BeamNetwork network;
    network.build();
    const int afterBuild = randomInt();
    seedRandom(11);
    for (int i = 0; i < 10 * 22 + 6 * 10; ++i) {
        randomInt();
    }
    EXPECT_EQ(afterBuild, randomInt());
}

TEST(BeamNetworkUpdate, ZeroStepGrowsNothing) {
    seedRandom(11);
    BeamNetwork network;
    network.build();
    network.update(0.0);
    EXPECT_EQ(network.activeCount, 21);
    for (int frame = 0; frame < 5; ++frame) {
        network.update(0.0);
    }
    EXPECT_EQ(network.beams.size(), 21u);
    for (const Beam& beam : network.beams) {
        EXPECT_LE(beam.length, 0.0);
    }
}

TEST(BeamNetworkUpdate, GrowsAndBranchesOverTime) {
    seedRandom(11);
    BeamNetwork network;
    network.build();
    for (int frame = 0; frame < 600; ++frame) {
        network.update(0.25 / 60.0);
    }
    EXPECT_GT(network.beams.size(), 21u);
    int stopped = 0;
    for (const Beam& beam : network.beams) {
        stopped += beam.active ? 0 : 1;
        EXPECT_LE(std::fabs(beam.origin.x), 4.01f);
        EXPECT_LE(std::fabs(beam.origin.y), 4.01f);
    }
    EXPECT_GT(stopped, 0);
}

// Beam 0 runs along +x with its head at x = 1; beam 1 stands across it at x = crossX.
struct CollisionCase {
    float crossX;
    bool stops;
};

class BeamCollision : public testing::TestWithParam<CollisionCase> {};

TEST_P(BeamCollision, OnlyACrossingInTheLastTwoPercentStopsTheBeam) {
    const CollisionCase c = GetParam();
    BeamNetwork network;
    network.activeCount = 100; // no branching in this update
    network.beams.push_back(handBeam(Vector3(0, 0, 0), Vector3(1, 0, 0), 1.0, 0.0));
    network.beams.push_back(handBeam(Vector3(c.crossX, -1, 0), Vector3(0, 1, 0), 2.0, 0.0));
    network.update(0.1);
    EXPECT_EQ(network.beams[0].active, !c.stops);
    EXPECT_NEAR(network.beams[0].length, c.stops ? 0.999 : 1.0, 1e-9);
    EXPECT_TRUE(network.beams[1].active);
}

INSTANTIATE_TEST_SUITE_P(Crossings, BeamCollision,
                         testing::Values(CollisionCase{0.995f, true},  // s = 0.995
                                         CollisionCase{0.985f, true},  // s = 0.985
                                         CollisionCase{0.975f, false}, // s = 0.975
                                         CollisionCase{0.5f, false},   // earlier on the beam
                                         CollisionCase{1.2f, false})); // beyond the head

TEST(BeamNetworkUpdate, ParallelBeamsOnSeparateLinesDoNotStopEachOther) {
    BeamNetwork network;
    network.activeCount = 100;
    network.beams.push_back(handBeam(Vector3(0, 0, 0), Vector3(1, 0, 0), 1.0, 0.0));
    network.beams.push_back(handBeam(Vector3(0, 0.5f, 0), Vector3(1, 0, 0), 1.0, 0.0));
    network.update(0.1);
    EXPECT_TRUE(network.beams[0].active);
    EXPECT_TRUE(network.beams[1].active);
}

TEST(BeamNetworkUpdate, BranchingWaitsWhileOneHundredBeamsWereActive) {
    for (const int previous : {100, 150, 99}) {
        BeamNetwork network;
        network.activeCount = previous;
        Beam beam = handBeam(Vector3(0, 0, 0), Vector3(1, 0, 0), 1.0, 0.5);
        beam.randomValues[0] = 0.0; // branch point 0 lies at length 0.3
        network.beams.push_back(beam);
        seedRandom(5);
        network.update(0.01);
        EXPECT_EQ(network.beams.size(), previous < 100 ? 2u : 1u) << "previous " << previous;
        EXPECT_EQ(network.activeCount, previous < 100 ? 2 : 1) << "previous " << previous;
    }
}

TEST(BeamNetworkUpdate, BranchAppendedDuringAnUpdateIsHandledInIt) {
    BeamNetwork network;
    Beam beam = handBeam(Vector3(0, 0, 0), Vector3(1, 0, 0), 1.0, 0.5);
    beam.randomValues[0] = 0.0;
    network.beams.push_back(beam);
    seedRandom(5);
    network.update(0.1);
    ASSERT_EQ(network.beams.size(), 2u);
    EXPECT_EQ(network.beams[0].markers[0], 1);
    const Beam& branch = network.beams[1];
    // Counted as active and advanced once in the same update.
    EXPECT_EQ(network.activeCount, 2);
    EXPECT_TRUE(branch.active);
    EXPECT_NEAR(branch.length, branch.speed * 0.1, 1e-9);
    EXPECT_GE(branch.speed, 0.75 * 0.5);
    EXPECT_LE(branch.speed, 0.5);
    EXPECT_EQ(branch.id, 5);
    // At right angles in the xy plane, leaving from the parent's head as it stood after this
    // update's advance (length 1.05).
    EXPECT_NEAR(std::fabs(branch.direction.y), 1.0, 1e-6);
    EXPECT_NEAR(branch.direction.x, 0.0, 1e-6);
    EXPECT_NEAR(branch.origin.x, 1.05, 1e-5);
    EXPECT_NEAR(std::fabs(branch.origin.y), 0.001, 1e-6);
    // The marker stays set: no second branch from the same point.
    network.update(0.1);
    EXPECT_EQ(network.beams.size(), 2u);
}

} // namespace
