/*
 * Checks how a key becomes the text on a label: lookup in the chosen language with English behind
 * it, then arguments in braces, then references in angle brackets. UiLocalization reads through
 * one shared table pointer, which the fixture sets and clears, so a table must be in place before
 * a lookup. Quest conditions use named placeholders instead of numbered ones. The label tests add
 * an engine, because UILocalize does its work at start, on enable and on a broadcast message.
 */
#include "ui/screens/ui_localize.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "foundation/localization/translations.h"
#include "platform/core/engine.h"
#include "platform/settings/settings_store.h"
#include "platform/ui/label.h"
#include "platform/ui/localization_table.h"
#include "quests/quest_condition.h"
#include "quests/quest_event_manager.h"
#include "tests/support/capture_log.h"
#include "tests/support/scoped_data_dir.h"

namespace BrasskeepClient {
namespace {

using Platform::LocalizationTable;

// Serves language files from memory. A language without an entry in files yields null, the same as
// a file that cannot be found.
class TableSource final : public BrasskeepServer::TranslationSource {
  public:
    // The transparent comparator lets find take the string_view directly, without building a
    // string.
    std::map<std::string, std::string, std::less<>> files;
    std::vector<std::string> LanguageNames() const override { return {"English", "German"}; }
    std::unique_ptr<BrasskeepServer::MemoryStream> ReadFile(std::string_view fileName) override {
        const auto it = files.find(fileName);
        if (it == files.end()) {
            return nullptr;
        }
        return std::make_unique<BrasskeepServer::MemoryStream>(
            std::vector<std::uint8_t>(it->second.begin(), it->second.end()));
    }
};

class LocalizeTest : public ::testing::Test {
  protected:
    LocalizeTest() { UiLocalization::SetTable(&table); }
    // The pointer is shared by the whole process and table dies with the fixture, so it must not
    // stay set.
    ~LocalizeTest() override { UiLocalization::SetTable(nullptr); }

    // Calling this again in a test changes what later lookups read; a label shows the change after
    // its next refresh.
    void Texts(LocalizationTable::Dictionary texts) { table.Set("English", std::move(texts)); }

    LocalizationTable table;
};

TEST_F(LocalizeTest, AKeyTheChosenLanguageLacksReadsInEnglishThroughTemplates) {
    TableSource source;
    source.files = {
        {"English", "label_greeting = Hello {0}, {1} coins <label_unit>\nlabel_unit = left\nbutton_ok = OK"},
        {"German", "button_ok = Gut"},
    };
    BrasskeepTest::TempDir dir;
    Platform::SettingsStore settings(dir.Path());
    // The Translations object lives for this statement alone; the texts it loaded stay in table,
    // where the lookups below find them.
    ASSERT_TRUE(BrasskeepServer::Translations(source, settings, table).SetCurrentLanguage("German"));
    EXPECT_EQ(table.language(), "German");
    EXPECT_EQ(UiLocalization::LocalizeText("button_ok"), "Gut");
    const std::vector<std::string> args{"Ada", "12"};
    // German has neither label_greeting nor label_unit, so both the template and the reference
    // inside it come from English.
    EXPECT_EQ(UiLocalization::LocalizeText("label_greeting", args), "Hello Ada, 12 coins left");
}

TEST_F(LocalizeTest, TemplatesFillArgumentsThenReferences) {
    // The text of "two" shows the order: the arguments give "second and first <joined>", then
    // <joined> becomes "<a> + <b>", and those become x and y. In "lead" a '>' stands before the
    // first '<', and the text is left alone although b is a key.
    Texts({{"two", "{1} and {0} <joined>"},
           {"joined", "<a> + <b>"},
           {"a", "x"},
           {"b", "y"},
           {"inner", "a <b> c"},
           {"braces", "{{0}} {0} {2} {x} {0:N2} {"},
           {"no_close", "a < b"},
           {"lead", ">a <b>"},
           {"arg_ref", "see {0}"}});
    struct Case {
        const char* key;
        std::vector<std::string> args;
        const char* text;
    };
    // A key that is not in the table comes back as its own text, as missing_ref does. In "braces"
    // the doubled pair turns into a literal {0}, while {2} has no argument and stays as written.
    const Case cases[] = {
        {"two", {"first", "second"}, "second and first x + y"},
        {"inner", {}, "a y c"},
        {"missing_ref", {}, "missing_ref"},
        // Braces a translator left in are characters, never a format error.
        {"braces", {"v"}, "{0} v {2} {x} {0:N2} {"},
        {"no_close", {}, "a < b"},
        {"lead", {}, ">a <b>"},
        // An argument may name a reference; it is expanded like the text around it.
        {"arg_ref", {"<a>"}, "see x"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(UiLocalization::LocalizeText(c.key, c.args), c.text) << c.key;
    }
    // Without arguments the text is not formatted at all.
    EXPECT_EQ(UiLocalization::LocalizeText("braces"), "{{0}} {0} {2} {x} {0:N2} {");
}

TEST_F(LocalizeTest, AReferenceLoopOrADeepChainStopsWithAWarning) {
    // "self" refers to itself at once and "ping" through "pong"; a key already being expanded is
    // not entered again, so its reference stays in the text.
    LocalizationTable::Dictionary texts{{"self", "me <self> end"}, {"ping", "p<pong>"}, {"pong", "q<ping>"}};
    // chain_0 refers to chain_1 and so on: 8 levels expand, the 9th stays as written.
    for (int i = 0; i < 20; ++i) {
        texts["chain_" + std::to_string(i)] = std::to_string(i) + "<chain_" + std::to_string(i + 1) + ">";
    }
    Texts(std::move(texts));
    BrasskeepTest::CaptureLog log;
    EXPECT_EQ(UiLocalization::LocalizeText("self"), "me <self> end");
    EXPECT_EQ(UiLocalization::LocalizeText("ping"), "pq<ping>");
    EXPECT_EQ(UiLocalization::LocalizeText("chain_0"), "012345678<chain_9>");
    // The limit counts levels from the key asked for, not from the start of the chain: the text of
    // chain_5 and 8 levels below it give the numbers 5 to 13.
    EXPECT_EQ(UiLocalization::LocalizeText("chain_5"), "5678910111213<chain_14>");
    // Four lookups were cut short, and four lines were logged.
    ASSERT_EQ(log.Lines().size(), 4U);
    for (const auto& line : log.Lines()) {
        EXPECT_EQ(line.level, Platform::LogLevel::Warning);
    }
    EXPECT_TRUE(log.Contains("self"));
}

TEST_F(LocalizeTest, QuestConditionPlaceholdersTakeParameterValues) {
    // A placeholder that finds no value leaves its bare name without the braces, and the '&' is
    // dropped, which is why two spaces remain in the results.
    Texts({{"cond_kill",
            "Kill {quest_condition_param2} of {global_kills_needed} & {unknown}{quest_condition_param7}"},
           {"cond_open", "{a{b} {} {"}});
    BrasskeepServer::QuestEvents::QuestCondition condition;
    condition.SetTextId("cond_kill");
    condition.Set(2, 5);
    BrasskeepServer::QuestEvents::QuestEventManager manager(nullptr, nullptr);
    // The parameter is stored without the "global_" prefix that the placeholder carries.
    manager.AddGlobalParameter("kills_needed", 9);
    EXPECT_EQ(UiLocalization::LocalizeQuestCondition(condition, &manager),
              "Kill 5 of 9  unknownquest_condition_param7");
    // Without a manager a global placeholder is treated like an unknown one, while the condition's
    // own parameter 2 still gives 5.
    EXPECT_EQ(UiLocalization::LocalizeQuestCondition(condition, nullptr),
              "Kill 5 of global_kills_needed  unknownquest_condition_param7");
    condition.SetTextId("cond_open");
    // A name runs from the first '{' to the next '}', so "{a{b}" yields "a{b". An empty pair and a
    // brace that is never closed are kept.
    EXPECT_EQ(UiLocalization::LocalizeQuestCondition(condition, nullptr), "a{b {} {");
    condition.SetTextId("");
    EXPECT_EQ(UiLocalization::LocalizeQuestCondition(condition, nullptr), condition.ToString());
}

TEST(LocalizeLastChar, ReadsOnlyADigit) {
    EXPECT_EQ(UiLocalization::ConvertLastCharToInt("param3"), 3);
    // -1 means no digit, since 0 is a value that a digit can give.
    EXPECT_EQ(UiLocalization::ConvertLastCharToInt("param"), -1);
    EXPECT_EQ(UiLocalization::ConvertLastCharToInt(""), -1);
}

// The engine is a member of the derived class, so it is destroyed, with its components, before the
// base destructor clears the table.
class LocalizeLabels : public LocalizeTest {
  protected:
    LocalizeLabels() { root = &engine.CreateObject("Root"); }
    Platform::Ui::Label& AddLabel(const std::string& name) {
        return root->AddChild(name).AddComponent<Platform::Ui::Label>();
    }
    Platform::Engine engine;
    Platform::GameObject* root = nullptr;
};

TEST_F(LocalizeLabels, ANumberedKeyFillsTheLabelOrEmptiesIt) {
    Texts({{"card_name_12", "Boiler Knight"}});
    auto& label = AddLabel("Name");
    auto& localize = label.gameObject().AddComponent<UILocalize>();
    localize.key = "card_name_7";
    // The part after the last '_' is replaced by the number, so card_name_7 becomes card_name_12
    // and the component keeps the new key.
    UiLocalization::LocalizeLabel(label, 12);
    EXPECT_EQ(localize.key, "card_name_12");
    EXPECT_EQ(label.text(), "Boiler Knight");
    UiLocalization::LocalizeLabel(label, 13);
    // Here a missing key empties the label, where LocalizeText would return the key itself.
    EXPECT_EQ(label.text(), "");

    BrasskeepTest::CaptureLog log;
    localize.key = "nounderscore";
    UiLocalization::LocalizeLabel(label, 1);
    EXPECT_EQ(localize.key, "nounderscore");
    auto& bare = AddLabel("Bare");
    UiLocalization::LocalizeLabel(bare, 1);
    EXPECT_EQ(log.Errors(), (std::vector<std::string>{"Localize key does not contain '_' symbol",
                                                      "No localize component on label"}));
}

TEST_F(LocalizeLabels, TheComponentRefreshesAtStartOnEnableAndOnLocalize) {
    Texts({{"button_ok", "OK"}});
    auto& label = AddLabel("Ok");
    // The component is given no key, so at start it takes the label's text as its key.
    label.SetText("button_ok");
    auto& localize = label.gameObject().AddComponent<UILocalize>();
    engine.Step(0.02f);
    EXPECT_TRUE(localize.started());
    EXPECT_EQ(localize.key, "button_ok");
    EXPECT_EQ(label.text(), "OK");

    Texts({{"button_ok", "Gut"}});
    // Sent from the root, the message reaches the component on the child object.
    root->BroadcastMessage("OnLocalize");
    EXPECT_EQ(label.text(), "Gut");

    Texts({{"button_ok", "Bon"}});
    label.gameObject().SetActive(false);
    label.gameObject().SetActive(true);
    EXPECT_EQ(label.text(), "Bon");

    // An empty text leaves the label as it was.
    Texts({{"button_ok", ""}});
    localize.OnLocalize();
    EXPECT_EQ(label.text(), "Bon");
    // An empty value is ignored here too, unlike in LocalizeLabel, which clears the label for a
    // key without text.
    localize.SetValue("");
    EXPECT_EQ(label.text(), "Bon");
    localize.SetValue("Done");
    EXPECT_EQ(label.text(), "Done");
}

}  // namespace
}  // namespace BrasskeepClient
