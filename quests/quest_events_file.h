#pragma once
// The quest events file: the binary quest script of a scene, and the same body as the quest part
// of a saved game. Little-endian; version 18 is written, versions from 8 are read (parameters
// from 9, the completed list from 15, challenge rewards from 17, card-action rewards from 18).
// Each record's fields are described once (quest_events_file.cpp), in file order, as a function
// over the IO that reads or writes them. The reader checks every count against the bytes left,
// every type byte against its enumeration and every completed index against the events read.

#include "foundation/core/format_exception.h"
#include "foundation/io/binary_reader.h"
#include "foundation/io/binary_writer.h"

namespace BrasskeepServer::QuestEvents {

class QuestEventManager;

// A quest events body that cannot be used; the message starts with "Quest events file: ".
class QuestEventsFileException : public FormatException {
  public:
    using FormatException::FormatException;
};

// One body into a manager that is not yet in use (QuestEventManager::Load commits it), and one
// body of a manager's current state.
void ReadQuestEventsBody(BinaryReader& reader, QuestEventManager& staging);
void WriteQuestEventsBody(BinaryWriter& writer, const QuestEventManager& manager);

}  // namespace BrasskeepServer::QuestEvents
