// 3ds-info: reads a model with the program's own reader and prints what it kept as JSON.
#include "command_registry.h"

#include "assets/model3ds.h"

#include <cmath>
#include <cstdio>
#include <string>

namespace {

void printJsonString(const std::string& s) {
    std::putchar('"');
    for (unsigned char c : s) {
        if (c == '"' || c == '\\') {
            std::printf("\\%c", c);
        } else if (c < 0x20 || c >= 0x7F) {
            std::printf("\\u%04x", c); // names are raw bytes: show them as Latin-1
        } else {
            std::putchar(c);
        }
    }
    std::putchar('"');
}

// JSON has no spelling for NaN or infinity, so those print as null; nine significant digits are
// enough to give a float back exactly when the text is read again.
void printNumber(float v) {
    if (std::isfinite(v)) {
        std::printf("%.9g", v);
    } else {
        std::printf("null");
    }
}

// Prints a fixed-size float array as a JSON array, e.g. {1, 0.5, 0} as [1, 0.5, 0], with each
// element passed through printNumber.
template <size_t N> void printFloats(const std::array<float, N>& v) {
    std::putchar('[');
    for (size_t i = 0; i < N; ++i) {
        if (i) {
            std::printf(", ");
        }
        printNumber(v[i]);
    }
    std::putchar(']');
}

// Prints a JSON object holding only the maps whose file name is non-empty, keyed by the member's
// name; a material with no maps prints {}.
void printMaps(const MeshMaterial& m) {
    const std::pair<const char*, const TextureMap*> maps[] = {
        {"textureMap", &m.textureMap}, {"textureMap2", &m.textureMap2},
        {"opacityMap", &m.opacityMap}, {"reflectionMap", &m.reflectionMap},
        {"bumpMap", &m.bumpMap},       {"specularMap", &m.specularMap}};
    std::printf("{");
    bool first = true;
    for (const auto& [key, map] : maps) {
        if (map->fileName.empty()) {
            continue;
        }
        // first decides the separator, so skipped maps leave no stray comma before the next key.
        std::printf("%s\"%s\": ", first ? "" : ", ", key);
        printJsonString(map->fileName);
        first = false;
    }
    std::printf("}");
}

void printMaterial(const MeshMaterial& m) {
    std::printf("    {\"name\": ");
    printJsonString(m.name);
    std::printf(", \"ambient\": ");
    printFloats(m.ambient);
    std::printf(", \"diffuse\": ");
    printFloats(m.diffuse);
    std::printf(", \"specular\": ");
    printFloats(m.specular);
    std::printf(", \"shininess\": ");
    printNumber(m.shininess);
    std::printf(", \"shininessStrength\": ");
    printNumber(m.shininessStrength);
    // shading is printed as its raw integer value.
    std::printf(", \"shading\": %d, \"maps\": ", m.shading);
    printMaps(m);
    std::printf("}");
}

// Prints object i of the mesh; i must be below objectCount(mesh), since it indexes both the object
// list and objectHasNode.
void printObject(const Mesh3ds& mesh, int i) {
    const MeshObject& o = object(mesh, i);
    std::printf("    {\"name\": ");
    printJsonString(o.name);
    std::printf(", \"vertexCount\": %d, \"faceCount\": %d, \"materials\": [", vertexCount(o),
                faceCount(o));
    // Each material reference is an index into the mesh's material list, resolved here to that
    // material's name.
    for (int r = 0; r < materialRefCount(o); ++r) {
        std::printf("%s", r ? ", " : "");
        printJsonString(material(mesh, materialRef(o, r)).name);
    }
    std::printf("],\n     \"animation\": {\"node\": %s", mesh.objectHasNode[i] ? "true" : "false");
    // The last sample is frame frameCount-1 as a fraction of frameCount: 100 frames give last 99
    // and lastT 0.99; one frame or none gives lastT 0, so first and last position then coincide.
    const int last = mesh.frameCount > 1 ? mesh.frameCount - 1 : 0;
    const double lastT = mesh.frameCount > 0 ? double(last) / mesh.frameCount : 0.0;
    std::printf(", \"pivot\": ");
    printFloats(objectPivot(mesh, i));
    std::printf(", \"restRotation\": ");
    printFloats(objectRestRotation(mesh, i));
    std::printf(",\n                   \"firstPosition\": ");
    printFloats(objectTrackPosition(mesh, i, 0.0));
    std::printf(", \"lastPosition\": ");
    printFloats(objectTrackPosition(mesh, i, lastT));
    std::printf(", \"lastRotation\": ");
    printFloats(objectTrackRotation(mesh, i, lastT));
    std::printf("}}");
}

// Appends the file's bytes to bytes in 64 KiB reads; returns false when the file cannot be opened
// or a read fails.
bool readAll(const std::string& path, std::vector<uint8_t>& bytes) {
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) {
        return false;
    }
    uint8_t buffer[65536];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) {
        bytes.insert(bytes.end(), buffer, buffer + n);
    }
    // fread returning 0 ends the loop both at end of file and on error, so ferror tells the two
    // apart.
    const bool ok = !std::ferror(f);
    std::fclose(f);
    return ok;
}

// Exit status: 0 after printing or after --help, 2 for a bad command line, 1 when the file cannot
// be read or does not load as a model.
int run3dsInfo(const std::vector<std::string>& args) {
    std::string path;
    bool scrambled = false;
    for (const std::string& a : args) {
        if (a == "--scrambled") {
            scrambled = true;
        } else if (a == "--help" || a == "-h") {
            std::printf(
                "usage: tessarvane-assets 3ds-info FILE [--scrambled]\n"
                "Prints the model as the presentation reads it, as JSON: frameCount; per\n"
                "object its name, vertex count after smoothing-group splitting, face count,\n"
                "referenced materials and animation summary; per material its name,\n"
                "colours and map file names. --scrambled: FILE is stored with the asset\n"
                "mask (as under meshes/); without it FILE is a plain 3DS file.\n");
            return 0;
        } else if (!a.empty() && a[0] == '-') {
            std::fprintf(stderr, "3ds-info: unknown option '%s'\n", a.c_str());
            return 2;
        } else if (path.empty()) {
            path = a;
        } else {
            std::fprintf(stderr, "3ds-info: more than one FILE given\n");
            return 2;
        }
    }
    if (path.empty()) {
        std::fprintf(stderr, "usage: tessarvane-assets 3ds-info FILE [--scrambled]\n");
        return 2;
    }
    std::vector<uint8_t> bytes;
    if (!readAll(path, bytes)) {
        std::fprintf(stderr, "3ds-info: cannot read '%s'\n", path.c_str());
        return 1;
    }
    // Each byte is XORed with kModelScrambleMask before loading; XOR with the same mask twice
    // restores a byte, so this undoes the mask applied when the file was stored.
    if (scrambled) {
        for (uint8_t& b : bytes) {
            b ^= kModelScrambleMask;
        }
    }
    Mesh3ds mesh;
    if (!mesh.loadPlainBytes(bytes.data(), bytes.size())) {
        std::fprintf(stderr, "3ds-info: '%s' is not a 3DS model%s\n", path.c_str(),
                     scrambled ? "" : " (use --scrambled for files stored with the asset mask)");
        return 1;
    }
    std::printf("{\n  \"frameCount\": %d,\n  \"objects\": [\n", mesh.frameCount);
    for (int i = 0; i < objectCount(mesh); ++i) {
        printObject(mesh, i);
        // A comma follows every object but the last, keeping the array valid JSON.
        std::printf("%s\n", i + 1 < objectCount(mesh) ? "," : "");
    }
    std::printf("  ],\n  \"materials\": [\n");
    for (int i = 0; i < materialCount(mesh); ++i) {
        printMaterial(material(mesh, i));
        std::printf("%s\n", i + 1 < materialCount(mesh) ? "," : "");
    }
    std::printf("  ]\n}\n");
    return 0;
}

} // namespace

TV_ASSET_COMMAND(info3ds, "3ds-info", "FILE [--scrambled]",
                 "print a 3DS model as the presentation reads it, as JSON", run3dsInfo);
