/*
 * Recognizes the developer options for the command-line parser and carries them into the settings.
 * parseDeveloperOption answers Taken, Bad (with a message in error) or NotMine, which the caller
 * needs in order to report unknown options. Options that take a value accept "--name VALUE" and
 * "--name=VALUE" through optionValue, which may move the index past the value.
 * resolveDeveloperFilesDir makes the files directory absolute, and applyDeveloperOptions copies
 * the options into DemoSettings.
 */
#include "app/developer_options.h"

#include "app/settings.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace {

// "--name VALUE" or "--name=VALUE": the value, or null when arg is another option.
const char* optionValue(const char* name, int argc, const char* const* argv, int& index,
                        bool& missing) {
    // Returns null only when arg is not this option. When the value is missing, it returns a
    // pointer to an empty string with missing set and leaves index unchanged.
    const char* arg = argv[index];
    const size_t length = std::strlen(name);
    missing = false;
    if (std::strncmp(arg, name, length) != 0) {
        return nullptr;
    }
    if (arg[length] == '=') {
        missing = arg[length + 1] == '\0';
        return arg + length + 1;
    }
    // A longer name sharing the prefix, such as "--dev-filesX", is not this option.
    if (arg[length] != '\0') {
        return nullptr;
    }
    // The separate form takes the next argument even when it is another option, so
    // "--start-section --developer" then fails as a bad number.
    if (index + 1 >= argc || argv[index + 1][0] == '\0') {
        missing = true;
        return arg + length;
    }
    return argv[++index];
}

bool parseSection(const char* text, int32_t& section) {
    // strtol sets errno only on error, so it is cleared first. "3" and "+3" pass; "3x" fails the
    // end check, "" fails end == text, and "0" and "6" fail the range.
    errno = 0;
    char* end = nullptr;
    const long value = std::strtol(text, &end, 10);
    if (errno != 0 || end == text || *end != '\0' || value < 1 || value > 5) {
        return false;
    }
    section = static_cast<int32_t>(value);
    return true;
}

} // namespace

OptionResult parseDeveloperOption(int argc, const char* const* argv, int& index,
                                  DeveloperOptions& out, std::string& error) {
    const char* arg = argv[index];
    if (!std::strcmp(arg, "--developer")) {
        out.developer = true;
        return OptionResult::Taken;
    }
    if (!std::strcmp(arg, "--frame-log")) {
        out.frameLog = true;
        return OptionResult::Taken;
    }
    if (!std::strcmp(arg, "--load-report")) {
        out.loadReport = true;
        return OptionResult::Taken;
    }
    bool missing = false;
    if (const char* value = optionValue("--start-section", argc, argv, index, missing)) {
        // A missing value and a bad number give the same message.
        if (missing || !parseSection(value, out.startSection)) {
            error = "--start-section needs a section number from 1 to 5";
            return OptionResult::Bad;
        }
        return OptionResult::Taken;
    }
    if (const char* value = optionValue("--dev-files", argc, argv, index, missing)) {
        if (missing) {
            error = "--dev-files needs a directory";
            return OptionResult::Bad;
        }
        // The value is never empty here, because an empty value sets missing.
        out.filesDir = value;
        return OptionResult::Taken;
    }
    return OptionResult::NotMine;
}

void resolveDeveloperFilesDir(DeveloperOptions& options) {
    std::error_code error;
    // An empty directory means the current one. lexically_normal folds "." and ".." parts: "." in
    // /work becomes "/work/", whose trailing '/' developerFilePath does not double. On error
    // filesDir stays as given.
    const std::filesystem::path dir = options.filesDir.empty() ? "." : options.filesDir;
    const std::filesystem::path absolute = std::filesystem::absolute(dir, error);
    if (!error) {
        options.filesDir = absolute.lexically_normal().string();
    }
}

// These options only switch things on. A setting already enabled stays enabled, startSection 0
// keeps the settings' value, and filesDir is always copied, even when empty.
void applyDeveloperOptions(const DeveloperOptions& options, DemoSettings& settings) {
    if (options.developer) {
        settings.releaseBuild = false;
    }
    if (options.startSection > 0) {
        settings.startSection = options.startSection;
    }
    settings.perfLogEnabled = settings.perfLogEnabled || options.frameLog;
    settings.loadReportEnabled = settings.loadReportEnabled || options.loadReport;
    settings.developerFilesDir = options.filesDir;
}

void printDeveloperUsage(std::FILE* out) {
    std::fprintf(
        out,
        "developer options:\n"
        "  --developer    developer run: no dialog, a window, the logo scene alone, position\n"
        "                 and frame rate in the title bar, instant quit; the wheel warps time\n"
        "                 and the middle button records a camera mark (when Escape quits, the\n"
        "                 marks go to the clipboard, \"camera marks.txt\" and stderr);\n"
        "                 --no-music still applies. An effect parameter that its GPU program\n"
        "                 lacks or declares with another type is reported once on stderr\n"
        "  --start-section N\n"
        "                 jump to section N (1..5) on the first frame\n"
        "  --frame-log    write the frame rate of every tenth of a second to\n"
        "                 \"Project Tessarvane post 6.log\" when the program ends\n"
        "  --load-report  write the list of loaded textures and meshes to \"3dsjpglist.txt\"\n"
        "  --dev-files DIR\n"
        "                 directory of those two files and of the camera marks (default: the\n"
        "                 directory the program is started from)\n");
}
