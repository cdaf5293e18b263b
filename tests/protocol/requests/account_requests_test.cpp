/*
 * Checks what two account requests send when no field is set: each is built, turned into a client
 * request, and its operation code and some parameters are read back by key.
 */
#include "protocol/requests/account_requests.h"

#include <gtest/gtest.h>

#include "tests/protocol/protocol_fixtures.h"

namespace BrasskeepServer {
namespace {

TEST(AccountRequests, UntouchedRequestsSendTheirConstructorDefaults) {
    const BrasskeepTest::ScopedSession session(nullptr);
    const auto rating = GetRatingByCounterRequest().ToClientRequest();
    EXPECT_EQ(rating.operationCode, 45);
    EXPECT_EQ(*rating.parameters->Find(1), DataValue(std::int32_t{100}));
    EXPECT_EQ(*rating.parameters->Find(2), DataValue(std::int32_t{10}));
    // The result of Find is dereferenced, so key 0 has to be present even though its array is
    // empty.
    EXPECT_EQ(*rating.parameters->Find(0), DataValue(ObjectArray{}));

    const auto skulls = UpdateSkullsModeStateRequest().ToClientRequest();
    EXPECT_EQ(skulls.operationCode, 49);
    EXPECT_EQ(*skulls.parameters->Find(1), DataValue(std::int32_t{-1}));
}

}  // namespace
}  // namespace BrasskeepServer
