// The account file's reader and writer; the layout is account_data_file.h.

#include "account/account_data_file.h"

#include <algorithm>
#include <string>

#include "account/account_utils.h"
#include "foundation/io/binary_reader.h"
#include "foundation/io/binary_writer.h"

namespace BrasskeepServer {

namespace {

// The result refers into the caller's optional, which must outlive it; Write drops the result and
// calls this only for the throw.
template <class T>
const T& Required(const std::optional<T>& value, const char* what) {
    if (!value) {
        throw std::logic_error(std::string("Account ") + what + " is not set; the account cannot be written");
    }
    return *value;
}

}  // namespace

namespace AccountFile {

void Damaged(const std::string& what) {
    throw FormatException("Damaged account file: " + what);
}

void CountCopies(const std::vector<std::int32_t>& copies, AccountData& account) {
    for (const std::int32_t cardId : copies) {
        AccountUtils::AddAccountCard(account, cardId, 1);
    }
}

std::vector<AccountData::DeckCard> DeckFromCopyIndices(const std::vector<std::int32_t>& indices,
                                                       const std::vector<std::int32_t>& copies) {
    std::vector<AccountData::DeckCard> cards;
    for (const std::int32_t index : indices) {
        // The index comes from the file, so both ends are tested before the cast to size_t, which
        // would turn a negative index into a huge one.
        if (index < 0 || index >= static_cast<std::int32_t>(copies.size())) {
            Damaged("deck card index " + std::to_string(index) + " names no owned card");
        }
        // Different indices can name copies of one card; these merge into one entry, in order of
        // first appearance: copies {7, 9, 7} with indices {2, 1, 0} give card 7 twice, then card 9
        // once.
        const std::int32_t cardId = copies[static_cast<std::size_t>(index)];
        const auto same = std::find_if(cards.begin(), cards.end(),
                                       [&](const AccountData::DeckCard& c) { return c.cardId == cardId; });
        if (same != cards.end()) {
            ++same->count;
        } else {
            cards.emplace_back(cardId, 1);
        }
    }
    return cards;
}

}  // namespace AccountFile

// Delegating to the default constructor first means an empty stream yields the default account,
// and fields that an older version lacks keep their defaults.
AccountData::AccountData(BinaryReader& reader) : AccountData() {
    if (reader.AtEnd()) {
        return;
    }
    const std::int32_t version = reader.ReadInt32();
    if (version < 1 || version > VERSION) {
        AccountFile::Damaged("unknown version " + std::to_string(version));
    }
    RecordReader io(reader, version, {.fail = AccountFile::Damaged});
    AccountFile::Transfer(io, *this);
}

void AccountData::Write(BinaryWriter& writer) const {
    // Everything the file needs is checked before the first byte goes out.
    Required(name, "name");
    Required(cash, "cash");
    Required(matesData, "mates data");
    // The record is built in a local buffer, so an exception from Transfer leaves the caller's
    // writer as it was.
    BinaryWriter file;
    file.WriteInt32(VERSION);
    RecordWriter io(file, VERSION);
    AccountFile::Transfer(io, *this);
    writer.WriteBytes(file.Bytes());
}

}  // namespace BrasskeepServer
