#include "presentation/level/quest_object.h"

#include "platform/scene/game_object.h"

namespace BrasskeepClient {

void QuestObject::SetQuestActive(bool active, bool isLoading) {
    questActive_ = active;
    if (!isLoading) {
        ApplyRecorded();
    }
}

void QuestObject::ApplyRecorded() {
    // The component stays on its object, so the object's children carry the look.
    for (std::size_t k = 0; k < gameObject().childCount(); ++k) {
        gameObject().child(k).SetActive(questActive_);
    }
}

}  // namespace BrasskeepClient
