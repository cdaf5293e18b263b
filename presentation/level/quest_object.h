#pragma once
// A scene object the quest script switches on and off by its quest object id.

#include "platform/scene/component.h"

namespace BrasskeepClient {

class QuestObject final : public Platform::Component {
  public:
    int questObjectId = 0;

    // While loading a saved battle the state is only recorded; PrepareAfterLoading shows it.
    void SetQuestActive(bool active, bool isLoading);
    bool IsQuestActive() const { return questActive_; }
    // Shows the recorded state.
    void ApplyRecorded();

  private:
    bool questActive_ = true;
};

}  // namespace BrasskeepClient
