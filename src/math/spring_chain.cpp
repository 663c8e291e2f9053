/*
 * Steps a chain of point masses joined by springs. create() sizes the arrays and links spring i to
 * nodes i and i + 1, connect() gives every spring the same parameters, gravity and friction, and
 * setNode() places one node with a cleared history. step() then runs whole substeps that apply the
 * springs in index order, so an inner node is integrated twice per substep, first as B of one
 * spring and then as A of the next.
 */
#include "math/spring_chain.h"

#include <algorithm>

namespace {

constexpr double kMinimumSubstep = 0.005;
constexpr int kMaximumSubsteps = 40;
constexpr double kMinimumMass = 0.001;

// Adams-Bashforth step of one node under acceleration a.
void integrateNode(ChainNode& node, const Vector3& a, float halfStep, float friction) {
    // velocity += (3a - previous a) * h/2; on a node's first step the history is zero, so the
    // velocity changes by 1.5 h a.
    node.velocity =
        add(node.velocity, scale(subtract(scale(a, 3.0f), node.previousAcceleration), halfStep));
    node.previousAcceleration = a;
    // Friction scales the velocity after the acceleration is added, and this damped velocity is
    // what the position update and the next step's history use.
    node.velocity = scale(node.velocity, friction);
    node.position =
        add(node.position,
            scale(subtract(scale(node.velocity, 3.0f), node.previousVelocity), halfStep));
    node.previousVelocity = node.velocity;
}

float inverseMass(double mass) {
    // A massless node (mass 0, the ChainNode default) counts as mass 0.001, so its inverse is 1000
    // rather than infinite.
    return static_cast<float>(1.0 / std::max(mass, kMinimumMass));
}

} // namespace

void Spring::apply(double h) {
    if (!nodeA || !nodeB) {
        return;
    }
    ChainNode& a = *nodeA;
    ChainNode& b = *nodeB;
    const Vector3 d = subtract(b.position, a.position);
    const Vector3 w = subtract(b.velocity, a.velocity);
    // Stretch times stiffness, minus the relative speed times damping; d is not normalised, so the
    // pull also grows with distance: rest 1, stiffness 10, length 2 and no relative motion give f
    // = 10 and a force of magnitude 20.
    const double f = (length(d) - restLength) * stiffness - length(w) * damping;
    const Vector3 s = scale(subtract(a.position, b.position), static_cast<float>(f));
    // The constant force is scaled by B's mass for both nodes; each node's total is then divided
    // by its own mass.
    const Vector3 g = scale(force, static_cast<float>(b.mass));
    const float halfStep = static_cast<float>(h * 0.5);
    const float keep = static_cast<float>(friction);

    integrateNode(a, scale(subtract(g, s), inverseMass(a.mass)), halfStep, keep);
    integrateNode(b, scale(add(g, s), inverseMass(b.mass)), halfStep, keep);
}

void SpringChain::create(int32_t n) {
    nodeCount = std::max(n, 2);
    // assign() may reallocate the nodes, so the spring pointers are set only after this.
    nodes.assign(nodeCount, ChainNode());
    springs.assign(nodeCount - 1, Spring());
    // Wired up front so a chain stepped before connect() only reads its own nodes.
    for (int32_t i = 0; i + 1 < nodeCount; ++i) {
        springs[i].nodeA = &nodes[i];
        springs[i].nodeB = &nodes[i + 1];
    }
    substep = kMinimumSubstep;
}

void SpringChain::connect(double restLength, double stiffness, double damping) {
    for (size_t i = 0; i < springs.size(); ++i) {
        Spring& s = springs[i];
        s.force = Vector3(0.0f, -9.81f, 0.0f);
        s.restLength = restLength;
        s.stiffness = stiffness;
        s.damping = damping;
        s.friction = 0.988;
        s.nodeA = &nodes[i];
        s.nodeB = &nodes[i + 1];
    }
}

void SpringChain::setNode(int32_t index, double mass, const Vector3& position) {
    if (nodes.empty()) {
        return;
    }
    const int32_t last = static_cast<int32_t>(nodes.size()) - 1;
    // Index -3 goes to node 0, and index 9 on a five-node chain goes to node 4.
    ChainNode& node = nodes[std::max(0, std::min(index, last))];
    node.position = position;
    node.mass = mass;
    node.velocity = Vector3();
    node.reserved = Vector3();
    node.previousAcceleration = Vector3();
    node.previousVelocity = Vector3();
}

void SpringChain::setForce(const Vector3& v) {
    for (Spring& s : springs) {
        s.force = v;
    }
}

void SpringChain::step(double dt) {
    const double h = substep > kMinimumSubstep ? substep : kMinimumSubstep;
    // dt 0.02 with h 0.005 gives wanted 5 and 5 substeps, dt 0.019 gives 4.8 and 4; dt 0 still
    // runs one, and any dt from 0.195 up runs 40.
    const double wanted = dt / h + 1.0;
    // Compared in floating point first so that huge or non-finite steps cannot overflow the count.
    if (!(wanted >= 1.0)) {
        return;
    }
    const int substeps = wanted >= kMaximumSubsteps ? kMaximumSubsteps : static_cast<int>(wanted);
    for (int c = 0; c < substeps; ++c) {
        // Bounded by both counts, so a chain never created (no springs) does nothing.
        for (int32_t i = 0; i + 1 < nodeCount && i < static_cast<int32_t>(springs.size()); ++i) {
            springs[i].apply(h);
        }
    }
}
