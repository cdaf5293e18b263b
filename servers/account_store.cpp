#include "servers/account_store.h"

#include <stdexcept>

#include "foundation/files/account_files.h"
#include "foundation/files/file_streams.h"
#include "foundation/io/binary_reader.h"
#include "foundation/io/binary_writer.h"
#include "platform/net/secure_channel.h"

namespace BrasskeepServer::Servers {

AccountStore::AccountStore(std::filesystem::path folder) : folder_(std::move(folder)) {
    std::filesystem::create_directories(folder_);
}

std::filesystem::path AccountStore::PathOf(const std::string& login) const {
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(login.data());
    return folder_ / ("account_" + Platform::Net::ToHex({bytes, login.size()}));
}

bool AccountStore::Exists(const std::string& login) const {
    return std::filesystem::exists(PathOf(login));
}

std::unique_ptr<AccountData> AccountStore::Load(const std::string& login) const {
    std::vector<std::uint8_t> bytes;
    if (ReadWholeFile(PathOf(login), bytes) == WholeFile::Read) {
        BinaryReader reader(bytes);
        auto account = std::make_unique<AccountData>(reader);
        account->login = login;
        return account;
    }
    std::unique_ptr<MemoryStream> packaged = Utils::LoadBinary(Utils::FAKE_ACCOUNT_RESOURCE);
    if (packaged == nullptr) {
        throw std::runtime_error("The packaged account is missing: no account for " + login);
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
