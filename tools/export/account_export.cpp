/*
 * Turns a readable JSON account into the bytes of the account file. The text is parsed, read into
 * an account through the file's own layout, checked against extra limits and then written out.
 * Failures found on the way become an ExportError that begins with the source name.
 */
#include "tools/export/account_export.h"

#include <nlohmann/json.hpp>

#include "account/account_data_file.h"
#include "foundation/io/binary_writer.h"
#include "tools/export/json_export.h"
#include "tools/export/json_record_reader.h"

namespace BrasskeepTools {

using BrasskeepServer::AccountData;
using nlohmann::json;

namespace {

[[noreturn]] void Bad(const std::string& key, const std::string& why) {
    // Names only the member; AccountFromJson puts the source in front when it catches the error.
    throw ExportError("\"" + key + "\" " + why);
}

// Limits of the readable account that the file does not have.
void CheckReadableLimits(const AccountData& account) {
    const auto armor = static_cast<std::int32_t>(account.selectedArmor);
    if (armor >= AccountData::ARMORS_COUNT) {
        Bad("selectedArmor", "value " + std::to_string(armor) + " is out of range");
    }
    // A missing list passes, and so does one of exactly MATES_COUNT entries.
    if (account.matesData && account.matesData->size() > static_cast<std::size_t>(AccountData::MATES_COUNT)) {
        Bad("matesData", "holds " + std::to_string(account.matesData->size()) + " entries, at most " +
                             std::to_string(AccountData::MATES_COUNT));
    }
    if (account.selectedMates.size() > 255) {
        Bad("selectedMates",
            "holds " + std::to_string(account.selectedMates.size()) + " entries, at most 255");
    }
}

}  // namespace

AccountData AccountFromJson(const std::string& jsonText, const std::string& source) {
    json root;
    try {
        root = json::parse(jsonText);
    } catch (const json::parse_error& e) {
        throw ExportError(source + ": invalid JSON: " + e.what());
    }
    if (!root.is_object()) {
        throw ExportError(source + ": the account must be one object");
    }
    AccountData account;
    JsonRecordReader reader(root);
    try {
        BrasskeepServer::AccountFile::Transfer(reader, account);
        // Asked only after Transfer, because the reader has to have seen which members the layout
        // requests before it can tell which are left over. Only the first is named.
        if (const std::vector<std::string> unknown = reader.UnknownMembers(); !unknown.empty()) {
            throw ExportError("unknown account member \"" + unknown.front() + "\"");
        }
        CheckReadableLimits(account);
    } catch (const ExportError& e) {
        throw ExportError(source + ": " + e.what());
    }
    return account;
}

std::vector<std::uint8_t> ExportAccount(const std::string& jsonText, const std::string& source) {
    // Stays outside the try block, since its errors already carry the source.
    const AccountData account = AccountFromJson(jsonText, source);
    BrasskeepServer::BinaryWriter writer;
    try {
        account.Write(writer);
    } catch (const std::logic_error& e) {
        throw ExportError(source + ": " + e.what());
    }
    return writer.Take();
}

}  // namespace BrasskeepTools
