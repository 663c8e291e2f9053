// Mesh builders for the stand-in models: shapes made as `MeshBuild` records, moved and merged
// freely, then turned into 3DS objects for the chunk writer (writer_3ds.h).
//
// Conventions every builder keeps:
// - Winding: faces are counter-clockwise seen from their front, so (b - a) x (c - a) points out
//   of a closed shape (the reader's face normal). Open shapes say which side is the front.
// - Texture coordinates: one (u, v) per vertex, in 0..1 unless scaled later; v = 0 is the bottom
//   row of a picture (the program uploads pictures bottom row first). Where a coordinate wraps
//   round (sphere, lathe, tube, extrusion sides) the vertices along the seam are doubled, one
//   copy with u = 0 and one with u = 1, and a pole or an apex gets one copy per segment with u at
//   the segment's middle.
// - Smoothing: one word per face. The program's reader smooths two faces at a vertex only when
//   they share the vertex index and their words are equal; other readers smooth faces at the
//   same position whose words share a bit. Builders therefore give every smooth region a single
//   bit, different from the bits of the regions it touches, so both kinds of reader agree. Along
//   a texture seam the program's reader sees two vertices and averages each side alone, a faint
//   crease of half a segment's turn; builders put seams on sharp corners where there are any.
// - Face order is documented per builder: scenes draw the first fraction of an object's faces to
//   build it up or dissolve it, so the order is part of each shape's look. orderFacesBy() sorts
//   them otherwise.
// - Limits: a 3DS object holds at most 65535 vertices and 65535 faces; toObject() throws
//   std::length_error past that (split the shape into several objects). The program's reader
//   adds a vertex per extra smoothing region at a vertex and stops splitting at 65536, so keep
//   well below the limit. Builders throw std::invalid_argument on impossible parameters.
// - Sizes are in the model's units, z up. Nothing is centred after building unless said.
#pragma once

#include "common/writer_3ds.h"

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

using Vec2 = std::array<float, 2>;
using Vec3 = std::array<float, 3>;

struct MeshBuild {
    std::vector<Vec3> positions;
    std::vector<Vec2> texCoords;                // one per position
    std::vector<std::array<uint32_t, 3>> faces; // corner indices, see the winding above
    std::vector<uint32_t> smoothing;            // one word per face
    std::vector<std::string> materials;         // one material name per face, "" for none
};

// ---- shapes -----------------------------------------------------------------------------------

// Sphere of `radius` about the origin: `rings` bands of latitude (>= 2) from the +z pole to the
// -z pole, `segments` steps of longitude (>= 3) counter-clockwise about +z from +x.
// Faces ring by ring from the +z pole, each ring segment by segment in increasing longitude: the
// polar rings hold one triangle per segment, the others two per segment (the one with two lower
// corners first, so face centres advance round). That is 2 * segments * (rings - 1) faces; drawn
// in part, the sphere dissolves from the -z pole up.
// Texture: u = longitude / 2 pi, v = 1 at +z down to 0 at -z. Smoothing: one region.
MeshBuild sphere(float radius, int rings, int segments);

// Axis-aligned box of the given edge lengths centred on the origin: 24 vertices, 12 faces, two
// per side in the order -x, +x, -y, +y, -z, +z (as makeCube), each side flat and mapped 0..1.
MeshBuild box(const Vec3& size);

// Prism of a simple polygon (no holes, no crossing edges, either turning direction) given in the
// xy plane, reaching from z = -depth / 2 to z = +depth / 2 (depth > 0).
// Faces: the front cap (+z) in ear-clipping order, then the sides edge by edge from the
// outline's first point counter-clockwise, two faces per edge, then the back cap (-z).
// Texture: caps map the outline's bounding box to 0..1 (the back cap mirrored in u, so it reads
// right from behind); sides take u along the outline from its first sharp corner (its first
// point when it has none) and v = 0 at the back to 1 at the front. Smoothing: each cap its own
// region; the sides break into regions at outline corners that turn by more than creaseDegrees.
MeshBuild extrude(const std::vector<Vec2>& outline, float depth, float creaseDegrees = 45.0f);

// Surface of revolution of a profile given as (r, z) points (r >= 0) about the z axis, from
// angle startRadians through sweepRadians (2 pi: closed round; less: an open part-shell) in
// `segments` steps. The front is on the right of the profile's direction of travel, seen with r
// to the right and z up: a profile from (0, 0) out to (1, 0) and up to (1, 1) gives a cup seen
// from outside; reverse the profile for the inside. A point on the axis (r = 0) becomes an apex
// with one triangle per segment.
// Faces band by band along the profile, each band segment by segment in increasing angle (two
// faces per quad, one per apex triangle). Texture: u = swept fraction, v = distance along the
// profile, 0 at its first point to 1 at its last. Smoothing: smooth round the axis; the bands
// break into regions at profile corners that turn by more than creaseDegrees. A profile that
// ends where it starts (a torus) joins its last band to its first unless that corner is sharp.
MeshBuild lathe(const std::vector<Vec2>& profile, int segments, float creaseDegrees = 45.0f,
                float startRadians = 0.0f, float sweepRadians = 6.28318531f);

// Round tube of `sides` sides (>= 3) along a path of at least two distinct points; the radius
// runs linearly with path length from startRadius to endRadius (a radius of 0 closes that end
// in a point). The cross-section turns along the path without twisting (parallel transport).
// Faces: the start cap (a fan, when `caps` and the start radius is above 0), then the path
// segment by segment, each segment side by side, then the end cap. The tube therefore grows
// along its path when drawn in part. Texture: u round the tube, v = 0 at the start to 1 at the
// end; caps map their disc onto 0..1. Smoothing: the wall one region, each cap its own. Meant for
// smooth paths: at a sharp joint the ring stands on the halfway direction and the tube narrows.
MeshBuild tube(const std::vector<Vec3>& path, int sides, float startRadius, float endRadius,
               bool caps = true);

// Flat disc of `radius` about the origin, facing `normal` (any length but 0): `segments` (>= 3)
// steps round, `rings` (>= 1) rings of vertices from the centre out, so a surface a vertex
// program moves has inner vertices to move. Built facing +z with the first segment at +x, then
// turned the shortest way onto `normal` (for -z: half a turn about x).
// Faces: the centre fan in increasing angle (counter-clockwise seen from the front), then ring
// by ring outward, each ring segment by segment (two faces per quad). Texture: planar, the
// centre at (0.5, 0.5), +x towards u = 1 and +y towards v = 1 before the turn. One region.
MeshBuild disc(float radius, int segments, int rings = 1, const Vec3& normal = {0, 0, 1});

// A gear or saw blade: a toothed outline in the xy plane, from z = -thickness / 2 to
// +thickness / 2 (thickness 0: the front face alone, facing +z). Each tooth spans 2 pi / teeth;
// its outline climbs from innerRadius (the root circle, not a hole) to outerRadius over `rise`
// of the tooth's angle, runs at outerRadius for `top`, falls back over `fall`, and stays at
// innerRadius for the rest. Saw teeth: {0.8, 0, 0.2}. Teeth start at +x.
// Faces walk the rim once in increasing angle, outline edge by outline edge: for each edge the
// rim triangle at its start, the front triangle (from the centre), the back triangle, the rim
// triangle at its end; so every face centre's angle about z is at least the previous face's.
// Texture: caps planar like disc(), rim u along the outline from its first sharp corner, v = 0
// at the back to 1 at the front. Smoothing: each cap its own region; the rim breaks into regions
// at outline corners that turn by more than creaseDegrees (at the default 30, tooth corners of
// gears with 8 or more teeth and of saws split, while the arcs' steps of at most 7.5 stay
// smooth; wide teeth may meet their arcs at about 10 degrees and join them smoothly).
struct ToothShape {
    float rise = 0.25f, top = 0.25f, fall = 0.25f; // fractions of a tooth, summing to at most 1
};
MeshBuild toothedDisc(float innerRadius, float outerRadius, int teeth, float thickness,
                      const ToothShape& shape = {}, float creaseDegrees = 30.0f);

// ---- changes to a built mesh --------------------------------------------------------------
// Transforms that mirror (an odd number of negative scale factors, a basis of negative
// determinant) reverse the winding as well, so the front stays the front.

void translate(MeshBuild& mesh, const Vec3& offset);
void scale(MeshBuild& mesh, const Vec3& factors);
void rotate(MeshBuild& mesh, const Vec3& axis, float radians); // right-handed about the axis
// Each position p becomes origin + p.x * xAxis + p.y * yAxis + p.z * zAxis.
void transform(MeshBuild& mesh, const Vec3& xAxis, const Vec3& yAxis, const Vec3& zAxis,
               const Vec3& origin);
// Turns every face round: the back becomes the front (a room or an aquarium seen from inside).
void reverseWinding(MeshBuild& mesh);
// u' = u * scaleU + offsetU, v' = v * scaleV + offsetV: tiles or shifts a texture.
void mapTexCoords(MeshBuild& mesh, float scaleU, float scaleV, float offsetU = 0.0f,
                  float offsetV = 0.0f);

// Appends `part`'s vertices and faces after `mesh`'s, keeping both face orders. The words stay
// as they are: parts that touch may smooth into each other in other readers; call
// smoothByAngle() on the result to make them independent.
void append(MeshBuild& mesh, const MeshBuild& part);
MeshBuild merge(const std::vector<MeshBuild>& parts);

// Names the material of every face.
void setMaterial(MeshBuild& mesh, const std::string& material);

// Stable sort of the faces by key(face centre), smallest first, e.g. build up from the bottom
// with key = z; words and materials move with their faces.
void orderFacesBy(MeshBuild& mesh, const std::function<float(const Vec3& centre)>& key);
void reverseFaceOrder(MeshBuild& mesh);

// One smooth region: every face word 1.
void smoothAll(MeshBuild& mesh);
// Regions of faces joined across shared edges (by position) whose normals differ by at most
// creaseDegrees; 0 makes every flat facet a region of its own (the two triangles of a flat
// quad stay together).
void smoothByAngle(MeshBuild& mesh, float creaseDegrees);
// Gives each region (any labels, one per face) a word: a single bit no region at the same
// position has; when 32 bits do not suffice (more than 32 regions around one point), a word
// that no region sharing a vertex index has, which keeps the program's reader right.
void assignSmoothing(MeshBuild& mesh, const std::vector<uint32_t>& regionOfFace);

// ---- 3DS objects and files ----------------------------------------------------------------

// The object with identity local axes (placeObject() gives it others): vertices, texture
// coordinates, faces, words and one face group per material name in order of first use (faces
// without a material join no group). The program's drawing takes texture table entry j for
// object j, so in a textured model give every object exactly one material. Throws std::length_error
// past 65535 vertices or faces and std::invalid_argument when the record's arrays do not match or a
// corner is out of range.
Model3dsObject toObject(const MeshBuild& mesh, const std::string& name);
// The object's vertices (as stored, in world space), mapping (zeros when absent), faces, words
// (1 when absent) and group materials.
MeshBuild fromObject(const Model3dsObject& object);

// A plain colour material: ambient 0.2 * rgb, diffuse rgb, white-ish specular, shininess 0 to 1.
// A texture map is loaded by the program from "meshes/" + its name only when the name contains
// "JPG" in capitals, and the pack must then hold that file (tools/assetgen's texture catalog).
Model3dsMaterial colourMaterial(const std::string& name, const Vec3& rgb, float shininess,
                                const std::string& textureMap = "");

// Morph frames: `count` objects made by makeFrame(0 .. count - 1), named namePrefix + a two-digit
// frame number, with identical vertex count, faces, texture coordinates, smoothing words and
// materials, differing only in positions. Frame 0's texture coordinates and words are given to
// every frame (a morph moves positions only, and a builder's length- or angle-dependent mapping
// and regions must not make the frames differ). Throws std::invalid_argument naming the first
// frame whose vertex count, faces or materials differ from frame 0's.
std::vector<Model3dsObject> morphFrames(const std::string& namePrefix, int count,
                                        const std::function<MeshBuild(int frame)>& makeFrame);
// Whether b has a's topology (all but the vertex positions); `why` gets the first difference.
bool sameTopology(const Model3dsObject& a, const Model3dsObject& b, std::string* why = nullptr);

// What would make the program read a model wrongly or not at all: object names over 18
// characters or used twice (keyframer nodes find objects by name), material names over 19
// characters, map names over 19 characters, colour maps without "JPG", face groups naming a
// material the file lacks, objects of a textured model without exactly one material group,
// counts past 65535, corners out of range, array sizes that differ. Empty when sound.
std::vector<std::string> modelProblems(const Model3dsFile& model);
// write3ds() after modelProblems(); throws std::invalid_argument listing the problems.
std::vector<uint8_t> write3dsChecked(const Model3dsFile& model);
