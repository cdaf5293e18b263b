/*
 * Keeps each account on disk as two files in one folder, the account's own bytes and a set of
 * counters, both named by a hash of the login. Load reads the account file, lays the counters over
 * it, and turns to a packaged account when there is no file to read. Save takes an account or the
 * single byte string that Bytes makes of it, and splits that string back into the two files.
 * Between calls the methods share just the folder path and what is on disk.
 */
#include "servers/account_store.h"

#include <openssl/evp.h>

#include <algorithm>
#include <array>
#include <stdexcept>
#include <system_error>

#include "foundation/core/format_exception.h"
#include "foundation/files/account_files.h"
#include "foundation/files/file_streams.h"
#include "foundation/io/binary_reader.h"
#include "foundation/io/binary_writer.h"
#include "platform/net/secure_channel.h"

namespace BrasskeepServer::Servers {

// An existing folder is fine and missing parents are created; any other failure throws, so no
// store exists without its folder.
AccountStore::AccountStore(std::filesystem::path folder) : folder_(std::move(folder)) {
    std::filesystem::create_directories(folder_);
}

namespace {

constexpr std::string_view kPrefix = "account_";
constexpr std::size_t kTagDigits = 12;
constexpr std::string_view kCountersPrefix = "counters_";
// Written first in the counters file. ReadCounters refuses any other value, so a change of layout
// needs a new number and a way to read the old one.
constexpr std::int32_t kCountersVersion = 1;
// Far above any list the rules make; a count beyond it is a damaged file.
constexpr std::int32_t kMaxCounters = 4096;

// Always throws; the checks that call it rely on that and carry on without a return.
void Damaged(const std::string& what) {
    throw FormatException("Damaged counters file: " + what);
}

// A count, then the values: three entries take 4 + 3 * 4 = 16 bytes.
void WriteList(BinaryWriter& writer, const std::vector<std::int32_t>& values) {
    writer.WriteInt32(static_cast<std::int32_t>(values.size()));
    for (const std::int32_t value : values) {
        writer.WriteInt32(value);
    }
}

std::vector<std::int32_t> ReadList(BinaryReader& reader, const char* what) {
    if (reader.Remaining() < sizeof(std::int32_t)) {
        Damaged(std::string(what) + " are cut short");
    }
    const std::int32_t count = reader.ReadInt32();
    // Checked before the vector is allocated, so a damaged count can't ask for huge memory. The
    // negative test comes first because the cast would turn -1 into a huge size. A count of 3
    // needs 12 bytes left.
    if (count < 0 || count > kMaxCounters ||
        static_cast<std::size_t>(count) * sizeof(std::int32_t) > reader.Remaining()) {
        Damaged(std::string(what) + ": " + std::to_string(count) + " entries");
    }
    std::vector<std::int32_t> values(static_cast<std::size_t>(count));
    for (std::int32_t& value : values) {
        value = reader.ReadInt32();
    }
    return values;
}

// The order of the lists is the format: nothing in the file names them, and ReadCounters must read
// them in the same order.
std::vector<std::uint8_t> CountersBytes(const AccountData& account) {
    BinaryWriter writer;
    writer.WriteInt32(kCountersVersion);
    WriteList(writer, account.ratings);
    WriteList(writer, account.extraMates);
    WriteList(writer, account.completedChallengesByMoney);
    return writer.Take();
}

void WriteFile(const std::filesystem::path& path, std::span<const std::uint8_t> bytes) {
    AtomicFileOutput file(path);
    file.Write(bytes);
    file.Commit();
}

// The buffer fits the largest digest, so only the first size bytes, 32 for SHA-256, are turned
// into 64 hex digits.
std::string Sha256Hex(const std::string& text) {
    std::array<std::uint8_t, EVP_MAX_MD_SIZE> digest{};
    unsigned int size = 0;
    if (EVP_Digest(text.data(), text.size(), digest.data(), &size, EVP_sha256(), nullptr) != 1) {
        throw std::runtime_error("The login could not be hashed");
    }
    return Platform::Net::ToHex({digest.data(), size});
}

}  // namespace

// The name is 8 + 64 = 72 characters for any login, so neither its length nor characters such as a
// slash reach the file system.
std::filesystem::path AccountStore::PathOf(const std::string& login) const {
    return folder_ / (std::string(kPrefix) + Sha256Hex(login));
}

std::filesystem::path AccountStore::CountersPathOf(const std::string& login) const {
    return folder_ / (std::string(kCountersPrefix) + Sha256Hex(login));
}

// Reads all three lists and checks the end before it touches the account, so a damaged file throws
// and leaves the account as it was.
void AccountStore::ReadCounters(std::span<const std::uint8_t> bytes, AccountData& account) {
    BinaryReader reader(bytes);
    if (reader.Remaining() < sizeof(std::int32_t) || reader.ReadInt32() != kCountersVersion) {
        Damaged("unknown version");
    }
    std::vector<std::int32_t> ratings = ReadList(reader, "ratings");
    std::vector<std::int32_t> mates = ReadList(reader, "extra mates");
    std::vector<std::int32_t> challenges = ReadList(reader, "challenges bought");
    if (!reader.AtEnd()) {
        Damaged("trailing bytes");
    }
    // A shorter list of an earlier table keeps the newer counters at zero.
    ratings.resize(std::max(ratings.size(), account.ratings.size()));
    // With 5 ratings in the account, a file of 3 gives those 3 and two zeros, and a file of 6
    // keeps all 6.
    account.ratings = std::move(ratings);
    account.extraMates = std::move(mates);
    account.completedChallengesByMoney = std::move(challenges);
}

std::string AccountStore::Tag(const std::string& login) {
    return Sha256Hex(login).substr(0, kTagDigits);
}

bool AccountStore::Exists(const std::string& login) const {
    return std::filesystem::exists(PathOf(login));
}

std::unique_ptr<AccountData> AccountStore::Load(const std::string& login) const {
    const std::filesystem::path path = PathOf(login);
    std::error_code ignored;
    // The older name is tried only when the new one is absent, so a current file is not replaced
    // by an older one.
    if (!std::filesystem::exists(path, ignored)) {
        // A file of the earlier naming takes the new name (a login too long for a file name had none).
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(login.data());
        const std::filesystem::path legacy =
            folder_ / (std::string(kPrefix) + Platform::Net::ToHex({bytes, login.size()}));
        if (std::filesystem::is_regular_file(legacy, ignored)) {
            // Unlike the two checks before it, this call throws on failure, so Load stops instead
            // of going on to the packaged account.
            std::filesystem::rename(legacy, path);
        }
    }
    std::vector<std::uint8_t> bytes;
    if (ReadWholeFile(path, bytes) == WholeFile::Read) {
        BinaryReader reader(bytes);
        auto account = std::make_unique<AccountData>(reader);
        // Set after parsing, so the login asked for replaces whatever the bytes held.
        account->login = login;
        std::vector<std::uint8_t> counters;
        // Without a counters file the account keeps the counters its constructor left. A damaged
        // one makes the whole Load throw.
        if (ReadWholeFile(CountersPathOf(login), counters) == WholeFile::Read) {
            ReadCounters(counters, *account);
        }
        return account;
    }
    std::unique_ptr<MemoryStream> packaged = Utils::LoadBinary(Utils::FAKE_ACCOUNT_RESOURCE);
    if (packaged == nullptr) {
        throw std::runtime_error("The packaged account is missing: no account for " + Tag(login));
    }
    BinaryReader reader(packaged->Remaining());
    auto account = std::make_unique<AccountData>(reader);
    account->login = login;
    return account;
}

void AccountStore::Save(const std::string& login, const AccountData& account) const {
    Save(login, Bytes(account));
}

// Expects the layout of Bytes: a length, the account file, then the counters. With a length of
// 100, bytes 4 to 103 are the account and the counters start at 104.
void AccountStore::Save(const std::string& login, const std::vector<std::uint8_t>& bytes) const {
    BinaryReader reader(bytes);
    // Input too short to hold a length becomes -1 and is refused by the same test as a negative
    // length.
    const std::int32_t size = reader.Remaining() >= sizeof(std::int32_t) ? reader.ReadInt32() : -1;
    if (size < 0 || static_cast<std::size_t>(size) > reader.Remaining()) {
        throw std::invalid_argument("Not an account's stored bytes");
    }
    const std::span<const std::uint8_t> all(bytes);
    const std::span<const std::uint8_t> file =
        all.subspan(sizeof(std::int32_t), static_cast<std::size_t>(size));
    // Written before the account file: if this throws, the account file is left untouched.
    WriteFile(CountersPathOf(login), all.subspan(sizeof(std::int32_t) + file.size()));
    WriteFile(PathOf(login), file);
}

std::vector<std::uint8_t> AccountStore::FileBytes(const AccountData& account) {
    BinaryWriter writer;
    account.Write(writer);
    return writer.Take();
}

std::vector<std::uint8_t> AccountStore::Bytes(const AccountData& account) {
    const std::vector<std::uint8_t> file = FileBytes(account);
    BinaryWriter writer;
    // The length marks where the account ends, as no separator stands between it and the counters.
    writer.WriteInt32(static_cast<std::int32_t>(file.size()));
    writer.WriteBytes(file);
    writer.WriteBytes(CountersBytes(account));
    return writer.Take();
}

}  // namespace BrasskeepServer::Servers
