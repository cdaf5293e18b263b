#pragma once
// Byte streams of the local file helpers. Files are small (tables, levels, the account, saved
// games), so readers mostly take a whole file into a MemoryStream and parse it with BinaryReader;
// these interfaces exist for the places that copy or digest a source chunk by chunk.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace BrasskeepServer {

class InputStream {
  public:
    virtual ~InputStream() = default;
    // Reads up to buffer.size() bytes; 0 means the end of the stream.
    virtual std::size_t Read(std::span<std::uint8_t> buffer) = 0;
    // Total length in bytes, independent of the position.
    virtual std::uint64_t Length() const = 0;
};

class OutputStream {
  public:
    virtual ~OutputStream() = default;
    virtual void Write(std::span<const std::uint8_t> bytes) = 0;
};

// An owned byte buffer with a read position; writes append.
class MemoryStream final : public InputStream, public OutputStream {
  public:
    MemoryStream() = default;
    explicit MemoryStream(std::vector<std::uint8_t> bytes) : bytes_(std::move(bytes)) {}

    std::size_t Read(std::span<std::uint8_t> buffer) override;
    std::uint64_t Length() const override { return bytes_.size(); }
    void Write(std::span<const std::uint8_t> bytes) override {
        bytes_.insert(bytes_.end(), bytes.begin(), bytes.end());
    }

    std::size_t Position() const { return position_; }
    void SetPosition(std::size_t position);
    // Everything held, whatever the position.
    std::span<const std::uint8_t> Bytes() const { return bytes_; }
    // The bytes from the position on: what a BinaryReader over this stream should see.
    std::span<const std::uint8_t> Remaining() const { return std::span(bytes_).subspan(position_); }
    std::vector<std::uint8_t> Take() && { return std::move(bytes_); }

  private:
    std::vector<std::uint8_t> bytes_;
    std::size_t position_ = 0;
};

// Reads what is left of `input` to its end.
std::vector<std::uint8_t> ReadToEnd(InputStream& input);

}  // namespace BrasskeepServer
