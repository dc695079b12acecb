#pragma once
// Where the user's settings live: receiver profiles, the signing key.

#include <filesystem>

namespace orvane {

/// $ORVANE_CONFIG_DIR, else $XDG_CONFIG_HOME/Orvane, else ~/.config/Orvane.
std::filesystem::path SettingsFolder();

}  // namespace orvane
