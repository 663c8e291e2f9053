// tessarvane-assets 3ds-info on a written model, plain and scrambled.
#include "support/model3ds_fixtures.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <sys/wait.h>

namespace {

// exitCode stays -1 when the pipe cannot be opened or the tool does not exit normally; out holds
// stdout and stderr together.
struct ToolRun {
    int exitCode = -1;
    std::string out;
};

// Runs the built tool through the shell with stderr folded into stdout, reads everything in
// 4096-byte blocks until fread returns 0, then takes the exit code from pclose's status.
ToolRun runTool(const std::string& args) {
    ToolRun run;
    const std::string command = std::string(TV_RUN_DIR) + "/tessarvane-assets " + args + " 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) {
        return run;
    }
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) {
        run.out.append(buffer, n);
    }
    const int status = pclose(pipe);
    // A tool ended by a signal leaves WIFEXITED false, so the code stays -1.
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

TEST(Model3dsInfoTool, PrintsObjectsMaterialsAndAnimation) {
    Model3dsFile m;
    Model3dsMaterial mat;
    mat.name = "Leaf";
    mat.diffuse = {0.5f, 0.25f, 1};
    mat.textureMap.fileName = "LEAFBLEND.JPG";
    mat.bumpMap.fileName = "leaf_h.jpg";
    m.materials.push_back(mat);
    Model3dsObject cube = makeSplitCube("Bush \"1\"", 1);
    cube.groups = {{"Leaf", {0, 1, 2}}};
    m.objects.push_back(cube);
    Model3dsNode n;
    n.objectName = cube.name;
    n.positionKeys = {{0, 1, 2, 3}};
    m.nodes.push_back(n);
    m.frameCount = 30;
    const std::string plain = std::string(TV_BINARY_DIR) + "/info_tool_plain.3ds";
    const std::string scrambled = std::string(TV_BINARY_DIR) + "/info_tool_scrambled.3ds";
    std::vector<uint8_t> bytes = write3ds(m);
    ASSERT_TRUE(writeFile(plain, bytes));
    scrambleBytes(bytes, kModelScrambleMask);
    ASSERT_TRUE(writeFile(scrambled, bytes));

    // The same model is read plain and scrambled, and with --scrambled both runs must print
    // identical output.
    const ToolRun a = runTool("3ds-info " + plain);
    const ToolRun b = runTool("3ds-info " + scrambled + " --scrambled");
    ASSERT_EQ(a.exitCode, 0) << a.out;
    EXPECT_EQ(a.out, b.out);
    // The quotes in the object name must come out escaped, since the output is JSON.
    for (const char* expected :
         {"\"frameCount\": 30", "\"name\": \"Bush \\\"1\\\"\"", "\"vertexCount\": 24",
          "\"faceCount\": 12", "\"materials\": [\"Leaf\"]", "\"node\": true",
          "\"firstPosition\": [1, 2, 3]", "\"diffuse\": [0.5, 0.25, 1]",
          "\"textureMap\": \"LEAFBLEND.JPG\"", "\"bumpMap\": \"leaf_h.jpg\""}) {
        EXPECT_NE(a.out.find(expected), std::string::npos) << expected << "\n" << a.out;
    }

    // Exit code 1 covers both a scrambled file read without the flag and a missing file, and the
    // message names --scrambled. Exit code 2 means no path was given.
    const ToolRun wrong = runTool("3ds-info " + scrambled);
    EXPECT_EQ(wrong.exitCode, 1);
    EXPECT_NE(wrong.out.find("--scrambled"), std::string::npos) << wrong.out;
    EXPECT_EQ(runTool("3ds-info").exitCode, 2);
    EXPECT_EQ(runTool("3ds-info " + plain + ".absent").exitCode, 1);
    std::remove(plain.c_str());
    std::remove(scrambled.c_str());
}

} // namespace
