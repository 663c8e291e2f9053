// tessarvane-assets: tools for people who bring their own data.
#include "command_registry.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

// A function-local static, so registrars in other source files can add commands during static
// initialisation whatever order those files initialise in.
std::vector<AssetCommand>& assetCommands() {
    static std::vector<AssetCommand> commands;
    return commands;
}

static void printUsage(FILE* out) {
    std::fprintf(out, "usage: tessarvane-assets COMMAND [ARGS]\n\ncommands:\n");
    // Sorts a copy by name with strcmp; the registry keeps registration order.
    auto commands = assetCommands();
    std::sort(commands.begin(), commands.end(), [](const AssetCommand& a, const AssetCommand& b) {
        return std::strcmp(a.name, b.name) < 0;
    });
    for (const AssetCommand& c : commands) {
        std::fprintf(out, "  %s %s\n      %s\n", c.name, c.usage, c.summary);
    }
}

int main(int argc, char** argv) {
    if (argc < 2 || !std::strcmp(argv[1], "--help") || !std::strcmp(argv[1], "-h")) {
        // No command at all is an error: usage to stderr, status 2; --help or -h prints to stdout
        // and returns 0.
        printUsage(argc < 2 ? stderr : stdout);
        return argc < 2 ? 2 : 0;
    }
    for (const AssetCommand& c : assetCommands()) {
        if (!std::strcmp(argv[1], c.name)) {
            return c.run(std::vector<std::string>(argv + 2, argv + argc));
        }
    }
    std::fprintf(stderr, "tessarvane-assets: unknown command '%s'\n\n", argv[1]);
    printUsage(stderr);
    return 2;
}
