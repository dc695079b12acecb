/*
 * Picks the settings folder from the environment at each call; an empty variable counts as unset,
 * and without HOME the path starts at the current folder.
 */
#include "files/settings_folder.h"

#include <cstdlib>

namespace orvane {

std::filesystem::path SettingsFolder() {
    if (const char* dir = std::getenv("ORVANE_CONFIG_DIR"); dir && *dir)
        return std::filesystem::path(dir);
    if (const char* dir = std::getenv("XDG_CONFIG_HOME"); dir && *dir)
        return std::filesystem::path(dir) / "Orvane";
    const char* home = std::getenv("HOME");
    return std::filesystem::path(home && *home ? home : ".") / ".config" / "Orvane";
}

}  // namespace orvane
