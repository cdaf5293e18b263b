/*
 * Binary counts, flag lists and failures for both directions of the record IO. A count travels as
 * a signed 32-bit integer, and a flag list is that count followed by one boolean per element, so
 * the reading and writing bodies must change together.
 */
#include "foundation/io/record_io.h"

namespace BrasskeepServer {

std::size_t RecordReader::Count(std::size_t, const Field& field, std::size_t minElementSize) {
    const std::int32_t count = reader_.ReadInt32();
    // An unlabelled field skips this message and leaves its count to RequireElements, which has to
    // run before the cast below: -1 as a size_t would be enormous.
    if (count < 0 && !field.label.empty()) {
        Fail(std::string(field.label) + " count is negative: " + std::to_string(count));
    }
    reader_.RequireElements(count, minElementSize);
    return static_cast<std::size_t>(count);
}

void RecordReader::Flags(std::vector<bool>& flags, const Field& field) {
    flags.assign(Count(0, field, 1), false);
    for (std::size_t i = 0; i < flags.size(); ++i) {
        flags[i] = reader_.ReadBoolean();
    }
}

void RecordReader::Fail(const std::string& message) const {
    if (checks_.fail != nullptr) {
        checks_.fail(message);
    }
    // Also reached if the callback returns, which keeps the [[noreturn]] promise.
    throw FormatException(message);
}

std::size_t RecordWriter::Count(std::size_t size, const Field&, std::size_t) {
    if (size > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max())) {
        throw std::length_error("Too many elements for the binary format: " + std::to_string(size));
    }
    writer_.WriteInt32(static_cast<std::int32_t>(size));
    return size;
}

void RecordWriter::Flags(const std::vector<bool>& flags, const Field&) {
    Count(flags.size());
    for (const bool flag : flags) {
        writer_.WriteBoolean(flag);
    }
}

void RecordWriter::Fail(const std::string& message) const {
    throw std::logic_error(message);
}

}  // namespace BrasskeepServer
