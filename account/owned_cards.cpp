// Owned card copies of the account.

#include "account/account_data.h"
#include "account/account_utils.h"
#include "foundation/core/wrapping_int.h"

namespace BrasskeepServer {

void AccountUtils::AddAccountCard(AccountData& account, std::int32_t cardId, std::int32_t count,
                                  const OwnedCardHook& dbModifyAccountCard,
                                  const OwnedCardHook& dbAddAccountCard) {
    if (AccountData::AccountCard* owned = account.cardsOwned.find(cardId)) {
        owned->count = WrappingAdd(owned->count, count);
        if (dbModifyAccountCard) {
            dbModifyAccountCard(*owned);
        }
        return;
    }
    const AccountData::AccountCard& added =
        account.cardsOwned.Add(cardId, AccountData::AccountCard(cardId, count));
    if (dbAddAccountCard) {
        dbAddAccountCard(added);
    }
}

}  // namespace BrasskeepServer
