// The engine is a one-way stack: a folder includes and links only itself and the folders below
// it, the front ends never use each other, and nothing outside ui/ includes Qt.

#include "layering.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "support/test_support.h"

namespace orvane::architecture {
namespace {

namespace fs = std::filesystem;

// Joins the breaches, one Describe line each, so that a failed expectation prints the whole list.
// An empty vector gives an empty string.
std::string AllOf(const std::vector<Breach>& breaches) {
    std::string text;
    for (const Breach& b : breaches)
        text += Describe(b) + "\n";
    return text;
}

// Makes the parent folders first, since an ofstream does not create them, and replaces the text of
// a file already there. The stream is a temporary and closes at the end of the statement, so the
// text is on disk before CheckStack reads it.
void Write(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path) << text;
}

TEST(Layering, TheSourceTreeIsAOneWayStack) {
    int checked = 0;
    const auto breaches = CheckStack(ORVANE_SOURCE_DIR, &checked);
    EXPECT_TRUE(breaches.empty()) << AllOf(breaches);
    // An empty breach list is also what a root without sources gives; the count of includes tells
    // the two apart.
    EXPECT_GT(checked, 300) << "the check found the sources";
}

// A small tree of the same shape, with one breach of each form planted: each is found, by
// file and line, and nothing else is.
TEST(Layering, APlantedBreachOfEachFormIsFound) {
    testing::TempWorkDir dir;
    const fs::path root = dir.path();
    Write(root / "base/clock.h", "#pragma once\n");
    Write(root / "core/planning.h", "#pragma once\n#include \"base/clock.h\"\n");
    Write(root / "files/route_file.h", "#pragma once\n");
    Write(root / "cli/options.h", "#pragma once\n");
    Write(root / "ui/view.h", "#pragma once\n#include <QWidget>\n");
    Write(root / "base/CMakeLists.txt", "add_library(orvane_base STATIC clock.cpp)\n");
    Write(root / "core/CMakeLists.txt",
          "add_library(orvane_core STATIC planning.cpp)\n"
          "target_link_libraries(orvane_core PUBLIC orvane_base)\n");
    Write(root / "files/CMakeLists.txt", "add_library(orvane_files STATIC route_file.cpp)\n");
    Write(root / "cli/CMakeLists.txt", "add_library(orvane_cli STATIC options.cpp)\n");
    Write(root / "ui/CMakeLists.txt", "add_library(orvane_ui STATIC view.cpp)\n");
    // The tree must pass before anything is planted: core includes and links base below it, and ui
    // may include Qt. A breach found later then comes from the plant.
    EXPECT_TRUE(CheckStack(root).empty()) << AllOf(CheckStack(root));

    struct Plant {
        const char* form;
        fs::path file;
        std::string text;
        std::string expected;  // file:line
    } plants[] = {
        {"folder path in quotes", "base/a.cpp", "#include \"core/planning.h\"\n", "base/a.cpp:1"},
        {"angle brackets", "base/b.cpp", "// x\n#include <files/route_file.h>\n", "base/b.cpp:2"},
        {"relative path", "base/c.cpp", "#include \"../core/planning.h\"\n", "base/c.cpp:1"},
        {"relative path from a header", "base/d.h", "  #  include \"../files/route_file.h\"\n",
         "base/d.h:1"},
        {"bare name of a header above", "core/e.cpp", "#include \"route_file.h\"\n",
         "core/e.cpp:1"},
        {"across the top", "ui/f.cpp", "#include \"../cli/options.h\"\n", "ui/f.cpp:1"},
        {"Qt below ui", "core/g.cpp", "#include <QString>\n", "core/g.cpp:1"},
        {"a link up the stack", "base/CMakeLists.txt",
         "add_library(orvane_base STATIC clock.cpp)\n"
         "target_link_libraries(orvane_base\n    PUBLIC orvane_core)\n",
         "base/CMakeLists.txt:3"},
    };
    for (const Plant& plant : plants) {
        SCOPED_TRACE(plant.form);
        const fs::path path = root / plant.file;
        std::string before;
        // A plant may take the place of a file of the tree, as base/CMakeLists.txt does; its text
        // is kept to be put back.
        if (fs::exists(path)) {
            std::ifstream in(path);
            before.assign(std::istreambuf_iterator<char>(in), {});
        }
        Write(path, plant.text);
        const auto breaches = CheckStack(root);
        ASSERT_EQ(breaches.size(), 1u) << AllOf(breaches);
        EXPECT_EQ(Describe(breaches[0]).rfind(plant.expected + ": ", 0), 0u) << AllOf(breaches);
        if (before.empty())
            fs::remove(path);
        else
            Write(path, before);
    }
    EXPECT_TRUE(CheckStack(root).empty()) << AllOf(CheckStack(root));
}

}  // namespace
}  // namespace orvane::architecture
