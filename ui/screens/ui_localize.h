#pragma once
// Filling labels from text keys and expanding text templates (the label half of
// LocalizationUtils; the language choice lives in foundation), and UILocalize, the component that
// keeps one label in its key's text.
//
// Templates: "{0}", "{1}", … take the caller's arguments ("{{" and "}}" are literal braces); a key
// between "<" and ">" is replaced by that key's text, which is searched again; in quest condition
// texts a name between "{" and "}" takes a parameter's value. Placeholders are filled here, never
// by handing a translated text to a format function, so a stray brace in a translation is only a
// character. A reference to a key already being expanded, or nested deeper than
// kMaxReferenceDepth, is left as written with a warning: translations come from downloadable
// files, and a loop would otherwise never end.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "platform/scene/component.h"

namespace Platform {
class LocalizationTable;
namespace Ui {
class Label;
}
}  // namespace Platform

namespace BrasskeepServer::QuestEvents {
class QuestCondition;
class QuestEventManager;
}  // namespace BrasskeepServer::QuestEvents

namespace BrasskeepClient {

class UILocalize : public Platform::Component {
  public:
    UILocalize() { AnswerMessage("OnLocalize", &UILocalize::OnLocalize); }

    // Empty: the label's current text is the key.
    std::string key;

    // Writes a non-empty text into the label.
    void SetValue(const std::string& text);
    // Shows the key's text, when the table gives a non-empty one.
    void OnLocalize();

    void Start() override;
    void OnEnable() override;

    bool started() const { return _started; }

  private:
    bool _started = false;
};

namespace UiLocalization {

inline constexpr int kMaxReferenceDepth = 8;

// The table every helper below reads; the toolkit's current one unless a test sets another.
Platform::LocalizationTable& Table();
void SetTable(Platform::LocalizationTable* table);

// "{n}" becomes args[n]; "{{" and "}}" become one brace; anything else, an index without an
// argument included, stays as written.
std::string FormatTemplate(std::string_view format, std::span<const std::string> args);

// The key's text with its references expanded; with arguments they are filled first.
std::string LocalizeText(std::string_view textId);
std::string LocalizeText(std::string_view textId, std::span<const std::string> args);

// The label's UILocalize key becomes its part up to the last underscore followed by `parameter`;
// the label shows that key's text, or nothing when the table lacks it.
void LocalizeLabel(Platform::Ui::Label& label, std::int32_t parameter);
// A non-empty text is a key, replaced by its table text.
void SetLabelText(Platform::Ui::Label& label, std::string_view text);
// The label's UILocalize key through LocalizeText.
void LocalizeLabelText(Platform::Ui::Label& label, std::span<const std::string> args);

// The condition's text with "&" dropped and each "{name}" replaced; without a text id, the
// condition's own text form. The manager may be null.
std::string LocalizeQuestCondition(const BrasskeepServer::QuestEvents::QuestCondition& condition,
                                   const BrasskeepServer::QuestEvents::QuestEventManager* manager);
std::string GetParamFromQuestCondition(std::string_view param,
                                       const BrasskeepServer::QuestEvents::QuestCondition& condition,
                                       const BrasskeepServer::QuestEvents::QuestEventManager* manager);
// The last character as a digit; -1 when it is none.
int ConvertLastCharToInt(std::string_view str);

}  // namespace UiLocalization

}  // namespace BrasskeepClient
