// A line of point masses joined by damped springs, each spring also pulling its nodes by a
// constant force, advanced in fixed substeps with a two-step Adams-Bashforth integrator. Every
// rope, thread, strand and rod in the scenes is one of these: scenes pin nodes by rewriting them
// each frame, step the chain and read the positions back.
#pragma once

#include <cstdint>
#include <vector>

#include "math/vector3.h"

struct ChainNode {
    Vector3 velocity;
    Vector3 position;
    Vector3 reserved; // zeroed by setNode, never read by the chain
    Vector3 previousAcceleration;
    Vector3 previousVelocity;
    double mass = 0.0;
};

struct Spring {
    double stiffness = 0.0;
    double damping = 0.0;
    double restLength = 0.0;
    ChainNode* nodeA = nullptr;
    ChainNode* nodeB = nullptr;
    Vector3 force;         // constant force per unit mass, gravity-like
    double friction = 0.0; // velocity kept per integration

    // One integration of both nodes over h seconds: A first, then B (which sees nothing of A's
    // update, since the spring force is evaluated before either moves).
    void apply(double h);
};

struct SpringChain {
    std::vector<Spring> springs; // spring i joins node i and node i + 1
    std::vector<ChainNode> nodes;
    int32_t nodeCount = 0;
    double substep = 0.005; // seconds per integration

    SpringChain() = default;
    // Springs point into this chain's own node array, so a copy would drive the original's nodes.
    SpringChain(const SpringChain&) = delete;
    SpringChain& operator=(const SpringChain&) = delete;
    SpringChain(SpringChain&&) = default;
    SpringChain& operator=(SpringChain&&) = default;

    // At least two nodes; every vector zero, substep back to 0.005.
    void create(int32_t n);
    void connect(double restLength, double stiffness, double damping);
    // Places a node (index clamped to the chain) and forgets its velocity and history.
    void setNode(int32_t index, double mass, const Vector3& position);
    void setForce(const Vector3& v);
    // Runs truncate(dt / h + 1) substeps of h (at most 40), h the substep but never below 0.005.
    void step(double dt);
};
