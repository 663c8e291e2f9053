// Real models written by other tools: the reader agrees with assimp on face counts, material
// names and map file names, and survives every truncation of each file.
#include "support/model3ds_fixtures.h"

#include <assimp/Importer.hpp>
#include <assimp/material.h>
#include <assimp/scene.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>

namespace {

namespace fs = std::filesystem;

// The error_code overload turns a missing directory into an empty list rather than an exception,
// and the tests skip on an empty list. The extension is lowercased so .3DS also counts. Sorting
// fixes the order, which directory_iterator leaves unspecified.
std::vector<fs::path> corpusFiles() {
    std::vector<fs::path> files;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(fs::path(TV_SHARED_DIR) / "corpus" / "3ds", ec)) {
        std::string ext = e.path().extension().string();
        std::transform(ext.begin(), ext.end(), ext.begin(), ::tolower);
        if (ext == ".3ds") {
            files.push_back(e.path());
        }
    }
    std::sort(files.begin(), files.end());
    return files;
}

// Sets make the comparison ignore duplicates and order.
struct PeerView {
    unsigned faces = 0;
    std::set<std::string> materialNames;
    std::set<std::string> mapNames;
};

PeerView readWithAssimp(const std::vector<uint8_t>& bytes) {
    PeerView view;
    Assimp::Importer importer;
    // Flag 0 requests no post-processing, so face counts are as assimp reads them, and the "3ds"
    // hint selects the importer. A null scene is recorded as a non-fatal failure and an empty view
    // is returned.
    const aiScene* scene = importer.ReadFileFromMemory(bytes.data(), bytes.size(), 0, "3ds");
    if (!scene) {
        ADD_FAILURE() << "assimp: " << importer.GetErrorString();
        return view;
    }
    for (unsigned i = 0; i < scene->mNumMeshes; ++i) {
        view.faces += scene->mMeshes[i]->mNumFaces;
    }
    for (unsigned i = 0; i < scene->mNumMaterials; ++i) {
        const aiMaterial* m = scene->mMaterials[i];
        aiString name;
        if (m->Get(AI_MATKEY_NAME, name) == AI_SUCCESS) {
            view.materialNames.insert(name.C_Str());
        }
        // These six types are compared against the six map slots that readerMapNames collects.
        for (aiTextureType type :
             {aiTextureType_DIFFUSE, aiTextureType_OPACITY, aiTextureType_HEIGHT,
              aiTextureType_SPECULAR, aiTextureType_SHININESS, aiTextureType_REFLECTION}) {
            for (unsigned t = 0; t < m->GetTextureCount(type); ++t) {
                aiString path;
                if (m->GetTexture(type, t, &path) == AI_SUCCESS) {
                    view.mapNames.insert(path.C_Str());
                }
            }
        }
    }
    return view;
}

std::set<std::string> readerMapNames(const Mesh3ds& mesh) {
    std::set<std::string> names;
    for (const MeshMaterial& m : mesh.materials) {
        for (const TextureMap* map : {&m.textureMap, &m.textureMap2, &m.opacityMap,
                                      &m.reflectionMap, &m.bumpMap, &m.specularMap}) {
            // An empty file name marks an unused slot and is skipped.
            if (!map->fileName.empty()) {
                names.insert(map->fileName);
            }
        }
    }
    return names;
}

TEST(Model3dsCorpus, AgreesWithAssimp) {
    const auto files = corpusFiles();
    if (files.empty()) {
        GTEST_SKIP() << "no 3DS corpus under " << TV_SHARED_DIR;
    }
    size_t peerNamesSeen = 0;
    for (const fs::path& file : files) {
        SCOPED_TRACE(file.filename().string());
        const std::vector<uint8_t> bytes = readFileBytes(file.string());
        Mesh3ds mesh;
        ASSERT_TRUE(loadModel(mesh, bytes));
        unsigned faces = 0;
        std::set<std::string> materialNames;
        for (const MeshObject& o : mesh.objects) {
            faces += faceCount(o);
        }
        for (const MeshMaterial& m : mesh.materials) {
            materialNames.insert(m.name);
        }
        const std::set<std::string> mapNames = readerMapNames(mesh);
        const PeerView peer = readWithAssimp(bytes);
        EXPECT_EQ(faces, peer.faces);
        peerNamesSeen += peer.materialNames.size() + peer.mapNames.size();
        // The check runs one way only: each name assimp reports must be among the reader's names,
        // while extra reader names pass.
        for (const std::string& n : peer.materialNames) {
            // assimp invents a material for faces without one.
            if (n.rfind("%%%DEFAULT", 0) != 0 && n != AI_DEFAULT_MATERIAL_NAME) {
                EXPECT_TRUE(materialNames.count(n)) << "material " << n;
            }
        }
        for (const std::string& n : peer.mapNames) {
            EXPECT_TRUE(mapNames.count(n)) << "map " << n;
        }
    }
    // This requires more names in total than files, so a corpus without materials or maps cannot
    // pass silently.
    EXPECT_GT(peerNamesSeen, files.size()); // the comparison is not vacuous
}

TEST(Model3dsCorpus, EveryPrefixLoadsSafely) {
    const auto files = corpusFiles();
    if (files.empty()) {
        GTEST_SKIP() << "no 3DS corpus under " << TV_SHARED_DIR;
    }
    for (const fs::path& file : files) {
        const std::vector<uint8_t> bytes = readFileBytes(file.string());
        // Every length from 0 to the whole file is tried, so the cost grows with the square of the
        // file size. The load result is ignored, and only that each triangle index stays below its
        // object's vertex count is checked.
        for (size_t size = 0; size <= bytes.size(); ++size) {
            Mesh3ds mesh;
            loadModel(mesh, std::vector<uint8_t>(bytes.begin(), bytes.begin() + size));
            for (const MeshObject& o : mesh.objects) {
                for (uint16_t v : o.triangles) {
                    ASSERT_LT(v, vertexCount(o)) << file.filename() << " prefix " << size;
                }
            }
        }
    }
}

} // namespace
