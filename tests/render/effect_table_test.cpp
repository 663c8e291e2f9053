// Every effect source under data/cgeffects compiles in its role on the real GL context and
// declares each uniform the scenes set on it, with the type they set it as. The rows live in
// effect_rows_<scene>.cpp; effect_table.h says how to add them.
#include "effect_table.h"

#include "platform/gpu_programs.h"
#include "support/gl_context.h"

#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <utility>

using namespace effectrows;

namespace {

// Built from TV_SOURCE_DIR, so the directory the test reads does not depend on the working
// directory it runs in.
const std::filesystem::path kEffectDir = std::filesystem::path(TV_SOURCE_DIR) / "data/cgeffects";

// Any role other than kVertex is labelled fragment; this only names traces, and the first test is
// what rejects rows with another role.
const char* roleName(GpuProfile role) {
    return role == kVertex ? "vertex" : "fragment";
}

class EffectTable : public testgl::GlTest {};

// Checks the listing against the table in both directions: a row naming an absent file and a file
// with no row each fail on their own.
TEST_F(EffectTable, EveryFileHasARowAndEveryRowAFile) {
    std::set<std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(kEffectDir)) {
        const std::string name = entry.path().filename().string();
        // Subdirectories and other non-regular entries are skipped, as are dot files such as
        // editor leftovers.
        if (entry.is_regular_file() && name[0] != '.') {
            files.insert(name);
        }
    }
    std::set<std::string> rowFiles;
    // A file counts as covered by a row in either role, so a file listed only as vertex passes
    // this test.
    for (const SceneRow& r : effectTable()) {
        rowFiles.insert(r.row.file);
        EXPECT_TRUE(files.count(r.row.file))
            << r.scene << " has a row for " << r.row.file << ", which is not in " << kEffectDir;
        EXPECT_TRUE(r.row.role == kVertex || r.row.role == kFragment) << r.row.file;
    }
    for (const std::string& file : files) {
        EXPECT_TRUE(rowFiles.count(file))
            << file << " has no row in tests/render/effect_rows_*.cpp";
    }
}

// Rows are first merged per (file, role), so a file used by several scenes is compiled once and
// must match the union of the names they set.
TEST_F(EffectTable, EveryFileCompilesInItsRoleAndDeclaresWhatTheScenesSet) {
    // (file, role) -> name -> (type as set, scene that sets it)
    std::map<std::pair<std::string, GpuProfile>,
             std::map<std::string, std::pair<GpuUniformType, std::string>>>
        wanted;
    for (const SceneRow& r : effectTable()) {
        auto& names = wanted[{r.row.file, r.row.role}];
        for (const EffectUniform& u : r.row.uniforms) {
            // insert keeps the first scene's type; a later scene setting the same name with the
            // same type adds nothing, and with another type fails, naming both scenes.
            auto [it, added] = names.insert({u.name, {u.type, r.scene}});
            EXPECT_TRUE(added || it->second.first == u.type)
                << r.row.file << ": " << u.name << " is set as " << gpuUniformTypeName(u.type)
                << " by " << r.scene << " but as " << gpuUniformTypeName(it->second.first) << " by "
                << it->second.second;
        }
    }
    // One context serves every compile in the loop.
    const GpuContext context = gpuCreateContext();
    for (const auto& [key, names] : wanted) {
        const auto& [file, role] = key;
        SCOPED_TRACE(file + " as " + roleName(role) + " program");
        const std::string path = (kEffectDir / file).string();
        ::testing::internal::CaptureStderr();
        const GpuProgram program = gpuCreateProgramFromFile(context, path.c_str(), role, nullptr);
        const std::string log = ::testing::internal::GetCapturedStderr();
        // A program of 0 means the compile failed; continuing skips the uniform queries, which
        // need a real program.
        if (program == 0) {
            ADD_FAILURE() << "does not compile:\n" << log;
            continue;
        }
        for (const auto& [name, set] : names) {
            // Comparing type names as strings makes a failure print both types readably.
            EXPECT_EQ(gpuUniformTypeName(gpuDeclaredUniformType(program, name.c_str())),
                      std::string(gpuUniformTypeName(set.first)))
                << "\"" << name << "\" as " << set.second << " sets it";
        }
        // A declared uniform that no scene sets keeps 0: usually a misspelt name.
        for (const GpuUniform& u : gpuDeclaredUniforms(program)) {
            // names holds only this (file, role), so a uniform set on the same file in the other
            // role does not count here.
            EXPECT_TRUE(names.count(u.name)) << "declares " << gpuUniformTypeName(u.type) << " \""
                                             << u.name << "\", which no row sets";
        }
    }
}

} // namespace
