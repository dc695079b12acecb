// libFuzzer target: the dispatch record reader on any bytes. A record is read whole or refused
// with why and nothing of it kept; every member read has a name that stays inside the folder it
// would be unpacked into, appears once and is no larger than the limits; checking what was read
// never fails to answer.

#include <cstddef>
#include <algorithm>
#include <cstdint>
#include <set>
#include <string>
#include <string_view>

#include "files/dispatch_record.h"
#include "require.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace orvane;
    using fuzz::Require;
    RecordLimits limits;
    limits.maxMemberBytes = 1u << 20;
    limits.maxTotalBytes = 4u << 20;
    DispatchRecord record;
    std::string error;
    const bool ok = ReadDispatchRecord(
        std::string_view(reinterpret_cast<const char*>(data), size), limits, &record, &error);
    if (!ok) {
        Require(!error.empty());
        Require(record.members.empty());
        return 0;
    }
    Require(FindMember(record, kManifestName) != nullptr);
    std::set<std::string> names;
    uint64_t total = 0;
    for (const RecordMember& member : record.members) {
        const std::string& name = member.name;
        Require(!name.empty() && name.front() != '/' && name.back() != '/');
        Require(name.find('\\') == std::string::npos);
        size_t start = 0;
        while (start <= name.size()) {
            const size_t end = std::min(name.find('/', start), name.size());
            const std::string_view part = std::string_view(name).substr(start, end - start);
            Require(!part.empty() && part != "." && part != "..");
            start = end + 1;
        }
        Require(names.insert(name).second);
        Require(member.bytes.size() <= limits.maxMemberBytes);
        total += member.bytes.size();
    }
    Require(total <= limits.maxTotalBytes);
    const RecordCheck check = CheckDispatchRecord(record, "");
    Require(check.ok == check.problems.empty());
    return 0;
}
