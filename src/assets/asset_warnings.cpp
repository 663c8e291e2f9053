/*
 * Prints one stderr warning per asset path and remembers reported paths in a process-wide set,
 * until forgetAssetWarnings empties it.
 */
#include "assets/asset_warnings.h"

#include <cstdio>
#include <set>

namespace {

std::set<std::string>& reportedFiles() {
    static std::set<std::string> files;
    return files;
}

} // namespace

bool warnAboutAsset(const std::string& path, const std::string& fault) {
    // insert reports false in .second when the path is already in the set, so a repeated report
    // returns before anything is printed.
    if (!reportedFiles().insert(path).second) {
        return false;
    }
    std::fprintf(stderr, "tessarvane: warning: %s: %s\n", path.c_str(), fault.c_str());
    std::fflush(stderr);
    return true;
}

void forgetAssetWarnings() {
    reportedFiles().clear();
}
