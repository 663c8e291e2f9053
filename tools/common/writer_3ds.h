// Writes 3D Studio (.3ds) files: the chunk layer for hand-made fixtures, and whole models
// (materials, triangle objects with smoothing groups and mapping, local axes, keyframer nodes
// with pivot, position and rotation tracks). Files come out plain; scrambling is a separate step.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

// Nested chunks: begin() opens one, end() closes the innermost and fills in its length.
struct ChunkWriter {
    std::vector<uint8_t> bytes;
    std::vector<size_t> openChunks; // offsets of the chunks not yet closed

    void begin(uint16_t id);
    void end();
    void u8(uint8_t v);
    void u16(uint16_t v);
    void u32(uint32_t v);
    void f32(float v);
    void floats(std::initializer_list<float> values);
    void cstr(const std::string& s); // with its terminating NUL
    // Patches a uint32 written earlier, e.g. to give a chunk a hostile length.
    void patchU32(size_t offset, uint32_t v);
};

struct Model3dsMap {
    std::string fileName; // empty: the map is not written
    float strength = 1.0f;
    float uScale = 1.0f, vScale = 1.0f, uOffset = 0.0f, vOffset = 0.0f, rotation = 0.0f;
};

struct Model3dsMaterial {
    std::string name;
    std::array<float, 3> ambient{}, diffuse{}, specular{};
    float shininess = 0.0f;         // 0 to 1, written as a percentage
    float shininessStrength = 0.0f; // 0 to 1
    int shading = 3;                // written when 0 to 4
    Model3dsMap textureMap, textureMap2, opacityMap, bumpMap, specularMap;
};

struct Model3dsGroup {
    std::string material;
    std::vector<uint16_t> faces;
};

struct Model3dsObject {
    std::string name;
    std::vector<std::array<float, 3>> vertices;  // world space, as 3DS stores them
    std::vector<std::array<float, 2>> texCoords; // empty: no mapping chunk
    std::vector<std::array<uint16_t, 3>> faces;
    std::vector<uint32_t> smoothing; // empty: no smoothing chunk; else one word per face
    std::vector<Model3dsGroup> groups;
    bool hasAxes = true;
    // X axis, Y axis, Z axis, origin.
    std::array<float, 12> axes{1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0};
};

struct Model3dsPositionKey {
    uint32_t frame = 0;
    float x = 0.0f, y = 0.0f, z = 0.0f;
};

// Angle in radians about the axis as stored in the file (readers of this format negate it).
struct Model3dsRotationKey {
    uint32_t frame = 0;
    float angle = 0.0f;
    float x = 0.0f, y = 0.0f, z = 1.0f;
};

struct Model3dsNode {
    std::string objectName;
    bool hasPivot = true;
    std::array<float, 3> pivot{};
    std::vector<Model3dsPositionKey> positionKeys; // empty: no position track
    std::vector<Model3dsRotationKey> rotationKeys; // empty: no rotation track
};

struct Model3dsFile {
    std::vector<Model3dsMaterial> materials;
    std::vector<Model3dsObject> objects;
    std::vector<Model3dsNode> nodes; // written only when not empty
    uint32_t frameCount = 100;       // the tracks' frame total
    // The version chunk closes the main chunk, so a reader that refuses a file's very last
    // bytes loses nothing of the model. False puts it first, leaving the model at the file's end.
    bool versionLast = true;
};

std::vector<uint8_t> write3ds(const Model3dsFile& model);
bool writeFile(const std::string& path, const std::vector<uint8_t>& bytes);
void scrambleBytes(std::vector<uint8_t>& bytes, uint8_t mask);

// ---- shapes for fixtures and stand-in models ----------------------------------------------
// Axis-aligned cube of edge `size` centred at the origin, 12 faces, two per side, side by side
// in the order -x, +x, -y, +y, -z, +z, wound counter-clockwise seen from outside.
// sharedVertices: 8 corner vertices, all faces in smoothing group 1. Otherwise 24 vertices (4 per
// side) with smoothing word 1 << side, so each side is flat.
Model3dsObject makeCube(const std::string& name, float size, bool sharedVertices);
// The same cube with 8 shared corner vertices and one smoothing word per side (1 << side),
// which a reader must split into 24 vertices.
Model3dsObject makeSplitCube(const std::string& name, float size);
// Grid of cols x rows quads (2 faces each) in the z = 0 plane, mapped 0..1.
Model3dsObject makeGrid(const std::string& name, int cols, int rows, float size);
// Applies local axes: stores vertices as origin + x*X + y*Y + z*Z of the given local ones. A
// reader that moves vertices into object space gets the local vertices back, each coordinate
// scaled by the length of its axis.
void placeObject(Model3dsObject& object, const std::array<float, 3>& xAxis,
                 const std::array<float, 3>& yAxis, const std::array<float, 3>& zAxis,
                 const std::array<float, 3>& origin);
