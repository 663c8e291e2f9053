// Mesh builders of the stand-in models: every shape, written with the chunk writer, reads back
// through the program's reader and through assimp with its counts, mapping, material and
// smoothing intact, and keeps the geometry its header promises (closed and outward, radius,
// plane, face order). Then files of several objects, morph frames, smoothing and the limits.
#include "common/mesh_builder.h"
#include "support/model3ds_fixtures.h"

#include <assimp/Importer.hpp>
#include <assimp/material.h>
#include <assimp/scene.h>
#include <gtest/gtest.h>

#include <bitset>
#include <cmath>
#include <functional>
#include <map>
#include <stdexcept>

namespace {

constexpr float kPi = 3.14159265f;

// ---- geometry of a loaded object ------------------------------------------------------------

Vec3 at(const MeshObject& o, int v) {
    const float* p = position(o, v);
    return {p[0], p[1], p[2]};
}
Vec3 sub(const Vec3& a, const Vec3& b) {
    return {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
}
double dot(const Vec3& a, const Vec3& b) {
    return double(a[0]) * b[0] + double(a[1]) * b[1] + double(a[2]) * b[2];
}
Vec3 cross(const Vec3& a, const Vec3& b) {
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
double norm(const Vec3& a) {
    return std::sqrt(dot(a, a));
}
Vec3 centreOf(const MeshObject& o, int f) {
    const uint16_t* t = triangle(o, f);
    Vec3 c{};
    for (int k = 0; k < 3; ++k) {
        for (int i = 0; i < 3; ++i) {
            c[i] += position(o, t[k])[i] / 3;
        }
    }
    return c;
}
// Angle about z in [0, 2 pi).
float azimuth(const Vec3& p) {
    const float a = std::atan2(p[1], p[0]);
    return a < 0 ? a + 2 * kPi : a;
}

double signedVolume(const MeshObject& o) {
    double v = 0;
    for (int f = 0; f < faceCount(o); ++f) {
        const uint16_t* t = triangle(o, f);
        v += dot(at(o, t[0]), cross(at(o, t[1]), at(o, t[2]))) / 6;
    }
    return v;
}

// Closed and consistently wound: by position, every edge is used once in each direction.
bool watertight(const MeshObject& o, std::string& why) {
    std::map<Vec3, int> ids;
    auto id = [&](int v) { return ids.emplace(at(o, v), int(ids.size())).first->second; };
    std::map<std::pair<int, int>, int> directed;
    for (int f = 0; f < faceCount(o); ++f) {
        const uint16_t* t = triangle(o, f);
        for (int k = 0; k < 3; ++k) {
            ++directed[{id(t[k]), id(t[(k + 1) % 3])}];
        }
    }
    for (const auto& [edge, count] : directed) {
        const auto back = directed.find({edge.second, edge.first});
        if (count != 1 || back == directed.end() || back->second != 1) {
            why = "edge " + std::to_string(edge.first) + "-" + std::to_string(edge.second) +
                  " used " + std::to_string(count) + " times";
            return false;
        }
    }
    return true;
}

// ---- the table of shapes ----------------------------------------------------------------------

struct Shape {
    std::string name;
    MeshBuild mesh;
    int faces;         // by the builder's documented layout
    int splitVertices; // after the reader's smoothing split
    bool closed;
    bool allFlat;                                           // every corner takes its face's normal
    std::function<void(const MeshObject&)> facts = nullptr; // geometry the header promises
};

// Every face's centre at least as far round (about z) as the previous face's.
void expectFacesWalkTheRim(const MeshObject& o, int from, int to) {
    for (int f = from + 1; f < to; ++f) {
        ASSERT_GE(azimuth(centreOf(o, f)) + 1e-4f, azimuth(centreOf(o, f - 1))) << "face " << f;
    }
}

void expectPlanarFacing(const MeshObject& o, const Vec3& n) {
    for (int f = 0; f < faceCount(o); ++f) {
        EXPECT_GT(dot(o.faces[f].normal, n), 0.99999) << "face " << f;
    }
    for (int v = 0; v < vertexCount(o); ++v) {
        EXPECT_NEAR(dot(at(o, v), n), 0, 1e-6) << "vertex " << v;
        EXPECT_GT(dot({o.normals[3 * v], o.normals[3 * v + 1], o.normals[3 * v + 2]}, n), 0.99999);
    }
}

std::vector<Vec2> houseOutline() { // counter-clockwise, with a chimney notch in the roof
    return {{0, 0},       {4, 0},       {4, 2.5f},    {2, 4.5f}, {1.2f, 3.7f},
            {1.2f, 4.3f}, {0.6f, 4.3f}, {0.6f, 3.1f}, {0, 2.5f}};
}

std::vector<Vec3> helix(int points, float turns) {
    std::vector<Vec3> path;
    for (int i = 0; i < points; ++i) {
        const float a = 2 * kPi * turns * i / (points - 1);
        path.push_back({2 * std::cos(a), 2 * std::sin(a), 0.8f * a});
    }
    return path;
}

std::vector<Shape> shapes() {
    std::vector<Shape> s;
    // 2 * 12 * (8 - 1) faces; 2 * 12 pole copies + 7 rings of 13.
    s.push_back({"sphere", sphere(2, 8, 12), 168, 115, true, false, [](const MeshObject& o) {
                     for (int v = 0; v < vertexCount(o); ++v) {
                         EXPECT_NEAR(norm(at(o, v)), 2.0, 1e-5);
                     }
                     EXPECT_GT(signedVolume(o), 0.85 * 4 / 3 * kPi * 8);
                     // Ring by ring from +z (rings are 22.5 degrees of latitude), each ring in
                     // increasing longitude.
                     int ring = 0;
                     for (int f = 0; f < faceCount(o); ++f) {
                         const Vec3 c = centreOf(o, f);
                         const int r = int(std::acos(c[2] / norm(c)) / (kPi / 8));
                         ASSERT_GE(r, ring) << "face " << f;
                         if (r == ring && f > 0) {
                             ASSERT_GE(azimuth(c) + 1e-4f, azimuth(centreOf(o, f - 1)));
                         }
                         ring = r;
                         EXPECT_GT(dot(o.faces[f].normal, c), 0) << "face " << f;
                     }
                 }});
    s.push_back({"box", box({1, 2, 3}), 12, 24, true, true,
                 [](const MeshObject& o) { EXPECT_NEAR(signedVolume(o), 6.0, 1e-5); }});
    // Given clockwise. 7 cap triangles each side, 2 per edge; caps 9 + 9 vertices, wall 2 * 10,
    // every wall corner but the seam split in two.
    std::vector<Vec2> clockwise = houseOutline();
    std::reverse(clockwise.begin() + 1, clockwise.end());
    s.push_back(
        {"house", extrude(clockwise, 0.5f, 30), 32, 54, true, true, [](const MeshObject& o) {
             EXPECT_NEAR(signedVolume(o), 0.5 * (4 * 2.5 + 0.5 * 4 * 2 + 0.54), 1e-4);
             // The sides follow the counter-clockwise outline from its first point.
             const std::vector<Vec2> p = houseOutline();
             for (int i = 0; i < 9; ++i) {
                 const Vec3 c = centreOf(o, 7 + 2 * i);
                 const Vec2 &a = p[i], &b = p[(i + 1) % 9];
                 EXPECT_NEAR((c[0] - a[0]) * (b[1] - a[1]) - (c[1] - a[1]) * (b[0] - a[0]), 0, 1e-5)
                     << "side " << i;
             }
         }});
    std::vector<Vec2> circle;
    for (int i = 0; i < 24; ++i) {
        circle.push_back({std::cos(2 * kPi * i / 24), std::sin(2 * kPi * i / 24)});
    }
    // 22 cap triangles each side + 48 sides; 24 + 24 + 2 * 25 vertices, no split.
    s.push_back({"coin", extrude(circle, 0.3f), 92, 98, true, false, [](const MeshObject& o) {
                     // A smooth wall: its vertex normals lean outward, never up or down.
                     for (int v = 0; v < vertexCount(o); ++v) {
                         const Vec3 n{o.normals[3 * v], o.normals[3 * v + 1], o.normals[3 * v + 2]};
                         if (std::fabs(n[2]) < 0.5f) {
                             const Vec3 p = at(o, v);
                             EXPECT_GT(dot(n, {p[0], p[1], 0}), std::cos(8 * kPi / 180));
                         }
                     }
                 }});
    // A bowl with a wall: out along the bottom, up the outside, over the rim, down the inside.
    // 16 + 3 * 32 + 16 faces; two apexes of 16 and four rings of 17, each ring split (5 regions).
    const std::vector<Vec2> bowlProfile{{0, 0},    {1, 0},       {1.2f, 1},
                                        {1.1f, 1}, {0.9f, 0.1f}, {0, 0.1f}};
    s.push_back({"bowl", lathe(bowlProfile, 16), 128, 168, true, false, [=](const MeshObject& o) {
                     for (int v = 0; v < vertexCount(o); ++v) {
                         const Vec3 p = at(o, v);
                         bool onProfile = false;
                         for (const Vec2& q : bowlProfile) {
                             onProfile |=
                                 std::fabs(std::hypot(p[0], p[1]) - q[0]) < 1e-5f && p[2] == q[1];
                         }
                         EXPECT_TRUE(onProfile) << "vertex " << v;
                     }
                 }});
    // A ring: the profile circle closes on itself, so its last band joins its first. 12 bands of
    // 16 quads; 13 rings of 17 vertices.
    std::vector<Vec2> loop;
    for (int k = 0; k <= 12; ++k) {
        const float a = 2 * kPi * (k % 12) / 12;
        loop.push_back({1 + 0.3f * std::cos(a), 0.3f * std::sin(a)});
    }
    s.push_back({"ring", lathe(loop, 16), 384, 221, true, false, [](const MeshObject& o) {
                     for (int v = 0; v < vertexCount(o); ++v) {
                         const Vec3 p = at(o, v);
                         EXPECT_NEAR(std::hypot(std::hypot(p[0], p[1]) - 1, p[2]), 0.3, 1e-5);
                     }
                     for (int f = 1; f < faceCount(o); ++f) {
                         ASSERT_EQ(o.faces[f].smoothing, o.faces[0].smoothing) << "face " << f;
                     }
                 }});
    // Half a shell (sweep pi), open: 2 bands of 6 quads; 3 rings of 7, the middle one split.
    s.push_back({"shell", lathe({{0.5f, 0}, {1, 1}, {0.5f, 2}}, 6, 45, 0, kPi), 24, 28, false,
                 false, [](const MeshObject& o) {
                     for (int f = 0; f < faceCount(o); ++f) {
                         const Vec3 c = centreOf(o, f);
                         EXPECT_GE(c[1], 0);
                         EXPECT_GT(dot(o.faces[f].normal, {c[0], c[1], 0}), 0) << "face " << f;
                     }
                 }});
    // 8 + 23 * 16 + 8 faces; caps 2 * 9 vertices, 24 rings of 9.
    const std::vector<Vec3> path = helix(24, 2);
    s.push_back(
        {"wire", tube(path, 8, 0.3f, 0.1f), 384, 234, true, false, [=](const MeshObject& o) {
             // Each vertex sits on the ring of a path point, at that point's radius.
             double total = 0;
             std::vector<double> along{0};
             for (size_t i = 1; i < path.size(); ++i) {
                 along.push_back(total += norm(sub(path[i], path[i - 1])));
             }
             for (int v = 0; v < vertexCount(o); ++v) {
                 bool onRing = false;
                 for (size_t i = 0; i < path.size(); ++i) {
                     const double r = 0.3 - 0.2 * along[i] / total;
                     const double d = norm(sub(at(o, v), path[i]));
                     onRing |= std::fabs(d - r) < 1e-5 || d < 1e-6;
                 }
                 EXPECT_TRUE(onRing) << "vertex " << v;
             }
             // The tube grows along its path.
             int segment = 0;
             for (int f = 0; f < faceCount(o); ++f) {
                 const Vec3 c = centreOf(o, f);
                 int nearest = 0;
                 for (int i = 1; i < 24; ++i) {
                     if (norm(sub(c, path[i])) < norm(sub(c, path[nearest]))) {
                         nearest = i;
                     }
                 }
                 ASSERT_GE(nearest + 1, segment) << "face " << f;
                 segment = std::max(segment, nearest);
             }
         }});
    // Tapering to a point: start cap 6, then 12 and 6 faces; cap 7 + rings 7, 7 and an apex of 6.
    s.push_back(
        {"spike", tube({{0, 0, 0}, {0, 0, 1}, {0, 0.2f, 2}}, 6, 0.2f, 0), 24, 27, true, false});
    // Fan of 12, then 2 rings of 24; 1 + 3 * 12 vertices.
    s.push_back(
        {"pond", disc(1.5f, 12, 3, {0, 2, 0}), 60, 37, false, false, [](const MeshObject& o) {
             expectPlanarFacing(o, {0, 1, 0});
             for (int v = 0; v < vertexCount(o); ++v) {
                 EXPECT_LE(norm(at(o, v)), 1.5 + 1e-5);
             }
         }});
    s.push_back({"lid", disc(1, 8, 1, {0, 0, -1}), 8, 9, false, false, [](const MeshObject& o) {
                     expectPlanarFacing(o, {0, 0, -1});
                 }});
    // Saw: 10 teeth of 2 outline points; 4 faces per edge; 2 centres + 20 + 20 + 2 * 21,
    // every rim corner but the seam split.
    s.push_back({"saw", toothedDisc(1, 1.3f, 10, 0.2f, {0.8f, 0, 0.2f}), 80, 122, true, true,
                 [](const MeshObject& o) {
                     expectFacesWalkTheRim(o, 0, faceCount(o));
                     int tips = 0;
                     for (int v = 0; v < vertexCount(o); ++v) {
                         const Vec3 p = at(o, v);
                         EXPECT_LE(std::hypot(p[0], p[1]), 1.3f + 1e-5f);
                         tips += p[2] > 0 && std::fabs(std::hypot(p[0], p[1]) - 1.3f) < 1e-5f;
                     }
                     EXPECT_GE(tips, 10);
                 }});
    // Gear of 4 wide teeth: arcs of 22.5 degrees get two points inside, 8 outline points a tooth;
    // 2 centres + 32 + 32 + 2 * 33. Only the tip corners (40 degrees) crease: 8 regions, the 7
    // crease corners off the seam split.
    s.push_back({"gear", toothedDisc(1, 1.2f, 4, 0.3f), 128, 132 + 2 * 7, true, false,
                 [](const MeshObject& o) { expectFacesWalkTheRim(o, 0, faceCount(o)); }});
    return s;
}

// ---- assimp's reading -------------------------------------------------------------------------

struct PeerMesh {
    unsigned faces = 0;
    std::vector<unsigned> nodeFaces; // faces under each of the root's children, in order
    std::map<std::string, std::string> textureOfMaterial;
    bool allMapped = true;
    int flatCorners = 0, corners = 0;
};

PeerMesh readWithAssimp(const std::vector<uint8_t>& bytes) {
    PeerMesh peer;
    Assimp::Importer importer;
    const aiScene* scene = importer.ReadFileFromMemory(bytes.data(), bytes.size(), 0, "3ds");
    if (!scene) {
        ADD_FAILURE() << "assimp: " << importer.GetErrorString();
        return peer;
    }
    for (unsigned i = 0; i < scene->mNumMeshes; ++i) {
        const aiMesh* m = scene->mMeshes[i];
        peer.faces += m->mNumFaces;
        peer.allMapped = peer.allMapped && m->HasTextureCoords(0);
        for (unsigned f = 0; f < m->mNumFaces && m->HasNormals(); ++f) {
            const unsigned* c = m->mFaces[f].mIndices;
            const aiVector3D n = ((m->mVertices[c[1]] - m->mVertices[c[0]]) ^
                                  (m->mVertices[c[2]] - m->mVertices[c[0]]))
                                     .NormalizeSafe();
            for (int k = 0; k < 3; ++k) {
                ++peer.corners;
                peer.flatCorners += std::fabs(n * m->mNormals[c[k]]) > 0.9999f;
            }
        }
    }
    // This assimp names its nodes and meshes by number, not by object: objects are told apart by
    // their face counts.
    for (unsigned i = 0; i < scene->mRootNode->mNumChildren; ++i) {
        const aiNode* node = scene->mRootNode->mChildren[i];
        unsigned faces = 0;
        for (unsigned k = 0; k < node->mNumMeshes; ++k) {
            faces += scene->mMeshes[node->mMeshes[k]]->mNumFaces;
        }
        peer.nodeFaces.push_back(faces);
    }
    for (unsigned i = 0; i < scene->mNumMaterials; ++i) {
        aiString name, path;
        scene->mMaterials[i]->Get(AI_MATKEY_NAME, name);
        if (scene->mMaterials[i]->GetTexture(aiTextureType_DIFFUSE, 0, &path) == AI_SUCCESS) {
            peer.textureOfMaterial[name.C_Str()] = path.C_Str();
        }
    }
    return peer;
}

// ---- the round trip ---------------------------------------------------------------------------

TEST(MeshBuilders, EveryShapeRoundTripsThroughBothReaders) {
    for (Shape& shape : shapes()) {
        SCOPED_TRACE(shape.name);
        setMaterial(shape.mesh, "SKIN");
        Model3dsFile file;
        file.materials = {colourMaterial("SKIN", {0.8f, 0.7f, 0.6f}, 0.3f, "SKIN.JPG")};
        file.objects = {toObject(shape.mesh, shape.name)};
        const std::vector<uint8_t> bytes = write3dsChecked(file);

        Mesh3ds mesh;
        ASSERT_TRUE(loadModel(mesh, bytes));
        ASSERT_EQ(objectCount(mesh), 1);
        const MeshObject& o = object(mesh, 0);
        EXPECT_EQ(o.name, shape.name);
        ASSERT_EQ(faceCount(o), shape.faces);
        EXPECT_EQ(vertexCount(o), shape.splitVertices);
        // The file's vertices come first, as built; split copies follow.
        for (size_t v = 0; v < shape.mesh.positions.size(); ++v) {
            ASSERT_EQ(at(o, int(v)), shape.mesh.positions[v]) << "vertex " << v;
            ASSERT_EQ((Vec2{texCoord(o, int(v))[0], texCoord(o, int(v))[1]}),
                      shape.mesh.texCoords[v]);
        }
        for (float t : o.texCoords) {
            ASSERT_TRUE(t >= 0 && t <= 1) << t;
        }
        ASSERT_EQ(materialCount(mesh), 1);
        EXPECT_EQ(textureMap(material(mesh, 0)).fileName, "SKIN.JPG");
        EXPECT_EQ(o.materialRefs, std::vector<int>{0});
        for (int f = 0; f < faceCount(o); ++f) {
            EXPECT_EQ(o.faces[f].material, 0);
            EXPECT_EQ(o.faces[f].smoothing, shape.mesh.smoothing[f]);
            EXPECT_EQ(std::bitset<32>(o.faces[f].smoothing).count(), 1u) << "face " << f;
            ASSERT_NEAR(norm(o.faces[f].normal), 1, 1e-5) << "face " << f << " has no area";
        }
        if (shape.closed) {
            std::string why;
            EXPECT_TRUE(watertight(o, why)) << why;
            EXPECT_GT(signedVolume(o), 0) << "faces point inward";
        }
        if (shape.allFlat) {
            for (int f = 0; f < faceCount(o); ++f) {
                for (int k = 0; k < 3; ++k) {
                    const float* n = normal(o, triangle(o, f)[k]);
                    ASSERT_GT(dot({n[0], n[1], n[2]}, o.faces[f].normal), 0.99999) << "face " << f;
                }
            }
        }
        if (shape.facts) {
            shape.facts(o);
        }

        const PeerMesh peer = readWithAssimp(bytes);
        EXPECT_EQ(peer.faces, unsigned(shape.faces));
        EXPECT_TRUE(peer.allMapped);
        EXPECT_EQ(peer.nodeFaces, std::vector<unsigned>{unsigned(shape.faces)});
        EXPECT_EQ(peer.textureOfMaterial.count("SKIN") ? peer.textureOfMaterial.at("SKIN") : "",
                  "SKIN.JPG");
        if (shape.allFlat) {
            // Single-bit words: assimp, which smooths faces whose words share a bit, keeps the
            // same creases.
            EXPECT_GT(peer.corners, 0) << "assimp gave no normals";
            EXPECT_EQ(peer.flatCorners, peer.corners);
        }
    }
}

TEST(MeshBuilders, ObjectsOfAFileKeepTheirOrderNamesAndMaterials) {
    Model3dsFile file;
    std::vector<std::string> names;
    std::vector<unsigned> faces;
    for (int i = 0; i < 12; ++i) {
        const std::string material = "PART" + std::to_string(i);
        file.materials.push_back(
            colourMaterial(material, {0.1f * i, 0.5f, 0.5f}, 0.2f,
                           i % 3 == 0 ? "DRUM.JPG" : "PIN" + std::to_string(i) + ".JPG"));
        // Parts of different face counts, so that assimp's reading shows their order.
        MeshBuild part = i % 4 == 0   ? toothedDisc(0.5f, 0.6f, 8 + i, 0.05f)
                         : i % 4 == 1 ? tube({{0, 0, 0}, {0, 0, 1}}, 6 + i, 0.05f, 0.05f)
                         : i % 4 == 2 ? sphere(0.2f, 5, 4 + i)
                                      : disc(0.2f, 5 + i, 1, {1, 0, 0});
        translate(part, {float(i), 0, 0});
        setMaterial(part, material);
        names.push_back("part" + std::to_string(i));
        faces.push_back(unsigned(part.faces.size()));
        file.objects.push_back(toObject(part, names.back()));
    }
    const std::vector<uint8_t> bytes = write3dsChecked(file);
    Mesh3ds mesh;
    ASSERT_TRUE(loadModel(mesh, bytes));
    ASSERT_EQ(objectCount(mesh), 12);
    for (int i = 0; i < 12; ++i) {
        const MeshObject& o = object(mesh, i);
        EXPECT_EQ(o.name, names[i]);
        EXPECT_EQ(o.materialRefs, std::vector<int>{i});
        // No keyframer nodes: the objects stay where they were put.
        float meanX = 0;
        for (int v = 0; v < vertexCount(o); ++v) {
            meanX += position(o, v)[0] / vertexCount(o);
        }
        EXPECT_NEAR(meanX, i, 0.1);
    }
    EXPECT_EQ(readWithAssimp(bytes).nodeFaces, faces);
}

// An outline with a corner of 40 + 2 * frame degrees: with the crease at 45, frames up to 2 have
// one smooth wall and later frames a split one, unless morphFrames keeps frame 0's words.
MeshBuild bendingPrism(int frame) {
    const float turn = (40 + 2 * frame) * kPi / 180;
    return extrude({{0, 0}, {1, 0}, {1 + std::cos(turn), std::sin(turn)}, {0, 2}}, 0.2f, 45);
}

TEST(MeshBuilders, MorphFramesShareTheirTopologyAfterLoading) {
    Model3dsFile file;
    std::vector<Model3dsObject> frames = morphFrames("walk", 8, [](int f) {
        MeshBuild m = bendingPrism(f);
        append(m, tube({{0, 0, 0}, {0.3f * std::sin(f * 0.8f), 0, 1}, {0, 0, 2}}, 6, 0.1f, 0.05f));
        setMaterial(m, "FUR");
        return m;
    });
    file.materials = {colourMaterial("FUR", {0.4f, 0.3f, 0.2f}, 0.1f)};
    file.objects = frames;
    file.objects.insert(file.objects.begin(), frames[0]);
    file.objects[0].name = "walk";
    Mesh3ds mesh;
    ASSERT_TRUE(loadModel(mesh, write3dsChecked(file)));
    ASSERT_EQ(objectCount(mesh), 9);
    const MeshObject& first = object(mesh, 1);
    EXPECT_EQ(first.name, "walk00");
    for (int i = 2; i < 9; ++i) {
        const MeshObject& o = object(mesh, i);
        SCOPED_TRACE(o.name);
        EXPECT_EQ(o.triangles, first.triangles);
        EXPECT_EQ(vertexCount(o), vertexCount(first));
        EXPECT_EQ(o.texCoords, first.texCoords);
        EXPECT_NE(o.positions, first.positions);
    }

    EXPECT_FALSE(sameTopology(toObject(bendingPrism(0), "a"), toObject(bendingPrism(7), "b")))
        << "the words of the frames differ before morphFrames evens them out";
    try {
        morphFrames("bad", 4, [](int f) { return sphere(1, 4, f == 3 ? 7 : 6); });
        ADD_FAILURE() << "a frame with other faces was accepted";
    } catch (const std::invalid_argument& e) {
        EXPECT_NE(std::string(e.what()).find("frame 3"), std::string::npos) << e.what();
    }
}

TEST(MeshBuilders, SmoothByAngleFacetsASphereEvenPastThirtyTwoRegionsAtAPole) {
    for (int segments : {8, 40}) {
        SCOPED_TRACE(segments);
        MeshBuild ball = sphere(1, 6, segments);
        smoothByAngle(ball, 0);
        Mesh3ds mesh;
        Model3dsFile file;
        file.objects = {toObject(ball, "ball")};
        ASSERT_TRUE(loadModel(mesh, write3dsChecked(file)));
        const MeshObject& o = object(mesh, 0);
        for (int f = 0; f < faceCount(o); ++f) {
            for (int k = 0; k < 3; ++k) {
                const float* n = normal(o, triangle(o, f)[k]);
                ASSERT_GT(dot({n[0], n[1], n[2]}, o.faces[f].normal), 0.99999) << "face " << f;
            }
        }
        // The two triangles of a quad stay one facet; the pole triangles are facets alone.
        EXPECT_EQ(ball.smoothing[segments], ball.smoothing[segments + 1]);
    }
}

TEST(MeshBuilders, MirroringAndReorderingKeepFacesWhole) {
    MeshBuild shell = lathe({{0, 0}, {1, 0.5f}, {0, 1}}, 8);
    setMaterial(shell, "A");
    MeshBuild mirrored = shell;
    scale(mirrored, {-1, 1, 1});
    transform(mirrored, {0, 1, 0}, {1, 0, 0}, {0, 0, 2}, {3, 0, 0}); // mirrors back, stretches
    MeshBuild inside = shell;
    reverseWinding(inside);
    auto volume = [](const MeshBuild& m) {
        Model3dsFile file;
        file.objects = {toObject(m, "v")};
        Mesh3ds mesh;
        EXPECT_TRUE(loadModel(mesh, file));
        return signedVolume(object(mesh, 0));
    };
    EXPECT_NEAR(volume(mirrored), 2 * volume(shell), 1e-4);
    EXPECT_GT(volume(shell), 0);
    EXPECT_NEAR(volume(inside), -volume(shell), 1e-6);

    MeshBuild both = merge({shell, box({1, 1, 1})});
    ASSERT_EQ(both.materials.back(), "");
    orderFacesBy(both, [](const Vec3& c) { return -c[2]; }); // from the top down
    float last = 1e9f;
    for (size_t f = 0; f < both.faces.size(); ++f) {
        Vec3 c{};
        for (uint32_t v : both.faces[f]) {
            for (int i = 0; i < 3; ++i) {
                c[i] += both.positions[v][i] / 3;
            }
        }
        ASSERT_LE(c[2], last + 1e-6f);
        last = c[2];
    }
    // Materials and words travel with their faces: the box's six sides (-0.5..0.5) are in
    // material "" with single-bit words of its own sides.
    for (size_t f = 0; f < both.faces.size(); ++f) {
        const bool boxFace = both.faces[f][0] >= shell.positions.size();
        EXPECT_EQ(both.materials[f], boxFace ? "" : "A");
    }
}

TEST(MeshBuilders, LimitsAndUnsoundModelsAreRefused) {
    EXPECT_THROW(toObject(sphere(1, 300, 300), "big"), std::length_error);
    const std::vector<std::pair<const char*, std::function<void()>>> impossible = {
        {"bow tie",
         [] {
             extrude({{0, 0}, {1, 1}, {1, 0}, {0, 1}, {-1, 1}, {-1, 0}}, 1);
         }},
        {"flat outline",
         [] {
             extrude({{0, 0}, {1, 0}, {2, 0}}, 1);
         }},
        {"one ring", [] { sphere(1, 1, 8); }},
        {"one point",
         [] {
             tube({{0, 0, 0}, {0, 0, 0}}, 6, 1, 1);
         }},
        {"no root", [] { toothedDisc(1, 1, 8, 0.1f); }},
        {"negative radius",
         [] {
             lathe({{-1, 0}, {1, 1}}, 8);
         }},
        {"zero normal",
         [] {
             disc(1, 8, 1, {0, 0, 0});
         }},
    };
    for (const auto& [what, build] : impossible) {
        EXPECT_THROW(build(), std::invalid_argument) << what;
    }

    Model3dsFile model;
    model.materials = {colourMaterial("WOOD", {1, 1, 1}, 0, "wood.jpg"),
                       colourMaterial("METAL", {1, 1, 1}, 0, "METAL.JPG")};
    MeshBuild twoMaterials = merge({box({1, 1, 1}), box({2, 2, 2})});
    setMaterial(twoMaterials, "WOOD");
    twoMaterials.materials.back() = "METAL";
    MeshBuild unknown = box({1, 1, 1});
    setMaterial(unknown, "GLASS");
    model.objects = {toObject(twoMaterials, "a_name_of_nineteen_"), toObject(unknown, "b"),
                     toObject(unknown, "b")};
    const std::vector<std::string> problems = modelProblems(model);
    for (const char* expected :
         {"wood.jpg", "over 18", "GLASS is not defined", "used twice", "2 material groups"}) {
        EXPECT_TRUE(std::any_of(problems.begin(), problems.end(), [&](const std::string& p) {
            return p.find(expected) != p.npos;
        })) << expected;
    }
    EXPECT_THROW(write3dsChecked(model), std::invalid_argument);
}

} // namespace
