// Sub-commands of tessarvane-assets register themselves here, one source file each.
#pragma once

#include <string>
#include <vector>

struct AssetCommand {
    const char* name;
    const char* usage;   // one line: arguments and options
    const char* summary; // one line: what it does
    int (*run)(const std::vector<std::string>& args);
};

std::vector<AssetCommand>& assetCommands();

struct AssetCommandRegistrar {
    explicit AssetCommandRegistrar(const AssetCommand& command) {
        assetCommands().push_back(command);
    }
};

#define TV_ASSET_COMMAND(id, name, usage, summary, fn)                                             \
    static AssetCommandRegistrar assetCommandRegistrar_##id({name, usage, summary, fn})
