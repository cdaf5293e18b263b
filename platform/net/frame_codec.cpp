/*
 * Converts between Frame values and their body bytes, and cuts a received byte stream back into
 * bodies. EncodeFrame and DecodeFrame mirror each other kind by kind, so a change to one layout
 * must be made in both; numbers are little-endian. BodyReader does the bounds checks for decoding
 * and reports a bad layout by throwing FrameError. StreamFramer is independent of the kinds: Feed
 * appends received bytes, and Next is called until it returns nullopt, because one read may hold
 * several bodies or part of one.
 */
#include "platform/net/frame_codec.h"

#include <algorithm>
#include <limits>

namespace Platform::Net {

namespace {

void PutU16(Bytes& out, std::uint16_t value) {
    out.push_back(static_cast<std::uint8_t>(value & 0xFF));
    out.push_back(static_cast<std::uint8_t>(value >> 8));
}

class BodyReader {
  public:
    explicit BodyReader(std::span<const std::uint8_t> body) : body_(body) {}

    std::uint8_t U8() {
        Need(1);
        return body_[position_++];
    }
    std::uint16_t U16() {
        Need(2);
        const auto value = static_cast<std::uint16_t>(body_[position_] | (body_[position_ + 1] << 8));
        position_ += 2;
        return value;
    }
    std::span<const std::uint8_t> Take(std::size_t n) {
        Need(n);
        const auto part = body_.subspan(position_, n);
        position_ += n;
        return part;
    }
    // Copies what is left, possibly nothing, so the decoded frame does not depend on the caller's
    // buffer, unlike the view that Take returns.
    Bytes Rest() {
        const auto rest = body_.subspan(position_);
        position_ = body_.size();
        return Bytes(rest.begin(), rest.end());
    }
    void End() const {
        if (position_ != body_.size()) {
            throw FrameError("Frame has trailing bytes");
        }
    }

  private:
    void Need(std::size_t n) const {
        // The position never passes the size, so this subtraction cannot wrap, whereas adding a
        // large n to the position could.
        if (body_.size() - position_ < n) {
            throw FrameError("Frame is cut short");
        }
    }

    std::span<const std::uint8_t> body_;
    std::size_t position_ = 0;
};

}  // namespace

Bytes EncodeFrame(const Frame& frame) {
    Bytes out;
    out.reserve(8 + frame.debugMessage.size() + frame.parameters.size());
    out.push_back(static_cast<std::uint8_t>(frame.kind));
    switch (frame.kind) {
        case FrameKind::Request:
        case FrameKind::Event:
            out.push_back(frame.code);
            break;
        // A Response with code 5, return code -1 and message "no" becomes 02 05 FF FF 02 00 6E 6F,
        // followed by the parameters. The message needs its length in front because the parameters
        // have none and simply run to the end.
        case FrameKind::Response: {
            if (frame.debugMessage.size() > std::numeric_limits<std::uint16_t>::max()) {
                throw FrameError("Debug message too long");
            }
            out.push_back(frame.code);
            PutU16(out, static_cast<std::uint16_t>(frame.returnCode));
            PutU16(out, static_cast<std::uint16_t>(frame.debugMessage.size()));
            out.insert(out.end(), frame.debugMessage.begin(), frame.debugMessage.end());
            break;
        }
        case FrameKind::Goodbye:
            PutU16(out, frame.status);
            return out;
        case FrameKind::Ping:
        case FrameKind::Pong:
            return out;
        case FrameKind::ClientHello:
        case FrameKind::ServerHello:
            break;
    }
    out.insert(out.end(), frame.parameters.begin(), frame.parameters.end());
    return out;
}

Frame DecodeFrame(std::span<const std::uint8_t> body) {
    BodyReader reader(body);
    Frame frame;
    const std::uint8_t kind = reader.U8();
    // The enum has a fixed underlying type, so any byte may be cast to it; a value without a case
    // below leaves the switch and reaches the throw.
    frame.kind = static_cast<FrameKind>(kind);
    switch (frame.kind) {
        case FrameKind::Request:
        case FrameKind::Event:
            frame.code = reader.U8();
            frame.parameters = reader.Rest();
            return frame;
        case FrameKind::Response: {
            frame.code = reader.U8();
            frame.returnCode = static_cast<std::int16_t>(reader.U16());
            // U16 runs first as the argument, so Take starts just after the length field.
            const auto text = reader.Take(reader.U16());
            frame.debugMessage.assign(text.begin(), text.end());
            frame.parameters = reader.Rest();
            return frame;
        }
        case FrameKind::Goodbye:
            frame.status = reader.U16();
            reader.End();
            return frame;
        case FrameKind::Ping:
        case FrameKind::Pong:
            reader.End();
            return frame;
        case FrameKind::ClientHello:
        case FrameKind::ServerHello:
            frame.parameters = reader.Rest();
            return frame;
    }
    throw FrameError("Unknown frame kind " + std::to_string(kind));
}

Bytes StreamFramer::Prefix(std::span<const std::uint8_t> body) {
    Bytes out;
    out.reserve(kFrameHeaderBytes + body.size());
    const auto size = static_cast<std::uint32_t>(body.size());
    // Lowest byte first, as Next reads it: a body of 300 bytes gets the header 2C 01 00 00.
    for (int shift = 0; shift < 32; shift += 8) {
        out.push_back(static_cast<std::uint8_t>((size >> shift) & 0xFF));
    }
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

void StreamFramer::Feed(std::span<const std::uint8_t> bytes) {
    if (consumed_ > 0 && consumed_ == buffer_.size()) {
        buffer_.clear();
        consumed_ = 0;
    }
    buffer_.insert(buffer_.end(), bytes.begin(), bytes.end());
}

std::optional<Bytes> StreamFramer::Next() {
    const std::size_t available = buffer_.size() - consumed_;
    if (available < kFrameHeaderBytes) {
        return std::nullopt;
    }
    const std::uint8_t* header = buffer_.data() + consumed_;
    const std::uint32_t size =
        static_cast<std::uint32_t>(header[0]) | (static_cast<std::uint32_t>(header[1]) << 8) |
        (static_cast<std::uint32_t>(header[2]) << 16) | (static_cast<std::uint32_t>(header[3]) << 24);
    // A throw leaves consumed_ on the bad header, so later calls throw again; the stream cannot be
    // picked up after it.
    if (size == 0 || size > maxFrameBytes_) {
        throw FrameError("Frame length " + std::to_string(size) + " outside 1.." +
                         std::to_string(maxFrameBytes_));
    }
    // With a header announcing 300 and 200 bytes available, 196 is less than 300, so nothing is
    // consumed and the header is read again after the next Feed.
    if (available - kFrameHeaderBytes < size) {
        return std::nullopt;
    }
    const auto begin = buffer_.begin() + static_cast<std::ptrdiff_t>(consumed_ + kFrameHeaderBytes);
    Bytes body(begin, begin + size);
    consumed_ += kFrameHeaderBytes + size;
    // Keeps the buffer from growing with a long stream of small frames.
    if (consumed_ > 64 * 1024) {
        // Erasing shifts the unread tail to the front, so it is done in batches: with 100-byte
        // bodies, 104 bytes framed, it happens at the 631st. The body was copied out before this,
        // since erasing invalidates begin.
        buffer_.erase(buffer_.begin(), buffer_.begin() + static_cast<std::ptrdiff_t>(consumed_));
        consumed_ = 0;
    }
    return body;
}

}  // namespace Platform::Net
