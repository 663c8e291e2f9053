/*
 * Grows trees of BranchNode in which each node reseeds the shared generator with its own seed, so
 * its growth rate, its one branching choice and its children's spans follow from that seed and the
 * tree's branch count. growBranchTree walks the tree depth-first, children before their parent. A
 * parent that first passes full growth calls spawnChildren, and the new children are first grown
 * on the next call. The shared count caps spawning at kMaxBranchCount.
 */
#include "scenes/shark/branch_tree.h"

#include "math/random.h"
#include "scenes/common/scene_helpers.h"

namespace {

// Children at the node's tip: a first one always, then more while k < depth + 1 + 3r for fresh
// draws r (2 to 4 children at depth 0, 3 to 5 at depth 1).
void spawnChildren(BranchNode& node, int32_t& count) {
    int32_t k = 0;
    double r = randomUnit();
    if (!(node.depth + 1 + 3.0 * r > 0.0)) {
        return;
    }
    do {
        if (count >= kMaxBranchCount) {
            return;
        }
        const double r1 = randomUnit();
        const double r2 = randomUnit();
        const double r3 = randomUnit();
        const double r4 = randomUnit();
        // Three times the parent's span plus the bend keeps each child near the parent's heading.
        // The random part is at most plus or minus spread in x and y, and plus or minus 0.3 spread
        // in z.
        Vector3 direction(
            static_cast<float>(3.0 * node.span.x + node.bend.x + node.spread * (2.0 * r3 - 1.0)),
            static_cast<float>(3.0 * node.span.y + node.bend.y + node.spread * (2.0 * r2 - 1.0)),
            static_cast<float>(3.0 * node.span.z + node.bend.z +
                               node.spread * 0.3 * (2.0 * r1 - 1.0)));
        normalize(direction);
        BranchNode child;
        child.start = add(node.start, node.span);
        // Because direction is normalized, a child is 1.3 to 3.6 times lengthFactor long, whatever
        // the parent's length.
        child.span = scale(direction, static_cast<float>((1.3 + 2.3 * r4) * node.lengthFactor));
        child.bend = node.bend;
        child.spread = node.spread;
        child.lengthFactor = node.lengthFactor;
        child.depth = node.depth;
        child.seed = static_cast<int32_t>(60000.0 * randomUnit());
        node.children.push_back(std::move(child));
        count += 1;
        k += 1;
        r = randomUnit();
    } while (k < node.depth + 1 + 3.0 * r);
}

} // namespace

BranchNode branchRoot(const Vector3& start, const Vector3& span, const Vector3& bend, double spread,
                      double lengthFactor, int32_t seed, int32_t depth) {
    BranchNode root;
    root.start = start;
    root.span = span;
    root.bend = bend;
    root.spread = spread;
    root.lengthFactor = lengthFactor;
    root.seed = seed;
    root.depth = depth;
    return root;
}

void growBranchTree(BranchNode& node, int32_t& count, double step) {
    for (BranchNode& child : node.children) {
        growBranchTree(child, count, step);
    }
    // Reseeding after the children's walk, which reseeds too, gives this node the same draws every
    // frame, so its growth rises by a fixed 0.5 to 1 times step.
    seedRandom(static_cast<uint32_t>(node.seed));
    node.growth += (randomUnit() + 1.0) * 0.5 * step;
    if (!node.branched && node.growth > 1.0) {
        node.branched = true;
        const double r = randomUnit();
        if (r < 0.36 || count < 8) {
            spawnChildren(node, count);
        }
    }
    node.growth = clamp01(node.growth);
}

int32_t countBranches(const BranchNode& node) {
    int32_t n = 0;
    for (const BranchNode& child : node.children) {
        n += 1 + countBranches(child);
    }
    return n;
}
