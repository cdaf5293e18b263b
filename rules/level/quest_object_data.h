#pragma once
// QuestObjectData: the base of everything a quest script addresses by number (units, spawners,
// trigger zones).

#include <cstdint>

namespace BrasskeepServer {

class QuestObjectData {
  public:
    std::int32_t questObjectId = 0;

  protected:
    explicit QuestObjectData(std::int32_t id) : questObjectId(id) {}
    ~QuestObjectData() = default;
    QuestObjectData(const QuestObjectData&) = default;
    QuestObjectData& operator=(const QuestObjectData&) = default;
};

}  // namespace BrasskeepServer
