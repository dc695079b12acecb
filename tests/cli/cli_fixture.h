#pragma once
// The command-line program run end to end: the real binary on real files in a temporary
// folder, its status and both outputs kept.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "support/test_support.h"

namespace orvane {

using testing::ReadFileBytes;
using testing::TestDataPath;
using testing::WriteFileBytes;

struct Outcome {
    int status;
    std::string out;
    std::string err;
};

class CliTest : public ::testing::Test {
protected:
    // Runs the program; standard input from the file given (else nothing).
    Outcome Run(const std::string& arguments, const std::string& input = "/dev/null") {
        const std::string command = std::string(ORVANE_CLI_PATH) + " " + arguments +
                                    " > cli-out.txt 2> cli-err.txt < " + input;
        const int raw = std::system(command.c_str());
        Outcome o{WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, ReadFileBytes("cli-out.txt"),
                  ReadFileBytes("cli-err.txt")};
        std::filesystem::remove("cli-out.txt");
        std::filesystem::remove("cli-err.txt");
        return o;
    }

    void UseRealFiles() {
        testing::CopyTestData("routes/nat_eggx_20251005_trackG_EGLL_YYT.txt", "Orvane.dat");
        testing::CopyTestData("almanacs/yuma/spacelab_almanac.yuma.week0384.147456.crlf.txt",
                              "ALMANAC.dat");
    }

    static std::vector<std::string> Lines(const std::string& text) {
        std::vector<std::string> lines;
        std::stringstream in(text);
        std::string line;
        while (std::getline(in, line))
            lines.push_back(line);
        return lines;
    }

    testing::TempWorkDir dir;
    const std::string now = "--now 2026-08-18T00:00:00Z";
};

// A track message in the published layout, valid on the day the shared almanac suits.
inline constexpr char kTrackMessage[] =
    "161130 EGGXZOZX\n"
    "(NAT-1/1 TRACKS FLS 310/390 INCLUSIVE\n"
    "AUG 17/1130Z TO AUG 17/1500Z\n"
    "PART ONE OF ONE PART-\n"
    "A PIKIL 57/20 58/30 58/40 57/50 HOIST\n"
    "EAST LVLS NIL\n"
    "WEST LVLS 310 320 330 340 350 360 370 380 390\n"
    "EUR RTS WEST NIL\n"
    "NAR NIL-\n"
    "B RESNO 5630/20 5730/30 5730/40 5630/50 DOTTY\n"
    "EAST LVLS NIL\n"
    "WEST LVLS 320 340 360\n"
    "EUR RTS WEST NIL\n"
    "NAR NIL-\n"
    "REMARKS:\n"
    "1. TMI IS 229 AND OPERATORS ARE REMINDED TO INCLUDE THE TMI NUMBER\n"
    "END OF PART ONE OF ONE PART)\n";

}  // namespace orvane
