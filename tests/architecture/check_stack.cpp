// Run by the build: stops it with each include or link that goes up the engine's stack.

#include <iostream>

#include "layering.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: check_stack SOURCE_ROOT\n";
        return 2;
    }
    const auto breaches = orvane::architecture::CheckStack(argv[1]);
    for (const auto& breach : breaches)
        std::cerr << argv[1] << "/" << orvane::architecture::Describe(breach) << "\n";
    return breaches.empty() ? 0 : 1;
}
