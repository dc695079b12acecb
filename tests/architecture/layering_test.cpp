// The engine is a one-way stack: a folder includes only itself and the folders below it, and
// nothing in the engine or the command line includes Qt.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Position in the stack; front ends share the top and never include each other.
const std::map<std::string, int> kLayer = {
    {"base", 0}, {"geometry", 1}, {"integrity", 2}, {"core", 3},
    {"formats", 4}, {"files", 5}, {"cli", 6}, {"ui", 6}};

struct Include {
    std::string file;
    int line;
    std::string target;
};

std::vector<Include> IncludesOf(const fs::path& root, const std::string& folder) {
    std::vector<Include> found;
    static const std::regex include(R"(^\s*#\s*include\s*([<"])([^">]+)[">])");
    for (const auto& entry : fs::recursive_directory_iterator(root / folder)) {
        const std::string ext = entry.path().extension().string();
        if (ext != ".h" && ext != ".cpp")
            continue;
        std::ifstream in(entry.path());
        std::string text;
        for (int line = 1; std::getline(in, text); ++line) {
            std::smatch m;
            if (std::regex_search(text, m, include)) {
                found.push_back({fs::relative(entry.path(), root).string(), line,
                                 std::string(m[1]) + std::string(m[2])});
            }
        }
    }
    return found;
}

TEST(Layering, NoIncludeGoesUpTheStack) {
    const fs::path root = ORVANE_SOURCE_DIR;
    int checked = 0;
    for (const auto& [folder, layer] : kLayer) {
        for (const Include& inc : IncludesOf(root, folder)) {
            const std::string path = inc.target.substr(1);
            const size_t slash = path.find('/');
            const auto target = kLayer.find(path.substr(0, slash));
            if (inc.target[0] == '"' && slash != std::string::npos && target != kLayer.end()) {
                ++checked;
                const bool sameFolder = target->first == folder;
                EXPECT_TRUE(sameFolder || target->second < layer)
                    << inc.file << ":" << inc.line << " includes " << path << " from above";
            }
            if (folder != "ui") {
                EXPECT_NE(path.rfind("Q", 0), 0u)
                    << inc.file << ":" << inc.line << " includes Qt (" << path << ")";
            }
        }
    }
    EXPECT_GT(checked, 50) << "the check found the sources";
}

}  // namespace
