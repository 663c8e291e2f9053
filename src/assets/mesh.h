// Mesh model: the records a loaded model is made of, the shading data built for every object
// (smoothing-group split, normals, tangents, binormals), read-only queries for drawing code and
// the sampling of the per-frame animation tables.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

using Float3 = std::array<float, 3>;
using Float4 = std::array<float, 4>; // axis x, y, z and angle in radians

struct TextureMap {
    float strength = 0.0f;
    std::string fileName; // as stored in the model, empty when the map is absent
    float uScale = 1.0f;
    float vScale = 1.0f;
    float uOffset = 0.0f;
    float vOffset = 0.0f;
    float rotation = 0.0f;
};

struct MeshMaterial {
    std::string name;
    int index = 0; // position in Mesh::materials
    TextureMap textureMap;
    TextureMap textureMap2;
    TextureMap opacityMap;
    TextureMap reflectionMap;
    TextureMap bumpMap;
    TextureMap specularMap;
    Float3 ambient{};
    Float3 diffuse{};
    Float3 specular{};
    float shininess = 0.0f;         // 0 to 1
    float shininessStrength = 0.0f; // 0 to 1
    int shading = 2;                // 0 to 4
};

struct MeshFace {
    uint16_t a = 0;
    uint16_t b = 0;
    uint16_t c = 0;
    uint32_t smoothing = 1; // faces smooth together only when their words are equal
    Float3 normal{};
    Float3 tangent{};
    int material = 0; // index into Mesh::materials
};

struct MeshObject {
    std::string name;
    std::vector<uint16_t> triangles; // three indices per face, the draw order
    // Per-vertex arrays, all of the same vertex count, tightly packed for GL vertex arrays.
    std::vector<float> positions;  // 3 per vertex
    std::vector<float> normals;    // 3 per vertex
    std::vector<float> binormals;  // 3 per vertex
    std::vector<float> tangents;   // 3 per vertex
    std::vector<float> texCoords;  // 2 per vertex
    std::vector<float> texCoords2; // 2 per vertex, same values as texCoords
    std::vector<MeshFace> faces;
    // X axis, 0, Y axis, 0, Z axis, 0, origin, 1: the object's local frame in the file.
    std::array<float, 16> matrix{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    std::vector<int> materialRefs; // one material index per face-material group, file order
};

struct PositionKey {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    uint32_t frame = 0;
};

struct RotationKey {
    float x = 0.0f; // axis, negated on reading
    float y = 0.0f;
    float z = 0.0f;
    float angle = 0.0f; // radians
    uint32_t frame = 0;
};

struct AnimationNode {
    std::vector<Float3> pivots;
    std::vector<RotationKey> rotationKeys; // key lists live only while a file is read
    std::vector<PositionKey> positionKeys;
    std::vector<Float4> rotationPerFrame; // frameCount entries (at least one once tabulated)
    std::vector<Float3> positionPerFrame;
    Float3 pivot{};
    Float4 restRotation{};
};

// A model read from a file; the file format is the subclass's business.
class Mesh {
public:
    virtual ~Mesh() = default;
    virtual bool loadFile(const char* path) = 0;
    virtual void clear();

    AnimationNode scratchNode;        // the keyframer node being read
    std::vector<AnimationNode> nodes; // node i animates object i
    int frameCount = 0;
    std::vector<MeshObject> objects;
    std::vector<MeshMaterial> materials;

    // Reader state, meaningful only while a file is read.
    char currentName[100] = {}; // the named object being read
    bool readError = false;     // set by a read that did not fit
    std::vector<uint8_t> fileData;
    uint32_t fileSize = 0;
    uint32_t readPos = 0;
};

// Shading data for one object whose vertices are in their final frame: splits vertices between
// smoothing groups, then fills face and vertex normals, tangents, binormals and `triangles`.
void buildShadingData(MeshObject& object);

// Per-frame animation tables of one node over `frameCount` frames, from its key lists.
void buildNodeTracks(AnimationNode& node, int frameCount);

// ---- queries on a loaded mesh (views stay valid until the mesh changes) -----------------------
inline int objectCount(const Mesh& mesh) {
    return static_cast<int>(mesh.objects.size());
}
inline const MeshObject& object(const Mesh& mesh, int i) {
    return mesh.objects[i];
}
inline int materialCount(const Mesh& mesh) {
    return static_cast<int>(mesh.materials.size());
}
inline const MeshMaterial& material(const Mesh& mesh, int i) {
    return mesh.materials[i];
}

inline int vertexCount(const MeshObject& o) {
    return static_cast<int>(o.positions.size() / 3);
}
inline int faceCount(const MeshObject& o) {
    return static_cast<int>(o.triangles.size() / 3);
}
inline int materialRefCount(const MeshObject& o) {
    return static_cast<int>(o.materialRefs.size());
}
inline int materialRef(const MeshObject& o, int i) {
    return o.materialRefs[i];
}
inline const uint16_t* triangle(const MeshObject& o, int i) {
    return o.triangles.data() + 3 * i;
}
inline const float* position(const MeshObject& o, int i) {
    return o.positions.data() + 3 * i;
}
inline const float* normal(const MeshObject& o, int i) {
    return o.normals.data() + 3 * i;
}
inline const float* tangent(const MeshObject& o, int i) {
    return o.tangents.data() + 3 * i;
}
inline const float* binormal(const MeshObject& o, int i) {
    return o.binormals.data() + 3 * i;
}
inline const float* texCoord(const MeshObject& o, int i) {
    return o.texCoords.data() + 2 * i;
}

inline const std::string& name(const MeshObject& o) {
    return o.name;
}
inline const std::string& name(const MeshMaterial& m) {
    return m.name;
}
inline const TextureMap& textureMap(const MeshMaterial& m) {
    return m.textureMap;
}
inline const TextureMap& bumpMap(const MeshMaterial& m) {
    return m.bumpMap;
}

// Animation of object i; t in animation cycles (t = 1 wraps back to frame 0). An index without a
// node gives zeros.
Float3 objectTrackPosition(const Mesh& mesh, int i, double t);
Float4 objectTrackRotation(const Mesh& mesh, int i, double t);
Float4 objectRestRotation(const Mesh& mesh, int i);
Float3 objectPivot(const Mesh& mesh, int i);
