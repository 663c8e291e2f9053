#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "math/spring_chain.h"

namespace {

// A hanging chain of five nodes, slightly stretched, pinned at nothing so every substep moves it.
void buildChain(SpringChain& chain, double substep) {
    chain.create(5);
    chain.connect(0.5, 40.0, 0.3);
    for (int i = 0; i < 5; ++i) {
        chain.setNode(i, 1.0 + 0.25 * i, Vector3(0.6f * i, 0.1f * i, 0.0f));
    }
    chain.substep = substep;
}

void applySubsteps(SpringChain& chain, double h, int count) {
    for (int c = 0; c < count; ++c) {
        for (Spring& s : chain.springs) {
            s.apply(h);
        }
    }
}

TEST(SpringChainStep, SubstepCountFollowsTruncationAndCap) {
    struct Case {
        double substep, dt, h;
        int substeps;
    };
    const Case cases[] = {
        {0.005, 0.0, 0.005, 1},        // a zero step still integrates once
        {0.005, 1.0, 0.005, 40},       // capped, not 201
        {0.005, 1.0 / 60.0, 0.005, 4}, // truncate(4.33)
        {0.015, 0.02, 0.015, 2},       // h is the substep itself, not dt / c
        {0.001, 0.012, 0.005, 3},      // substeps below 0.005 are raised to it
        {0.005, -0.004, 0.005, 0},     // truncate(0.2) = 0: nothing happens
        {0.005, -0.05, 0.005, 0},
    };
    for (const Case& c : cases) {
        SpringChain stepped, reference;
        buildChain(stepped, c.substep);
        buildChain(reference, c.substep);
        stepped.step(c.dt);
        applySubsteps(reference, c.h, c.substeps);
        for (int i = 0; i < 5; ++i) {
            const Vector3& a = stepped.nodes[i].position;
            const Vector3& b = reference.nodes[i].position;
            EXPECT_TRUE(a.x == b.x && a.y == b.y && a.z == b.z)
                << "substep " << c.substep << " dt " << c.dt << " node " << i;
        }
    }
}

TEST(SpringChainStep, HugeAndNonFiniteStepsAreBounded) {
    SpringChain a, b;
    buildChain(a, 0.005);
    buildChain(b, 0.005);
    a.step(1e300);
    applySubsteps(b, 0.005, 40);
    EXPECT_EQ(a.nodes[4].position.y, b.nodes[4].position.y);
    SpringChain c;
    buildChain(c, 0.005);
    const float before = c.nodes[4].position.y;
    c.step(std::nan(""));
    EXPECT_EQ(c.nodes[4].position.y, before);
}

TEST(SpringApply, RestLengthAtRestFeelsOnlyTheForce) {
    // Two nodes: each is integrated exactly once per substep, with g = force * mass of B.
    SpringChain chain;
    chain.create(2);
    chain.connect(1.0, 50.0, 2.0);
    chain.setNode(0, 2.0, Vector3(0, 0, 0));
    chain.setNode(1, 4.0, Vector3(1, 0, 0));
    chain.step(0.0);
    const float h = 0.005f, friction = 0.988f;
    for (int i = 0; i < 2; ++i) {
        const double mass = i == 0 ? 2.0 : 4.0;
        const float a = float(-9.81 * 4.0 / mass);
        const float v = (h * 0.5f) * (3.0f * a) * friction;
        const float dy = (h * 0.5f) * (3.0f * v);
        EXPECT_NEAR(chain.nodes[i].velocity.y, v, 1e-6f) << i;
        EXPECT_NEAR(chain.nodes[i].position.y, dy, 1e-7f) << i;
        EXPECT_EQ(chain.nodes[i].velocity.x, 0.0f) << i;
        EXPECT_NEAR(chain.nodes[i].previousAcceleration.y, a, 1e-5f) << i;
    }
}

TEST(SpringApply, StretchedSpringPullsNodesTogether) {
    SpringChain chain;
    chain.create(2);
    chain.connect(1.0, 10.0, 0.0);
    chain.setForce(Vector3(0, 0, 0));
    chain.setNode(0, 1.0, Vector3(0, 0, 0));
    chain.setNode(1, 1.0, Vector3(3, 0, 0));
    chain.step(0.0);
    // f = (3 - 1) * 10 = 20; s = (A - B) * f = (-60, 0, 0): A accelerates by +60, B by -60.
    EXPECT_NEAR(chain.nodes[0].previousAcceleration.x, 60.0f, 1e-4f);
    EXPECT_NEAR(chain.nodes[1].previousAcceleration.x, -60.0f, 1e-4f);
    EXPECT_GT(chain.nodes[0].position.x, 0.0f);
    EXPECT_LT(chain.nodes[1].position.x, 3.0f);
}

// Trajectories worked out independently in exact fractions from the integration rule: every value
// is a short binary fraction, so float arithmetic reproduces it exactly and any slip in the
// damping term, the weight, the order of the updates or the history shows. The chain lies on the
// x axis with force (-0.5, 0, 0), rest length 1, stiffness 1, damping 0.5, friction 0.5 and a
// substep of 0.5 s.
void buildExactChain(SpringChain& chain, const std::vector<float>& x,
                     const std::vector<double>& mass) {
    chain.create(int32_t(x.size()));
    chain.connect(1.0, 1.0, 0.5);
    chain.setForce(Vector3(-0.5f, 0.0f, 0.0f));
    for (Spring& s : chain.springs) {
        s.friction = 0.5;
    }
    for (size_t i = 0; i < x.size(); ++i) {
        chain.setNode(int32_t(i), mass[i], Vector3(x[i], 0.0f, 0.0f));
    }
    chain.substep = 0.5;
}

TEST(SpringApply, DampedTrajectoryMatchesExactValues) {
    // Two nodes (masses 1 and 2) at 0 and 3. Substep 1 has no relative velocity yet; substep 2
    // damps by |w| and uses the first substep's acceleration and velocity.
    SpringChain chain;
    buildExactChain(chain, {0.0f, 3.0f}, {1.0, 2.0});
    chain.step(0.0);
    EXPECT_EQ(chain.nodes[0].position.x, 45.0f / 32);
    EXPECT_EQ(chain.nodes[1].position.x, 129.0f / 64);
    EXPECT_EQ(chain.nodes[0].velocity.x, 15.0f / 8);
    EXPECT_EQ(chain.nodes[1].velocity.x, -21.0f / 16);
    chain.step(0.0);
    EXPECT_EQ(chain.nodes[0].position.x, 72159.0f / 131072);
    EXPECT_EQ(chain.nodes[1].position.x, 579105.0f / 262144);
    EXPECT_EQ(chain.nodes[0].velocity.x, -16907.0f / 32768);
    EXPECT_EQ(chain.nodes[1].velocity.x, -11765.0f / 65536);
    for (const ChainNode& n : chain.nodes) {
        EXPECT_EQ(n.position.y, 0.0f);
        EXPECT_EQ(n.position.z, 0.0f);
    }

    // Three nodes (masses 1, 2, 1) at 0, 2 and 2.5: the middle node is integrated by the first
    // spring, then again by the second, which already sees that update.
    SpringChain three;
    buildExactChain(three, {0.0f, 2.0f, 2.5f}, {1.0, 2.0, 1.0});
    three.step(0.0);
    EXPECT_EQ(three.nodes[0].position.x, 9.0f / 32);
    EXPECT_EQ(three.nodes[1].position.x, 401483.0f / 262144);
    EXPECT_EQ(three.nodes[2].position.x, 321461.0f / 131072);
    EXPECT_EQ(three.nodes[0].velocity.x, 3.0f / 8);
    EXPECT_EQ(three.nodes[1].velocity.x, -16359.0f / 65536);
    EXPECT_EQ(three.nodes[2].velocity.x, -2073.0f / 32768);
}

TEST(SpringChainSetup, ClampsCountsIndicesAndMasses) {
    SpringChain chain;
    chain.create(1);
    EXPECT_EQ(chain.nodeCount, 2);
    EXPECT_EQ(chain.nodes.size(), 2u);
    EXPECT_EQ(chain.springs.size(), 1u);
    EXPECT_EQ(chain.substep, 0.005);
    chain.connect(1.0, 5.0, 0.1);
    EXPECT_EQ(chain.springs[0].force.y, -9.81f);
    EXPECT_EQ(chain.springs[0].friction, 0.988);
    chain.setNode(-4, 1.0, Vector3(1, 2, 3));
    chain.setNode(99, 0.0, Vector3(4, 5, 6)); // massless: divided as 0.001
    EXPECT_EQ(chain.nodes[0].position.z, 3.0f);
    EXPECT_EQ(chain.nodes[1].position.z, 6.0f);
    chain.step(0.01);
    EXPECT_TRUE(std::isfinite(chain.nodes[1].position.y));

    // A re-placed node forgets its velocity and history.
    chain.setNode(1, 1.0, Vector3(4, 5, 6));
    EXPECT_EQ(chain.nodes[1].velocity.y, 0.0f);
    EXPECT_EQ(chain.nodes[1].previousAcceleration.y, 0.0f);
    EXPECT_EQ(chain.nodes[1].previousVelocity.y, 0.0f);
    EXPECT_EQ(chain.nodes[1].previousVelocity.state, 1);

    // Chains held in a growing array keep their springs wired to their own nodes.
    std::vector<SpringChain> chains(1);
    buildChain(chains[0], 0.005);
    SpringChain reference;
    buildChain(reference, 0.005);
    chains.reserve(64);
    chains[0].step(0.02);
    reference.step(0.02);
    EXPECT_EQ(chains[0].nodes[4].position.y, reference.nodes[4].position.y);

    SpringChain empty; // never created: stepping and placing must not touch anything
    empty.step(0.1);
    empty.setNode(0, 1.0, Vector3(1, 1, 1));
    EXPECT_TRUE(empty.nodes.empty());
}

} // namespace
