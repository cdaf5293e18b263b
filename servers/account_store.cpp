#include "servers/account_store.h"

#include <openssl/evp.h>

#include <array>
#include <stdexcept>
#include <system_error>

#include "foundation/files/account_files.h"
#include "foundation/files/file_streams.h"
#include "foundation/io/binary_reader.h"
#include "foundation/io/binary_writer.h"
#include "platform/net/secure_channel.h"

namespace BrasskeepServer::Servers {

AccountStore::AccountStore(std::filesystem::path folder) : folder_(std::move(folder)) {
    std::filesystem::create_directories(folder_);
}

namespace {

constexpr std::string_view kPrefix = "account_";
constexpr std::size_t kTagDigits = 12;

std::string Sha256Hex(const std::string& text) {
    std::array<std::uint8_t, EVP_MAX_MD_SIZE> digest{};
    unsigned int size = 0;
    if (EVP_Digest(text.data(), text.size(), digest.data(), &size, EVP_sha256(), nullptr) != 1) {
        throw std::runtime_error("The login could not be hashed");
    }
    return Platform::Net::ToHex({digest.data(), size});
}

}  // namespace

std::filesystem::path AccountStore::PathOf(const std::string& login) const {
    return folder_ / (std::string(kPrefix) + Sha256Hex(login));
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
    if (!std::filesystem::exists(path, ignored)) {
        // A file of the earlier naming takes the new name (a login too long for a file name had none).
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(login.data());
        const std::filesystem::path legacy = folder_ / (std::string(kPrefix) + Platform::Net::ToHex({bytes, login.size()}));
        if (std::filesystem::is_regular_file(legacy, ignored)) {
            std::filesystem::rename(legacy, path);
        }
    }
    std::vector<std::uint8_t> bytes;
    if (ReadWholeFile(path, bytes) == WholeFile::Read) {
        BinaryReader reader(bytes);
        auto account = std::make_unique<AccountData>(reader);
        account->login = login;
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

void AccountStore::Save(const std::string& login, const std::vector<std::uint8_t>& bytes) const {
    AtomicFileOutput file(PathOf(login));
    file.Write(bytes);
    file.Commit();
}

std::vector<std::uint8_t> AccountStore::Bytes(const AccountData& account) {
    BinaryWriter writer;
    account.Write(writer);
    return writer.Take();
}

}  // namespace BrasskeepServer::Servers
