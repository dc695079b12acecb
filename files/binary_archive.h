#pragma once
// A minimal binary archive of 4-byte little-endian values.

#include <cstdint>
#include <string>
#include <string_view>

namespace orvane {

class BinaryWriter {
public:
    void WriteInt32(int32_t value);
    void WriteFloat(float value);
    const std::string& bytes() const { return m_bytes; }

private:
    void WriteU32(uint32_t value);
    std::string m_bytes;
};

/// Reads 4-byte values in order; a read past the end fails (returns false) and reads nothing.
class BinaryReader {
public:
    explicit BinaryReader(std::string_view bytes) : m_bytes(bytes) {}
    bool ReadInt32(int32_t* value);
    bool ReadFloat(float* value);
    size_t remaining() const { return m_bytes.size() - m_pos; }

private:
    bool ReadU32(uint32_t* value);
    std::string_view m_bytes;
    size_t m_pos = 0;
};

}  // namespace orvane
