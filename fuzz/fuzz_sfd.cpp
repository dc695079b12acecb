// libFuzzer target: the saved-results record and the block after it, read and written back
// byte for byte.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "core/flight_data.h"
#include "files/binary_archive.h"
#include "files/flight_setup_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace orvane;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    BinaryReader reader(bytes);
    const bool read = ReadFlightSetup(reader);
    if (read != (size >= kFlightSetupRecordBytes))
        std::abort();
    if (!read)
        return 0;
    BinaryWriter writer;
    StoreFlightSetup(writer);
    if (writer.bytes() != bytes.substr(0, kFlightSetupRecordBytes))
        std::abort();  // the record round-trips exactly, whatever its values

    ResultsBasis basis;
    const size_t blockBytes = ParseResultsBasisBlock(bytes.substr(kFlightSetupRecordBytes), &basis);
    if ((blockBytes != 0) != basis.known)
        std::abort();
    if (basis.known) {
        if (blockBytes > size - kFlightSetupRecordBytes || !basis.departure.IsValid())
            std::abort();
        // Our own block reads back as what was written.
        const std::string again = ResultsBasisBlock(basis);
        ResultsBasis reread;
        if (ParseResultsBasisBlock(again, &reread) != again.size() ||
            reread.departure != basis.departure ||
            std::string_view(reinterpret_cast<const char*>(&reread.plannedSpeedKt), 4) !=
                std::string_view(reinterpret_cast<const char*>(&basis.plannedSpeedKt), 4))
            std::abort();
    }
    return 0;
}
