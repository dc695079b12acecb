#pragma once
// Named receiver profiles, kept in a small JSON file in the settings folder:
//   {"profiles": [{"name": "terminal FD 5", "phase": "terminal", "maskDeg": 5,
//                  "baro": true, "rangeSigmaM": 33.3, "function": "FD"}]}
// Every field but the name may be left out and takes the default receiver's value.

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "core/receiver_profile.h"

namespace orvane {

constexpr char kProfilesFileName[] = "profiles.json";

struct ReceiverProfiles {
    bool ok = false;
    std::string error;  // why the file cannot be used; nothing of it is used then
    std::vector<ReceiverProfile> profiles;  // the default first, then the file's in its order
};

/// The profiles file in the settings folder: $ORVANE_CONFIG_DIR, else $XDG_CONFIG_HOME/Orvane,
/// else ~/.config/Orvane.
std::filesystem::path DefaultReceiverProfilesPath();

/// Reads a profiles file. A file that does not exist gives the default profile alone; one
/// that is not JSON of the form above, or has a value out of its range or a name twice, is
/// refused with why.
ReceiverProfiles ReadReceiverProfiles(const std::filesystem::path& path);

/// The same for a profiles file's text; source names it in the messages.
ReceiverProfiles ParseReceiverProfiles(std::string_view text, const std::string& source);

/// Writes the profiles other than the default, atomically. False with why.
bool WriteReceiverProfiles(const std::filesystem::path& path,
                           const std::vector<ReceiverProfile>& profiles, std::string* error);

/// The profile of that name (any case), or null.
const ReceiverProfile* FindReceiverProfile(const std::vector<ReceiverProfile>& profiles,
                                           const std::string& name);

}  // namespace orvane
