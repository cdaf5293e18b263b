/*
 * Checks that a cooldown response keeps its states in the order they were added, and that adding a
 * key again throws and leaves the first state as it was.
 */
#include "protocol/responses/account_responses.h"

#include <gtest/gtest.h>

#include <string>

namespace BrasskeepServer {
namespace {

TEST(GetCoolDownResponse, AddsOneStatePerKeyInOrderAndRefusesAKeyTwice) {
    GetCoolDownResponse response;
    EXPECT_TRUE(response.items.empty());
    response.Add("mission.6", 120, 40);
    response.Add("mission.4", 5, 10);
    ASSERT_EQ(response.items.size(), 2u);
    // "mission.4" sorts before "mission.6", so a container ordered by key would fail here.
    EXPECT_EQ(response.items.begin()->first, "mission.6");
    EXPECT_EQ(response.items.at("mission.6").seconds, 120);
    EXPECT_EQ(response.items.at("mission.6").currentPrice, 40);
    std::string error;
    try {
        response.Add("mission.6", 1, 1);
    } catch (const std::exception& e) {
        error = e.what();
    }
    EXPECT_EQ(error, "An item with the same key has already been added.");
    EXPECT_EQ(response.items.at("mission.6").seconds, 120);
}

}  // namespace
}  // namespace BrasskeepServer
