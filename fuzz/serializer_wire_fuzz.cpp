// The serializer's wire reader: the first byte picks what the dictionary is read as, the rest is
// decoded into a dictionary (wire_decoder.h). Whatever the reader accepted must write, and read
// back as the same object (compared by the debug text of its dictionary).

#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "account/account_data.h"
#include "foundation/core/format_exception.h"
#include "foundation/gamedata/campaign/mission_data.h"
#include "foundation/serializer/serializer.h"
#include "fuzz/fuzz_environment.h"
#include "fuzz/fuzz_target.h"
#include "fuzz/wire_decoder.h"
#include "protocol/core/abstract_event.h"
#include "protocol/responses/battle_responses.h"
#include "rules/actions/action.h"

namespace BrasskeepFuzz {

using namespace BrasskeepServer;

namespace {

std::string Text(const std::optional<DataDictionary>& data) {
    return Serializer::DataToString(data);
}

// Reads into a fresh T (by copy or by move), writes it, reads that into another and writes again.
template <class T>
void RoundTrip(DataDictionary data, bool move) {
    T first;
    if (move) {
        Serializer::FromData(std::move(data), first);
    } else {
        Serializer::FromData(data, first);
    }
    const std::optional<DataDictionary> written = Serializer::ToData(first);
    T second;
    Serializer::FromData(written, second);
    if (Text(Serializer::ToData(second)) != Text(written)) {
        throw FuzzFinding("Wire data read back differs: " + Text(written));
    }
}

// A polymorphic object whose class comes from the dictionary's class id.
template <class Base>
void RoundTripPolymorphic(DataDictionary data) {
    const auto first = Serializer::DeserializeValue<std::unique_ptr<Base>>(DataValue(std::move(data)));
    const DataValue written = Serializer::SerializeValue(first);
    const auto second = Serializer::DeserializeValue<std::unique_ptr<Base>>(written);
    if (Serializer::SerializableObjectToString(second) != Serializer::SerializableObjectToString(first)) {
        throw FuzzFinding("Wire object read back differs: " + Serializer::SerializableObjectToString(first));
    }
}

}  // namespace

void FuzzSerializerWire(Input input) {
    if (input.empty()) {
        return;
    }
    UsePackagedTables();
    DataDictionary data = WireDecoder(input.subspan(1)).Dictionary();
    Serializer::DataToString(data);
    AcceptOnly<SerializationException>([&] {
        switch (input[0] % 6) {
            case 0:
                return RoundTrip<UseCardResponse>(std::move(data), false);
            case 1:
                return RoundTrip<UseCardResponse>(std::move(data), true);
            case 2:
                return RoundTripPolymorphic<AbstractEvent>(std::move(data));
            case 3:
                return RoundTripPolymorphic<Actions::Action>(std::move(data));
            case 4:
                return RoundTrip<AccountData>(std::move(data), false);
            default:
                return RoundTrip<GameData::MissionData>(std::move(data), true);
        }
    });
}

}  // namespace BrasskeepFuzz
