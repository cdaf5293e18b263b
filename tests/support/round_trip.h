#pragma once
// Round trips for records: write, read into a fresh object, write again; the two writes must be
// identical and the debug texts of the original and the copy equal. Returns the copy.

#include <gtest/gtest.h>

#include <optional>

#include "foundation/io/binary_reader.h"
#include "foundation/io/binary_writer.h"
#include "foundation/serializer/serializer.h"

namespace BrasskeepTest {

// Wire form: ToData, FromData into a fresh T, ToData again.
template <typename T>
T WireRoundTrip(const T& original) {
    using BrasskeepServer::Serializer;
    const std::optional<BrasskeepServer::DataDictionary> first = Serializer::ToData(original);
    T copy;
    Serializer::FromData(first, copy);
    const std::optional<BrasskeepServer::DataDictionary> second = Serializer::ToData(copy);
    EXPECT_TRUE(first == second) << Serializer::DataToString(first) << "\n"
                                 << Serializer::DataToString(second);
    EXPECT_EQ(Serializer::SerializableObjectToString(original), Serializer::SerializableObjectToString(copy));
    return copy;
}

// File form: Save, Load into a fresh T, Save again. Only public named members travel here, so
// the copy is compared by its file values rather than by its full debug text.
template <typename T>
T FileRoundTrip(const T& original) {
    using BrasskeepServer::Serializer;
    BrasskeepServer::BinaryWriter first;
    Serializer::Save(original, first);
    T copy;
    BrasskeepServer::BinaryReader reader(first.Bytes());
    Serializer::Load(copy, reader);
    EXPECT_TRUE(reader.AtEnd()) << "bytes left: " << reader.Remaining();
    BrasskeepServer::BinaryWriter second;
    Serializer::Save(copy, second);
    EXPECT_EQ(first.Bytes(), second.Bytes());
    EXPECT_TRUE(Serializer::GetData(original).Entries() == Serializer::GetData(copy).Entries());
    return copy;
}

}  // namespace BrasskeepTest
