// 3D Studio (.3ds) reader: triangle meshes, materials with their maps, and the keyframer's pivot,
// position and rotation tracks. Everything else in a file is skipped by its chunk length.
#pragma once

#include "assets/mesh.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class Mesh3ds : public Mesh {
public:
    // Reads a scrambled model file (as shipped under meshes/). False when the file cannot be
    // opened or read (the mesh is left as it was) or is not a 3DS model (the mesh is then empty).
    bool loadFile(const char* path) override;

    // Parses a plain (unscrambled) 3DS image held in memory.
    bool loadPlainBytes(const uint8_t* data, size_t size);

    // Whether object i is animated by a keyframer node of its name; an object without one keeps
    // the placement it has in the file and gets empty tracks.
    std::vector<bool> objectHasNode;

    // What is wrong with the last file loaded, for a warning: empty when it is sound. A file can
    // load and still have a fault (a cut-off or lying chunk reads as far as it goes).
    std::string fault;

private:
    bool parse();
};

// The first structural fault of a plain 3DS image -- "truncated at byte N ...", a chunk whose
// length reaches past its parent or is too short for what it holds -- or an empty string.
std::string describeModelFault(const uint8_t* data, size_t size);

// A mesh slot of the DemoContext: the model and its material texture table (one texture number
// per material reference, filled when the model's textures are loaded).
struct MeshSlot {
    Mesh3ds mesh;
    std::vector<int> textureTable;
};

// The scramble mask shared with the texture files.
constexpr uint8_t kModelScrambleMask = static_cast<uint8_t>(TV_SCRAMBLE_MASK);

// Longest animation the reader tabulates, in frames (over an hour at 24 frames per second). A
// longer frame total in a file is cut to this.
constexpr int kMaxAnimationFrames = 1 << 17;
// Bound on frames times objects (every object gets a table; this many entries take about 60 MB):
// a file asking for more fails to load rather than allocating gigabytes of tables.
constexpr size_t kMaxTrackEntries = size_t(1) << 21;
