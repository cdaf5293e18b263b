#pragma once
// Little-endian writer into a growing byte buffer; the counterpart of BinaryReader. Files are built
// in memory and then replaced whole, so a failed write never leaves a half-written file.

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace BrasskeepServer {

class BinaryWriter {
  public:
    void WriteByte(std::uint8_t value) { bytes_.push_back(value); }
    void WriteBoolean(bool value) { bytes_.push_back(value ? 1 : 0); }
    void WriteInt16(std::int16_t value) { Append(&value, sizeof value); }
    void WriteInt32(std::int32_t value) { Append(&value, sizeof value); }
    void WriteInt64(std::int64_t value) { Append(&value, sizeof value); }
    void WriteSingle(float value) { Append(&value, sizeof value); }
    void WriteDouble(double value) { Append(&value, sizeof value); }
    void Write7BitEncodedInt(std::int32_t value);
    // Length in UTF-8 bytes as a 7-bit prefix, then the bytes.
    void WriteString(std::string_view value);
    void WriteBytes(std::span<const std::uint8_t> bytes) { Append(bytes.data(), bytes.size()); }

    const std::vector<std::uint8_t>& Bytes() const { return bytes_; }
    std::vector<std::uint8_t> Take() { return std::move(bytes_); }
    std::size_t Size() const { return bytes_.size(); }

  private:
    void Append(const void* data, std::size_t size);

    std::vector<std::uint8_t> bytes_;
};

}  // namespace BrasskeepServer
