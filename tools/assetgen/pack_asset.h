// The stand-in asset pack: one record per file the generator writes into a run directory.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

using Bytes = std::vector<uint8_t>;

// Which source files decide an asset's bytes. Each group has its own code fingerprint, so editing
// a texture recipe does not make the build re-synthesise the music.
enum class AssetGroup { Texture, Model, Music };

struct PackAsset {
    std::string path; // relative to the run directory, e.g. "textures/blob41b.jpg"
    AssetGroup group = AssetGroup::Texture;
    std::string recipe;           // parameters that change the bytes besides the code (e.g. length)
    bool scrambled = true;        // JPEG and 3DS files ship XORed with the scramble mask
    double weight = 1.0;          // rough cost, so the slowest asset starts first
    std::function<Bytes()> build; // plain (unscrambled) file bytes
};

struct PackOptions {
    double musicSeconds = 0.0; // 0: the full track; otherwise a short version for tests
};

std::vector<PackAsset> textureAssets();
std::vector<PackAsset> modelAssets();
std::vector<PackAsset> musicAssets(const PackOptions& options);

// FNV-1a, 64 bits: content stamps only, not a security measure.
inline uint64_t fnv1a64(const void* data, size_t size, uint64_t hash = 1469598103934665603ull) {
    const uint8_t* p = static_cast<const uint8_t*>(data);
    for (size_t i = 0; i < size; ++i) {
        hash ^= p[i];
        hash *= 1099511628211ull;
    }
    return hash;
}
inline uint64_t fnv1a64(const std::string& s, uint64_t hash = 1469598103934665603ull) {
    return fnv1a64(s.data(), s.size(), hash);
}
