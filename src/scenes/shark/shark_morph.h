// The finale's two morphing meshes (the walking apes and the second face): object 0 of each is
// rewritten every frame as a blend of two of the mesh's later objects, face corner by face
// corner. The load checks once that the objects the morph reads are there and share the
// topology it writes through; a mesh that fails is drawn as its object 0 stands.
#pragma once

#include <cstdint>
#include <string>

class Mesh;
struct DemoContext;

// The last object each morph reads. The second face blends objects n + 1 and n + 2 with
// n = trunc((t + 5) 0.0935) for 82.6 < t < 97, so at most object 11. An ape blends n + 1 and
// n + 2 with n = trunc((0.1 r + 0.2)(t - 88.5)) for t < 111, so at most object 8.
constexpr int32_t kFaceMorphLastObject = 11;
constexpr int32_t kApeMorphLastObject = 8;

// Whether objects 1 .. lastObject exist and have object 0's face and vertex counts, and every
// face corner of objects 0 .. lastObject names a vertex of its own object. `problem` (when given)
// gets the first reason it does not.
bool morphFramesUsable(const Mesh& mesh, int32_t lastObject, std::string* problem);

// For every face of object a and each of its corners, the vertex that object 0 uses at that
// corner becomes (1 - f) times the corresponding corner vertex of object a plus f times that of
// object b; f = 0 gives object a's shape, f = 1 object b's. The caller has checked the mesh
// with morphFramesUsable for a last object of at least max(a, b).
void morphIntoBaseObject(Mesh& mesh, int32_t a, int32_t b, float f);

// Load: checks the apes and the second face. A mesh that fails is reported on stderr and, when
// the developer load report is being written, in it; the finale then draws it unmorphed.
void checkSharkMorphMeshes(DemoContext& ctx);
// What the last check found for the mesh slot (false for any other slot, and before a check).
bool sharkMorphUsable(int32_t meshSlot);
