// The shark scene's growing branch trees: every branch grows at its own steady rate and, once
// grown, decides once whether to sprout children at its tip. Each branch reseeds the shared
// generator from its own seed every frame, so a tree's shape does not depend on the frame rate,
// only on when each branch finishes.
#pragma once

#include "math/vector3.h"

#include <cstdint>
#include <vector>

struct BranchNode {
    std::vector<BranchNode> children; // spawned at this branch's tip
    Vector3 start;
    Vector3 span;              // the tip is start + span
    Vector3 bend;              // constant bias added to every child's span
    double spread = 0.0;       // amplitude of the random part of a child's span
    double growth = 0.0;       // 0 .. 1
    double lengthFactor = 1.0; // length factor of child spans
    int32_t seed = 0;
    bool branched = false; // children have been decided
    int32_t depth = 0;     // base child count, inherited unchanged
};

// A tree stops spawning once it holds this many branches. The trees of the presentation stay far
// below it (tree B, the larger, ends with about 2100 branches); without it a tree left growing
// would multiply by about 1.4 per generation until memory ran out.
constexpr int32_t kMaxBranchCount = 6000;

// A root branch: no children, growth 0, not branched.
BranchNode branchRoot(const Vector3& start, const Vector3& span, const Vector3& bend, double spread,
                      double lengthFactor, int32_t seed, int32_t depth);

// One frame of growth: the children first (in order), then the branch itself; a branch that
// passes full growth decides its children (all of them while the tree has fewer than 8
// branches, else with probability 0.36). `count` is the tree's branch count.
void growBranchTree(BranchNode& node, int32_t& count, double step);

// Branches in the tree below the node (the node itself not counted).
int32_t countBranches(const BranchNode& node);
