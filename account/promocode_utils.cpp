/*
 * Makes random promo codes and checks typed ones against the same alphabet and maximum length. For
 * a check, Characters splits the text by asking SequenceLength at each position, and
 * EnsurePromoCodeIsValid then tests the number of characters before it looks at any single one.
 * Nothing is kept between calls.
 */
#include "account/promocode_utils.h"

#include <stdexcept>
#include <vector>

#include "foundation/core/game_utils.h"

namespace BrasskeepServer {

namespace {

// One character of a UTF-8 text: its bytes as they stand, or U+FFFD for a byte that starts no
// valid sequence.
struct Character {
    // A view into the text given to Characters, which must outlive it.
    std::string_view text;
    bool valid = true;
};

bool IsContinuation(unsigned char byte) {
    return (byte & 0xC0U) == 0x80U;
}

// The lead bytes of the multi-byte sequences: the bits that mark one, its length, and the least
// code point it may carry (a longer form than needed is invalid).
struct Lead {
    unsigned char mask;
    unsigned char mark;
    std::size_t length;
    std::uint32_t minimum;
};
// The marks exclude each other, so at most one entry fits a byte: 0xE2 fails the first mask and
// matches the second. Stray continuation bytes and those from 0xF8 up match none.
constexpr Lead LEADS[] = {{0xE0U, 0xC0U, 2, 0x80U}, {0xF0U, 0xE0U, 3, 0x800U}, {0xF8U, 0xF0U, 4, 0x10000U}};

// The length of the valid sequence starting at `at`, 0 when none starts there.
std::size_t SequenceLength(std::string_view text, std::size_t at) {
    const auto first = static_cast<unsigned char>(text[at]);
    if (first < 0x80U) {
        return 1;
    }
    for (const Lead& lead : LEADS) {
        if ((first & lead.mask) != lead.mark) {
            continue;
        }
        // A sequence cut off by the end of the text is invalid, and this test keeps the loop below
        // within bounds.
        if (text.size() - at < lead.length) {
            return 0;
        }
        // The inverted mask leaves the lead's payload bits, and each continuation byte adds six.
        // For C3 A9: 3, then 3 x 64 + 0x29 = 0xE9, which is above the minimum 0x80, so the length
        // is 2.
        std::uint32_t point = first & static_cast<unsigned char>(~lead.mask);
        for (std::size_t k = 1; k < lead.length; ++k) {
            const auto byte = static_cast<unsigned char>(text[at + k]);
            if (!IsContinuation(byte)) {
                return 0;
            }
            point = (point << 6U) | (byte & 0x3FU);
        }
        const bool surrogate = point >= 0xD800U && point <= 0xDFFFU;
        // Refuses overlong forms (C0 80 would give 0, below 0x80), values beyond Unicode, and
        // surrogates, which belong to UTF-16.
        return point < lead.minimum || point > 0x10FFFFU || surrogate ? 0 : lead.length;
    }
    return 0;
}

// An invalid byte advances by one, so the loop always moves on and the following byte is judged
// afresh: C3 41 gives one invalid character and then a valid A.
std::vector<Character> Characters(std::string_view text) {
    std::vector<Character> characters;
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t length = SequenceLength(text, at);
        characters.push_back({text.substr(at, length == 0 ? 1 : length), length != 0});
        at += length == 0 ? 1 : length;
    }
    return characters;
}

}  // namespace

std::string PromocodeUtils::GeneratePromocode() {
    return GenerateRandomString(PROMO_CODE_LENGHT, PROMO_CODE_ALPHABET);
}

// A size of 0 or less gives an empty string.
std::string PromocodeUtils::GenerateRandomString(std::int32_t size, std::string_view alphabet) {
    if (alphabet.empty()) {
        throw std::invalid_argument("A random string needs an alphabet");
    }
    std::string text;
    for (std::int32_t i = 0; i < size; ++i) {
        text += alphabet[static_cast<std::size_t>(GameUtils::Random(static_cast<int>(alphabet.size())))];
    }
    return text;
}

void PromocodeUtils::EnsurePromoCodeIsValid(const std::optional<std::string>& code) {
    if (!code) {
        throw std::invalid_argument("Code is null");
    }
    const std::vector<Character> characters = Characters(*code);
    const auto length = static_cast<std::int64_t>(characters.size());
    if (length < PROMO_CODE_MIN_LENGHT || length > PROMO_CODE_LENGHT) {
        throw std::invalid_argument("The lenght of code must be in [" +
                                    std::to_string(PROMO_CODE_MIN_LENGHT) + ".." +
                                    std::to_string(PROMO_CODE_LENGHT) + "]");
    }
    for (std::size_t position = 0; position < characters.size(); ++position) {
        const Character& c = characters[position];
        // The size test comes first, so just single-byte characters are looked up. Case is not
        // folded and spaces are not trimmed.
        if (c.valid && c.text.size() == 1 && PROMO_CODE_ALPHABET.find(c.text[0]) != std::string_view::npos) {
            continue;
        }
        // Positions count from 0: in "ABcDE" the c is reported at #2.
        throw std::invalid_argument("Illegal character '" + std::string(c.valid ? c.text : "\uFFFD") +
                                    "' (at position #" + std::to_string(position) + ") in promocode '" +
                                    *code + "'. Allowed alphabet is: '" + std::string(PROMO_CODE_ALPHABET) +
                                    "'.");
    }
}

}  // namespace BrasskeepServer
