/*
 * Compares the includes and CMake links of the stack folders with the layer numbers of
 * StackLayers, and collects a breach where the target is neither in the same folder nor in a lower
 * layer. CheckStack first maps header names and library names to their folders across the whole
 * stack, since a file may refer to a folder visited later. It then reads each folder's sources and
 * CMakeLists.txt line by line. A target that cannot be placed in a stack folder counts as allowed.
 */
#include "layering.h"

#include <cctype>
#include <fstream>
#include <set>
#include <sstream>

namespace orvane::architecture {
namespace fs = std::filesystem;
namespace {

struct Include {
    bool angled = false;
    std::string path;
};

// The target of an "#include" line, if the line is one.
bool ParseInclude(const std::string& text, Include* include) {
    // Blanks may stand before and after the '#', so "  #  include <x>" parses. A macro target or
    // #include_next fails the delimiter test below and is ignored.
    size_t i = text.find_first_not_of(" \t");
    if (i == std::string::npos || text[i] != '#')
        return false;
    i = text.find_first_not_of(" \t", i + 1);
    if (i == std::string::npos || text.compare(i, 7, "include") != 0)
        return false;
    i = text.find_first_not_of(" \t", i + 7);
    if (i == std::string::npos || (text[i] != '"' && text[i] != '<'))
        return false;
    const char close = text[i] == '"' ? '"' : '>';
    const size_t end = text.find(close, i + 1);
    if (end == std::string::npos)
        return false;
    include->angled = close == '>';
    include->path = text.substr(i + 1, end - i - 1);
    return true;
}

// The stack folder a path inside the root lies in ("" when none).
std::string FolderOf(const fs::path& root, const fs::path& path) {
    // Works on the path's text alone, so the file need not exist: with root /r,
    // /r/core/../base/x.h normalises to base/x.h and gives base. A path outside the root begins
    // with "..".
    const fs::path relative = path.lexically_normal().lexically_relative(root);
    if (relative.empty() || *relative.begin() == "..")
        return {};
    const std::string first = relative.begin()->string();
    return StackLayers().count(first) ? first : std::string();
}

bool IsSource(const fs::path& path) {
    const std::string ext = path.extension().string();
    return ext == ".h" || ext == ".cpp";
}

// Headers by bare name, with the folders that hold one of that name.
std::map<std::string, std::set<std::string>> HeadersByName(const fs::path& root) {
    std::map<std::string, std::set<std::string>> headers;
    for (const auto& [folder, layer] : StackLayers()) {
        if (!fs::is_directory(root / folder))
            continue;
        for (const auto& entry : fs::recursive_directory_iterator(root / folder)) {
            if (entry.path().extension() == ".h")
                headers[entry.path().filename().string()].insert(folder);
        }
    }
    return headers;
}

// The folder an include reaches from a file in `folder` ("" when it is not one of the stack's).
std::string ReachedFolder(const fs::path& root, const fs::path& file, const std::string& folder,
                          const Include& include,
                          const std::map<std::string, std::set<std::string>>& headers) {
    const fs::path target(include.path);
    if (!include.angled) {
        // A quoted include is looked up beside the file first, as the preprocessor does, so a
        // neighbouring header wins over a stack folder of the same name.
        const fs::path beside = (file.parent_path() / target).lexically_normal();
        if (fs::exists(beside))
            return FolderOf(root, beside);
        // "../core/x.h" that does not exist still says where it points.
        if (include.path.rfind("..", 0) == 0)
            return FolderOf(root, beside);
    }
    const std::string first = target.begin()->string();
    if (target.has_parent_path())
        return StackLayers().count(first) ? first : std::string();
    // A bare name not beside the file: a header of another folder, if one is called so.
    const auto found = headers.find(include.path);
    // System headers such as <vector> are not in the map and end here. A name the including folder
    // also holds is taken as its own; otherwise the alphabetically first holder is returned.
    if (found == headers.end() || found->second.count(folder))
        return {};
    return *found->second.begin();
}

// The target's layer must be strictly lower: cli and ui are both 6, so neither may use the other.
// A nonempty name must be a key of StackLayers, or at() throws.
bool Allowed(const std::string& from, const std::string& to) {
    const auto& layers = StackLayers();
    return to.empty() || to == from || layers.at(to) < layers.at(from);
}

void CheckIncludes(const fs::path& root, const std::string& folder,
                   const std::map<std::string, std::set<std::string>>& headers,
                   std::vector<Breach>* breaches, int* checked) {
    for (const auto& entry : fs::recursive_directory_iterator(root / folder)) {
        if (!IsSource(entry.path()))
            continue;
        std::ifstream in(entry.path());
        std::string text;
        const std::string file = entry.path().lexically_relative(root).string();
        for (int line = 1; std::getline(in, text); ++line) {
            Include include;
            if (!ParseInclude(text, &include))
                continue;
            ++*checked;
            const std::string reached = ReachedFolder(root, entry.path(), folder, include, headers);
            if (!Allowed(folder, reached)) {
                breaches->push_back({file, line,
                                     "includes " + include.path + " of " + reached + "/, which " +
                                         folder + "/ may not use"});
            }
            // Qt headers lie outside the stack folders, so the layer test lets them through; this
            // test bars them from every folder but ui, cli included.
            const bool qt = include.path.rfind("Q", 0) == 0 || include.path.rfind("qt", 0) == 0;
            if (folder != "ui" && qt)
                breaches->push_back({file, line, "includes Qt (" + include.path + ")"});
        }
    }
}

// "add_library(orvane_core ..." in each folder: which folder owns which library.
std::map<std::string, std::string> LibraryOwners(const fs::path& root) {
    std::map<std::string, std::string> owners;
    for (const auto& [folder, layer] : StackLayers()) {
        std::ifstream in(root / folder / "CMakeLists.txt");
        std::string text;
        while (std::getline(in, text)) {
            for (const char* command : {"add_library(", "add_executable("}) {
                const size_t at = text.find(command);
                if (at == std::string::npos)
                    continue;
                // The name is read from the command's own line: "add_library(orvane_core STATIC"
                // gives orvane_core.
                std::istringstream words(text.substr(at + std::string(command).size()));
                std::string name;
                words >> name;
                owners[name] = folder;
            }
        }
    }
    return owners;
}

void CheckLinks(const fs::path& root, const std::string& folder,
                const std::map<std::string, std::string>& owners, std::vector<Breach>* breaches) {
    std::ifstream in(root / folder / "CMakeLists.txt");
    std::string text;
    // True while a target_link_libraries call is still open, so its library names may run over
    // several lines.
    bool inLink = false;
    for (int line = 1; std::getline(in, text); ++line) {
        std::string rest = text.substr(0, text.find('#'));
        const size_t at = rest.find("target_link_libraries(");
        if (at != std::string::npos) {
            inLink = true;
            rest = rest.substr(at + 22);
            std::istringstream words(rest);
            std::string linker;
            words >> linker;  // the target that links: its own folder's
            rest = rest.substr(rest.find(linker) + linker.size());
        }
        if (!inLink)
            continue;
        const bool closes = rest.find(')') != std::string::npos;
        // Text from the closing bracket on is cut off, so "orvane_geometry)" yields
        // orvane_geometry. Keywords such as PUBLIC have no owner and pass.
        std::istringstream words(rest.substr(0, rest.find(')')));
        std::string word;
        while (words >> word) {
            // orvane_engine is the whole engine, the top of the stack below the front ends.
            const std::string owner = word == "orvane_engine"
                                          ? std::string("files")
                                          : (owners.count(word) ? owners.at(word) : std::string());
            // With files at 5, orvane_engine may be linked from cli or ui at 6 but is a breach
            // from formats at 4.
            if (!owner.empty() && !Allowed(folder, owner)) {
                breaches->push_back(
                    {(fs::path(folder) / "CMakeLists.txt").string(), line,
                     "links " + word + " of " + owner + "/, which " + folder + "/ may not use"});
            }
        }
        inLink = !closes;
    }
}

}  // namespace

// A folder must be listed here to be checked or recognised as a target. The map iterates by name,
// not by layer, which sets the order of the breaches: base, cli, core and so on.
const std::map<std::string, int>& StackLayers() {
    static const std::map<std::string, int> layers = {
        {"base", 0},    {"geometry", 1}, {"integrity", 2}, {"core", 3},
        {"formats", 4}, {"files", 5},    {"cli", 6},       {"ui", 6}};
    return layers;
}

// A root without stack folders gives no breaches, just like a correct tree; the include count
// tells the two apart.
std::vector<Breach> CheckStack(const fs::path& root, int* includesChecked) {
    std::vector<Breach> breaches;
    int checked = 0;
    const auto headers = HeadersByName(root);
    const auto owners = LibraryOwners(root);
    for (const auto& [folder, layer] : StackLayers()) {
        if (!fs::is_directory(root / folder))
            continue;
        CheckIncludes(root, folder, headers, &breaches, &checked);
        CheckLinks(root, folder, owners, &breaches);
    }
    if (includesChecked)
        *includesChecked = checked;
    return breaches;
}

// The file is relative to the root, so a caller can put the root in front of the text.
std::string Describe(const Breach& breach) {
    return breach.file + ":" + std::to_string(breach.line) + ": " + breach.what;
}

}  // namespace orvane::architecture
