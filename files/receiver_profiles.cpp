/*
 * Turns the profiles file into a list of receiver profiles and back. ReadReceiverProfiles loads
 * the bytes and hands them to ParseReceiverProfiles, which checks the document as a whole before
 * ProfileFrom checks each entry and CheckReceiverProfile its values. The list starts with a
 * default-constructed profile, which stands alone when the file is missing. On a refusal the list
 * may still hold entries read before the bad one, so ok has to be looked at first. Names are
 * compared without regard to case, both for lookup and for finding duplicates.
 */
#include "files/receiver_profiles.h"

#include <cctype>
#include <set>
#include <cstdlib>
#include <nlohmann/json.hpp>

#include "files/atomic_file.h"
#include "files/settings_folder.h"

namespace orvane {

namespace {

constexpr size_t kMaxProfilesBytes = 256u << 10;
constexpr size_t kMaxProfiles = 100;

using Json = nlohmann::json;

bool SameName(const std::string& a, const std::string& b) {
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(a[i])) !=
            std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    }
    return true;
}

// One profile of the file, or why not.
bool ProfileFrom(const Json& j, ReceiverProfile* p, std::string* error) {
    if (!j.is_object()) {
        *error = "a profile is not an object";
        return false;
    }
    const auto name = j.find("name");
    // The type is tested before get, which throws on a value that is not a string.
    if (name == j.end() || !name->is_string() || name->get<std::string>().empty()) {
        *error = "a profile has no name";
        return false;
    }
    p->name = name->get<std::string>();
    const std::string where = "profile \"" + p->name + "\": ";
    // p comes in default-constructed, and only the keys present overwrite it. Each branch tests
    // key and type together, so a known key with the wrong kind of value, such as "maskDeg": "5",
    // ends in the last branch like an unknown key.
    for (const auto& [key, value] : j.items()) {
        if (key == "name")
            continue;
        if (key == "phase" && value.is_string()) {
            p->alertIndex = ParsePhase(value.get<std::string>());
            if (p->alertIndex < 0) {
                *error = where + "phase \"" + value.get<std::string>() +
                         "\" is none of oceanic, enroute, terminal, npa";
                return false;
            }
        } else if (key == "maskDeg" && value.is_number()) {
            p->maskDeg = value.get<double>();
        } else if (key == "baro" && value.is_boolean()) {
            p->baro = value.get<bool>();
        } else if (key == "rangeSigmaM" && value.is_number()) {
            p->rangeSigmaM = value.get<double>();
        } else if (key == "function" && value.is_string() && (value == "FD" || value == "FDE")) {
            p->detectionOnly = value == "FD";
        } else if (key == "adsb" && value.is_string()) {
            if (!ParseAdsbSource(value.get<std::string>(), &p->adsb)) {
                *error = where + "adsb \"" + value.get<std::string>() +
                         "\" is none of sa-on, sa-aware, none";
                return false;
            }
        } else {
            *error = where + "\"" + key + "\" is not a setting, or its value is of the wrong kind";
            return false;
        }
    }
    const std::string problem = CheckReceiverProfile(*p);
    if (!problem.empty()) {
        *error = where + problem;
        return false;
    }
    return true;
}

}  // namespace

std::filesystem::path DefaultReceiverProfilesPath() {
    return SettingsFolder() / kProfilesFileName;
}

ReceiverProfiles ReadReceiverProfiles(const std::filesystem::path& path) {
    ReceiverProfiles result;
    result.profiles.push_back(ReceiverProfile());
    if (ProbePath(path).kind == PathKind::Missing) {
        result.ok = true;
        return result;
    }
    std::string bytes, error;
    if (!ReadWholeFile(path, &bytes, &error, kMaxProfilesBytes)) {
        result.error = path.string() + ": " + error;
        return result;
    }
    return ParseReceiverProfiles(bytes, path.string());
}

ReceiverProfiles ParseReceiverProfiles(std::string_view text, const std::string& source) {
    ReceiverProfiles result;
    result.profiles.push_back(ReceiverProfile());
    std::string error;
    // A key given twice in one object would leave only its last value, silently: refused.
    std::vector<std::set<std::string>> keys;
    std::string twice;
    // keys holds one set for each object still open, so the same key in two profiles is fine,
    // while {"name": "a", "name": "b"} sets twice to "name". Only the first repeat is kept for the
    // message. Returning true keeps every parsed value in the document.
    const Json::parser_callback_t noteKeys = [&](int, Json::parse_event_t event, Json& parsed) {
        if (event == Json::parse_event_t::object_start) {
            keys.emplace_back();
        } else if (event == Json::parse_event_t::object_end) {
            if (!keys.empty())
                keys.pop_back();
        } else if (event == Json::parse_event_t::key && !keys.empty() && parsed.is_string() &&
                   !keys.back().insert(parsed.get<std::string>()).second && twice.empty()) {
            twice = parsed.get<std::string>();
        }
        return true;
    };
    // With false as its last argument parse does not throw; broken JSON gives a discarded value,
    // which the next two tests rely on.
    const Json document = Json::parse(text, noteKeys, false);
    if (!document.is_discarded() && !twice.empty()) {
        result.error = source + ": the key \"" + twice + "\" is given twice in one object";
        return result;
    }
    // The order matters: on a const document operator[] may be used only with a key that is there.
    if (document.is_discarded() || !document.is_object() || !document.contains("profiles") ||
        !document["profiles"].is_array()) {
        result.error = source + ": not a profiles file ({\"profiles\": [...]})";
        return result;
    }
    if (document["profiles"].size() > kMaxProfiles) {
        result.error = source + ": more than 100 profiles";
        return result;
    }
    for (const Json& j : document["profiles"]) {
        ReceiverProfile p;
        if (!ProfileFrom(j, &p, &error)) {
            result.error = source + ": " + error;
            return result;
        }
        // The search covers the default at the front too, so an entry that shares its name is
        // refused.
        if (FindReceiverProfile(result.profiles, p.name)) {
            result.error = source + ": profile \"" + p.name + "\" is named twice";
            return result;
        }
        result.profiles.push_back(p);
    }
    result.ok = true;
    return result;
}

bool WriteReceiverProfiles(const std::filesystem::path& path,
                           const std::vector<ReceiverProfile>& profiles, std::string* error) {
    Json list = Json::array();
    // The default is left out, since reading puts it in front again.
    for (const ReceiverProfile& p : profiles) {
        if (SameName(p.name, kDefaultProfileName))
            continue;
        Json profile = {{"name", p.name},
                        {"phase", PhaseKey(p.alertIndex)},
                        {"maskDeg", p.maskDeg},
                        {"baro", p.baro},
                        {"rangeSigmaM", p.rangeSigmaM},
                        {"function", p.detectionOnly ? "FD" : "FDE"}};
        // An unstated source is written as no key at all, which leaves the field at its default
        // when read.
        if (p.adsb != AdsbSource::Unstated)
            profile["adsb"] = AdsbSourceKey(p.adsb);
        list.push_back(profile);
    }
    std::error_code ec;
    // The folder may not exist yet at the first save; ec keeps a failure here from throwing, and
    // the write that follows then fails.
    std::filesystem::create_directories(path.parent_path(), ec);
    return WriteFileAtomically(path, Json{{"profiles", list}}.dump(2) + "\n", error);
}

// The pointer goes into profiles, so it is good only until that vector ends or its elements move.
const ReceiverProfile* FindReceiverProfile(const std::vector<ReceiverProfile>& profiles,
                                           const std::string& name) {
    for (const ReceiverProfile& p : profiles) {
        if (SameName(p.name, name))
            return &p;
    }
    return nullptr;
}

}  // namespace orvane
