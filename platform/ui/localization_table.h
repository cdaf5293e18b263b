#pragma once
// The widget toolkit's text table: the texts of the current language by key, and that language's
// name. Labels look their keys up here; the game-data loader sets the whole table when the
// language is chosen or switched.
//
// A key the table lacks reads as the key itself, so an untranslated text shows up on screen as
// its key instead of vanishing. Callers that need to tell a missing key apart (a numbered card key
// gives an empty label) test Exists first.

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace Platform {

class LocalizationTable {
  public:
    struct KeyHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view key) const { return std::hash<std::string_view>{}(key); }
    };
    using Dictionary = std::unordered_map<std::string, std::string, KeyHash, std::equal_to<>>;

    // The one table the toolkit's widgets read. Main thread only.
    static LocalizationTable& Current();

    // Empty until a language is set.
    const std::string& language() const { return language_; }
    const Dictionary& dictionary() const { return dictionary_; }

    // The text of the key, or the key itself when the table lacks it.
    std::string Get(std::string_view key) const;
    bool Exists(std::string_view key) const;
    // Replaces the language name and every text at once.
    void Set(std::string language, Dictionary dictionary);

  private:
    std::string language_;
    Dictionary dictionary_;
};

}  // namespace Platform
