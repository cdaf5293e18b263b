/*
 * Turns text keys into label texts through one table, which Table() selects. LocalizeText fetches
 * a text, fills numbered arguments and then expands references recursively, with a chain of keys
 * guarding against loops. Quest condition texts take a separate path with named parameters and no
 * reference expansion. UILocalize applies its key to its label on Start, on later enables and on
 * the OnLocalize message, and the label helpers read or rewrite that same key.
 */
#include "ui/screens/ui_localize.h"

#include <algorithm>
#include <vector>

#include "foundation/core/log.h"
#include "platform/scene/game_object.h"
#include "platform/ui/label.h"
#include "platform/ui/localization_table.h"
#include "quests/quest_condition.h"
#include "quests/quest_event_manager.h"

namespace BrasskeepClient {

using BrasskeepServer::Log;
using BrasskeepServer::QuestEvents::QuestCondition;
using BrasskeepServer::QuestEvents::QuestEventManager;

namespace UiLocalization {

namespace {

// Not owned: whoever sets a table must keep it alive until another one or null is set. Null goes
// back to the toolkit's current table.
Platform::LocalizationTable* g_table = nullptr;

// Expands the references of `text`, innermost first, left to right. `chain` holds the keys being
// expanded around this text.
std::string ExpandReferences(std::string text, std::vector<std::string>& chain) {
    // Everything before `from` is settled and not searched again. In "Hi <a> and <b>" with a =
    // "Bob", the first pass finds '>' at 5 and '<' at 3, gives "Hi Bob and <b>" and moves `from`
    // to 6.
    std::size_t from = 0;
    while (true) {
        const std::size_t close = text.find('>', from);
        if (close == std::string::npos || close == 0) {
            return text;
        }
        // The search runs backwards from the '>' to the nearest '<'. One that lies before `from`
        // belongs to settled text and does not count, and the rest of the text is then returned
        // unexpanded.
        const std::size_t open = close > from ? text.rfind('<', close - 1) : std::string::npos;
        if (open == std::string::npos || open < from) {
            Log::Error("No matching opening brace in text: " + text);
            return text;
        }
        const std::string key = text.substr(open + 1, close - open - 1);
        // The chain holds only the keys around this text, so the same key may appear twice side by
        // side. It starts with the root key, so references met at sizes 1 to 8 are followed and
        // one met at size 9 is left alone.
        if (std::find(chain.begin(), chain.end(), key) != chain.end() ||
            chain.size() > static_cast<std::size_t>(kMaxReferenceDepth)) {
            Log::Warning("Text reference not expanded (loop or nested too deep): " + key);
            // Stepping past the refused reference is what ends the loop; otherwise the same '>'
            // would be found again.
            from = close + 1;
            continue;
        }
        chain.push_back(key);
        const std::string replacement = ExpandReferences(Table().Get(key), chain);
        chain.pop_back();
        text.replace(open, close - open + 1, replacement);
        // The replacement was fully expanded by the recursive call. Searching it again would retry
        // references refused there, now with a shorter chain.
        from = open + replacement.size();
    }
}

std::string Expand(std::string text, std::string_view textId) {
    // Seeding the chain with the text's own key catches a text that refers to itself at the first
    // reference.
    std::vector<std::string> chain{std::string(textId)};
    return ExpandReferences(std::move(text), chain);
}

bool IsDigits(std::string_view s) {
    return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

Platform::LocalizationTable& Table() {
    return g_table != nullptr ? *g_table : Platform::LocalizationTable::Current();
}

void SetTable(Platform::LocalizationTable* table) {
    g_table = table;
}

std::string FormatTemplate(std::string_view format, std::span<const std::string> args) {
    std::string out;
    out.reserve(format.size());
    for (std::size_t i = 0; i < format.size(); ++i) {
        const char c = format[i];
        // Doubled braces are tested before placeholders, so "{{0}}" gives "{0}" and not the first
        // argument.
        if ((c == '{' || c == '}') && i + 1 < format.size() && format[i + 1] == c) {
            out += c;
            ++i;
            continue;
        }
        if (c == '{') {
            const std::size_t close = format.find('}', i + 1);
            if (close != std::string_view::npos) {
                const std::string_view index = format.substr(i + 1, close - i - 1);
                // At most 9 digits, so the value fits an int.
                if (IsDigits(index) && index.size() <= 9) {
                    const auto n = static_cast<std::size_t>(std::stoul(std::string(index)));
                    if (n < args.size()) {
                        // The argument is appended and the scan jumps past the placeholder, so
                        // braces inside an argument are not interpreted.
                        out += args[n];
                        i = close;
                        continue;
                    }
                }
            }
        }
        out += c;
    }
    return out;
}

std::string LocalizeText(std::string_view textId) {
    return Expand(Table().Get(textId), textId);
}

std::string LocalizeText(std::string_view textId, std::span<const std::string> args) {
    // Arguments go in before references are expanded: an argument holding "<key>" is expanded too,
    // while "{0}" inside a referenced text stays as written.
    return Expand(FormatTemplate(Table().Get(textId), args), textId);
}

void LocalizeLabel(Platform::Ui::Label& label, std::int32_t parameter) {
    auto* localize = label.GetComponent<UILocalize>();
    if (localize == nullptr) {
        Log::Error("No localize component on label");
        return;
    }
    const std::size_t underscore = localize->key.rfind('_');
    if (underscore == std::string::npos) {
        Log::Error("Localize key does not contain '_' symbol");
        return;
    }
    // With parameter 7, "wave_title_3" becomes "wave_title_7". The new key is stored even when the
    // table lacks it, so later OnLocalize calls use it as well.
    localize->key = localize->key.substr(0, underscore + 1) + std::to_string(parameter);
    if (Table().Exists(localize->key)) {
        SetLabelText(label, localize->key);
    } else {
        label.SetText("");
    }
}

void SetLabelText(Platform::Ui::Label& label, std::string_view text) {
    // This reads the table directly, so references in the text are not expanded, unlike in
    // LocalizeLabelText.
    label.SetText(text.empty() ? std::string() : Table().Get(text));
}

void LocalizeLabelText(Platform::Ui::Label& label, std::span<const std::string> args) {
    auto* localize = label.GetComponent<UILocalize>();
    if (localize == nullptr) {
        Log::Error("No localize component on label");
        return;
    }
    label.SetText(LocalizeText(localize->key, args));
}

int ConvertLastCharToInt(std::string_view str) {
    if (str.empty() || str.back() < '0' || str.back() > '9') {
        return -1;
    }
    return str.back() - '0';
}

std::string GetParamFromQuestCondition(std::string_view param, const QuestCondition& condition,
                                       const QuestEventManager* manager) {
    static constexpr std::string_view kConditionParam = "quest_condition_param";
    static constexpr std::string_view kGlobal = "global_";
    if (param.starts_with(kConditionParam)) {
        // The last digit of the name picks the parameter: "quest_condition_param2" looks up 2.
        // When nothing is found, the name itself is returned and shows up in the text.
        if (const std::int32_t* value = condition.parameters.find(ConvertLastCharToInt(param))) {
            return std::to_string(*value);
        }
    } else if (param.starts_with(kGlobal) && manager != nullptr) {
        return std::to_string(
            manager->GetGlobalParameterValueByName(std::string(param.substr(kGlobal.size()))));
    }
    return std::string(param);
}

std::string LocalizeQuestCondition(const QuestCondition& condition, const QuestEventManager* manager) {
    if (condition.GetTextId().empty()) {
        return condition.ToString();
    }
    std::string text = Table().Get(condition.GetTextId());
    std::erase(text, '&');
    std::string out;
    std::size_t i = 0;
    while (i < text.size()) {
        const std::size_t open = text.find('{', i);
        // The search for '}' starts two characters on, so a name has at least one character. "Kill
        // {quest_condition_param1} orcs" with value 5 gives "Kill 5 orcs"; without a complete pair
        // the remainder is copied as it is.
        const std::size_t close = open == std::string::npos ? open : text.find('}', open + 2);
        if (close == std::string::npos) {
            out.append(text, i, std::string::npos);
            break;
        }
        out.append(text, i, open - i);
        out += GetParamFromQuestCondition(std::string_view(text).substr(open + 1, close - open - 1),
                                          condition, manager);
        i = close + 1;
    }
    return out;
}

}  // namespace UiLocalization

// The key is left alone, so the next OnLocalize replaces this text if the key has one.
void UILocalize::SetValue(const std::string& text) {
    if (text.empty()) {
        return;
    }
    if (auto* label = GetComponent<Platform::Ui::Label>()) {
        label->SetText(text);
    }
}

void UILocalize::OnLocalize() {
    auto* label = GetComponent<Platform::Ui::Label>();
    if (label == nullptr) {
        return;
    }
    if (key.empty()) {
        // The key is kept from the first run on, because the label will then show the translation,
        // which must not be taken for a key next time.
        key = label->text();
    }
    if (key.empty()) {
        return;
    }
    const std::string text = UiLocalization::Table().Get(key);
    if (!text.empty()) {
        label->SetText(text);
    }
}

void UILocalize::Start() {
    _started = true;
    OnLocalize();
}

void UILocalize::OnEnable() {
    // Enabling before Start does nothing, as Start makes the first fill; later enables pick up a
    // table that changed while the component was off.
    if (_started) {
        OnLocalize();
    }
}

}  // namespace BrasskeepClient
