#pragma once
// The engine's stack, checked from the source tree: which folder may include and link which.
// Used by the architecture test and by the build, which stops on the first breach.

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace orvane::architecture {

/// Position of each folder in the stack; the front ends share the top and never use each other.
const std::map<std::string, int>& StackLayers();

struct Breach {
    std::string file;  // relative to the root
    int line = 0;
    std::string what;
};

/// Every include of every form ("folder/x.h", <folder/x.h>, "../folder/x.h", a bare name that
/// is another folder's header) that goes up the stack or across the top, every Qt include
/// outside ui/, and every link in a folder's CMakeLists.txt to a library of a folder above it.
std::vector<Breach> CheckStack(const std::filesystem::path& root, int* includesChecked = nullptr);

/// "file:line: what" for a breach.
std::string Describe(const Breach& breach);

}  // namespace orvane::architecture
