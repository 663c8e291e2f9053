// Random numbers are drawn in a fixed order, so that a frame at a given time always looks the
// same. C++ leaves the order open between the operands of one expression and between the
// arguments of one call, so two draws there make the frames depend on the compiler. These tests
// read the scene sources and find any statement with two draws that no comma between declarators
// or branch of a conditional keeps apart, where a draw is a call of randomInt, randomUnit or
// randomVector or of any function (anywhere under src/) whose body makes one.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

using Sources = std::map<std::string, std::string>; // file name -> text

// Comments, string and character literals blanked out (newlines kept for line numbers).
std::string codeOnly(const std::string& text) {
    std::string out = text;
    size_t i = 0;
    auto blank = [&](size_t from, size_t to) {
        for (size_t k = from; k < to && k < out.size(); ++k) {
            if (out[k] != '\n') {
                out[k] = ' ';
            }
        }
    };
    while (i < text.size()) {
        if (text.compare(i, 2, "//") == 0) {
            const size_t end = text.find('\n', i);
            blank(i, end == std::string::npos ? text.size() : end);
            i = end == std::string::npos ? text.size() : end;
        } else if (text.compare(i, 2, "/*") == 0) {
            const size_t end = text.find("*/", i + 2);
            const size_t stop = end == std::string::npos ? text.size() : end + 2;
            blank(i, stop);
            i = stop;
        } else if (text[i] == '"' || text[i] == '\'') {
            const char quote = text[i];
            size_t k = i + 1;
            while (k < text.size() && text[k] != quote) {
                k += text[k] == '\\' ? 2 : 1;
            }
            blank(i + 1, k);
            i = k + 1;
        } else {
            ++i;
        }
    }
    return out;
}

bool identifierChar(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_';
}

// The index of the bracket closing the one at `open` (or npos).
size_t closing(const std::string& code, size_t open) {
    const char o = code[open];
    const char c = o == '(' ? ')' : (o == '{' ? '}' : ']');
    int depth = 0;
    for (size_t k = open; k < code.size(); ++k) {
        depth += code[k] == o ? 1 : (code[k] == c ? -1 : 0);
        if (depth == 0) {
            return k;
        }
    }
    return std::string::npos;
}

struct Call {
    std::string name;
    size_t at;    // start of the name
    size_t open;  // its '('
    size_t close; // its ')'
};

// Every `name(` in the code, with its argument span.
std::vector<Call> callsIn(const std::string& code, size_t from, size_t to) {
    std::vector<Call> calls;
    for (size_t k = from; k < to; ++k) {
        if (code[k] != '(' || k == 0) {
            continue;
        }
        size_t end = k;
        while (end > from && code[end - 1] == ' ') {
            --end;
        }
        size_t begin = end;
        while (begin > from && identifierChar(code[begin - 1])) {
            --begin;
        }
        if (begin == end || std::isdigit(static_cast<unsigned char>(code[begin])) != 0) {
            continue;
        }
        const size_t close = closing(code, k);
        calls.push_back(
            {code.substr(begin, end - begin), begin, k, close == std::string::npos ? to : close});
    }
    return calls;
}

bool isKeyword(const std::string& name) {
    static const std::set<std::string> keywords = {
        "if", "for", "while", "switch", "catch", "return", "sizeof", "decltype", "static_assert"};
    return keywords.count(name) != 0;
}

// Function names whose bodies draw, to a fixed point, starting from the generator's own.
std::set<std::string> drawingFunctions(const Sources& sources) {
    struct Definition {
        std::string name;
        std::string body;
    };
    std::vector<Definition> definitions;
    for (const auto& [file, text] : sources) {
        (void)file;
        const std::string code = codeOnly(text);
        for (const Call& c : callsIn(code, 0, code.size())) {
            if (isKeyword(c.name) || c.close >= code.size()) {
                continue;
            }
            // name(...) [const | override | noexcept | final]* {
            size_t k = c.close + 1;
            for (;;) {
                while (k < code.size() && std::isspace(static_cast<unsigned char>(code[k]))) {
                    ++k;
                }
                bool qualifier = false;
                for (const char* q : {"const", "override", "noexcept", "final"}) {
                    const size_t n = std::string(q).size();
                    if (code.compare(k, n, q) == 0 && !identifierChar(code[k + n])) {
                        k += n;
                        qualifier = true;
                    }
                }
                if (!qualifier) {
                    break;
                }
            }
            if (k < code.size() && code[k] == '{') {
                const size_t end = closing(code, k);
                if (end != std::string::npos) {
                    definitions.push_back({c.name, code.substr(k, end - k + 1)});
                }
            }
        }
    }
    std::set<std::string> drawing = {"randomInt", "randomUnit", "randomVector"};
    for (bool grew = true; grew;) {
        grew = false;
        for (const Definition& d : definitions) {
            if (drawing.count(d.name) != 0) {
                continue;
            }
            for (const Call& c : callsIn(d.body, 0, d.body.size())) {
                if (drawing.count(c.name) != 0) {
                    drawing.insert(d.name);
                    grew = true;
                    break;
                }
            }
        }
    }
    return drawing;
}

// Whether something between a and b, at the bracket depth of a, keeps the two apart: a comma
// between declarators at the statement's top level, or the branches of a conditional.
bool keptApart(const std::string& statement, size_t a, size_t b) {
    int depth = 0;
    for (size_t k = a; k < b; ++k) {
        const char ch = statement[k];
        depth += (ch == '(' || ch == '[' || ch == '{') ? 1 : 0;
        depth -= (ch == ')' || ch == ']' || ch == '}') ? 1 : 0;
        if (depth < 0) {
            return false; // b lies outside the group a is in
        }
        if (depth == 0 && (ch == '?' || ch == ':')) {
            return true;
        }
    }
    // A comma at the statement's top level separates declarators.
    int level = 0;
    for (size_t k = 0; k < b; ++k) {
        const char ch = statement[k];
        level += (ch == '(' || ch == '[' || ch == '{') ? 1 : 0;
        level -= (ch == ')' || ch == ']' || ch == '}') ? 1 : 0;
        if (level == 0 && ch == ',' && k > a) {
            return true;
        }
    }
    return false;
}

// "file:line: statement" for each statement of the checked files with two draws in no fixed
// order.
std::vector<std::string> unsequencedDraws(const Sources& sources,
                                          const std::vector<std::string>& checked) {
    const std::set<std::string> drawing = drawingFunctions(sources);
    std::vector<std::string> found;
    for (const std::string& file : checked) {
        const auto it = sources.find(file);
        if (it == sources.end()) {
            continue;
        }
        const std::string code = codeOnly(it->second);
        size_t start = 0;
        for (size_t end = 0; end <= code.size(); ++end) {
            if (end < code.size() && code[end] != ';' && code[end] != '{' && code[end] != '}') {
                continue;
            }
            const std::string statement = code.substr(start, end - start);
            std::vector<Call> draws;
            for (const Call& c : callsIn(statement, 0, statement.size())) {
                if (drawing.count(c.name) != 0) {
                    draws.push_back(c);
                }
            }
            bool unsequenced = false;
            for (size_t i = 0; i < draws.size() && !unsequenced; ++i) {
                for (size_t j = i + 1; j < draws.size() && !unsequenced; ++j) {
                    const bool nested = draws[j].at > draws[i].open && draws[j].at < draws[i].close;
                    unsequenced = !nested && !keptApart(statement, draws[i].at, draws[j].at);
                }
            }
            if (unsequenced) {
                size_t first = start;
                while (first < end && std::isspace(static_cast<unsigned char>(code[first]))) {
                    ++first;
                }
                const int line =
                    1 + static_cast<int>(std::count(code.begin(), code.begin() + first, '\n'));
                std::string text = statement;
                std::replace(text.begin(), text.end(), '\n', ' ');
                found.push_back(file + ":" + std::to_string(line) + ":" + text);
            }
            start = end + 1;
        }
    }
    return found;
}

Sources readSources(const fs::path& root) {
    Sources sources;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        const std::string ext = entry.path().extension().string();
        if (entry.is_regular_file() && (ext == ".cpp" || ext == ".h")) {
            std::ifstream in(entry.path());
            std::stringstream text;
            text << in.rdbuf();
            sources[entry.path().string()] = text.str();
        }
    }
    return sources;
}

TEST(RandomDrawOrder, NoSceneStatementDrawsTwiceInAnOpenOrder) {
    const fs::path src = fs::path(TV_SOURCE_DIR) / "src";
    const Sources sources = readSources(src);
    ASSERT_FALSE(sources.empty()) << "no sources under " << src;
    std::vector<std::string> scenes;
    for (const auto& [file, text] : sources) {
        (void)text;
        if (file.find("/src/scenes/") != std::string::npos) {
            scenes.push_back(file);
        }
    }
    ASSERT_GT(scenes.size(), 20u);
    const std::set<std::string> drawing = drawingFunctions(sources);
    // Wrappers the scenes draw through are found too.
    for (const char* wrapper : {"signedUnit", "unitRandomVector", "drawGrain"}) {
        EXPECT_EQ(drawing.count(wrapper), 1u) << wrapper;
    }
    for (const std::string& f : unsequencedDraws(sources, scenes)) {
        ADD_FAILURE() << "two random draws in no fixed order: " << f;
    }
}

TEST(RandomDrawOrder, FindsPlantedCasesAndLeavesSequencedOnesAlone) {
    const Sources sources = {
        {"random.cpp", "int randomInt() { return 7; }\n"
                       "double randomUnit() { return randomInt() / 32767.0; }\n"},
        {"scene.cpp",
         "// randomUnit() + randomUnit() in a comment is no draw\n"
         "double signedUnit() { return 2.0 * randomUnit() - 1.0; }\n"
         "void draws() {\n"
         "    f = (randomUnit() + 1.0) * 0.1 * t + randomUnit();\n"                // line 4: found
         "    v = vec(signedUnit(), signedUnit(), 1.0);\n"                         // line 5: found
         "    const double a = randomUnit(), b = randomUnit();\n"                  // declarators
         "    x = scale(signedUnit());\n"                                          // one draw
         "    y = pick(randomUnit() < 0.5 ? randomUnit() : 2.0 * randomUnit());\n" // branches
         "    z = wrap(signedUnit(randomUnit()));\n"                               // nested
         "    const char* s = \"randomUnit() randomUnit()\";\n"                    // a string
         "}\n"}};
    const std::vector<std::string> found = unsequencedDraws(sources, {"scene.cpp"});
    ASSERT_EQ(found.size(), 2u) << ::testing::PrintToString(found);
    EXPECT_EQ(found[0].rfind("scene.cpp:4:", 0), 0u) << found[0];
    EXPECT_EQ(found[1].rfind("scene.cpp:5:", 0), 0u) << found[1];
}

} // namespace
