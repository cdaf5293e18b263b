#pragma once
// PromocodeUtils: making promo codes and checking the form of a typed one. Whether a code exists
// or was used is the server's storage's business, not this.
//
// A code's length and positions count characters, not bytes: the typed code arrives as UTF-8, and
// an accented letter is one illegal character. A byte that starts no valid UTF-8 sequence counts
// as one character and is named as U+FFFD.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace BrasskeepServer {

class PromocodeUtils {
  public:
    PromocodeUtils() = delete;

    static constexpr std::int32_t PROMO_CODE_LENGHT = 10;
    static constexpr std::int32_t PROMO_CODE_MIN_LENGHT = 5;
    static constexpr std::string_view PROMO_CODE_ALPHABET = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";

    // PROMO_CODE_LENGHT letters, each one draw of GameUtils::Random over the alphabet.
    static std::string GeneratePromocode();

    // Returns for a well-formed code; otherwise throws std::invalid_argument with "Code is null",
    // the length message or the first illegal character's message, in that order of checks.
    static void EnsurePromoCodeIsValid(const std::optional<std::string>& code);

  private:
    static std::string GenerateRandomString(std::int32_t size, std::string_view alphabet);
};

}  // namespace BrasskeepServer
