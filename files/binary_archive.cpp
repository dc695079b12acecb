/*
 * Turns 32-bit integers and floats into four bytes each, lowest byte first whatever the machine's
 * own order, and back; reads must follow the order of the writes, since no type or count is
 * stored.
 */
#include "files/binary_archive.h"

#include <cstring>

namespace orvane {

void BinaryWriter::WriteU32(uint32_t value) {
    for (int i = 0; i < 4; ++i) {
        m_bytes.push_back(static_cast<char>((value >> (8 * i)) & 0xFFu));
    }
}

void BinaryWriter::WriteInt32(int32_t value) {
    WriteU32(static_cast<uint32_t>(value));
}

void BinaryWriter::WriteFloat(float value) {
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    WriteU32(bits);
}

bool BinaryReader::ReadU32(uint32_t* value) {
    if (remaining() < 4) {
        return false;
    }
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) {
        // Without the unsigned char step a byte such as 0x80 could be sign-extended and set the
        // bits above it.
        v |= uint32_t(static_cast<unsigned char>(m_bytes[m_pos + i])) << (8 * i);
    }
    m_pos += 4;
    *value = v;
    return true;
}

bool BinaryReader::ReadInt32(int32_t* value) {
    uint32_t v;
    if (!ReadU32(&v)) {
        return false;
    }
    *value = static_cast<int32_t>(v);
    return true;
}

bool BinaryReader::ReadFloat(float* value) {
    uint32_t v;
    if (!ReadU32(&v)) {
        return false;
    }
    std::memcpy(value, &v, sizeof v);
    return true;
}

}  // namespace orvane
