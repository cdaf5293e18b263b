// The play command against servers started apart: brasskeep_serve as a child process on
// 127.0.0.1, the play command as others, their key pinned. Every wait is bounded.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "servers/account_store.h"
#include "tests/app/headless/headless_fixture.h"
#include "tests/support/child_process.h"
#include "tests/support/scoped_data_dir.h"

namespace BrasskeepApp {
namespace {

using namespace std::chrono_literals;
using BrasskeepTest::ChildProcess;

constexpr auto kBattleLimit = 120s;
// The play command's own bound on a failed way in is 20 seconds; a little more for its start.
constexpr auto kFailureLimit = 30s;

// One line's value after its label, or "" when the text has no such line.
std::string After(const std::string& text, const std::string& label) {
    const std::regex line("(^|\n)" + label + "([^\n]*)");
    std::smatch found;
    return std::regex_search(text, found, line) ? found[2].str() : std::string();
}

class ServedPlayTest : public BrasskeepTest::HeadlessSuite {
  protected:
    // brasskeep_serve on ephemeral ports, once it has printed where it listens.
    std::unique_ptr<ChildProcess> Serve(const std::filesystem::path& data, bool maintenance = false) {
        std::vector<std::string> arguments{"--address",   "127.0.0.1", "--login-port", "0",
                                           "--game-port", "0",         "--data",       data.string()};
        if (maintenance) {
            arguments.emplace_back("--maintenance");
        }
        auto server = std::make_unique<ChildProcess>(BK_SERVE_EXE, arguments, scratch_.Path(),
                                                     "serve" + std::to_string(++started_));
        EXPECT_TRUE(server->AwaitOutput("server public key: ", 60s)) << server->Errors();
        loginAddress_ = After(server->Output(), "login server: ");
        key_ = After(server->Output(), "server public key: ");
        return server;
    }
    std::unique_ptr<ChildProcess> Play(const std::string& name, std::vector<std::string> arguments) {
        return std::make_unique<ChildProcess>(BK_PLAY_EXE, arguments, scratch_.Path(), name);
    }
    // A play command that must fail: its error and the time it took.
    struct Failure {
        std::string error;
        std::chrono::steady_clock::duration took;
    };
    Failure Refused(const std::string& name, const std::vector<std::string>& arguments) {
        const auto start = std::chrono::steady_clock::now();
        const std::unique_ptr<ChildProcess> play = Play(name, arguments);
        const std::optional<int> status = play->Wait(kFailureLimit);
        EXPECT_EQ(status, 1) << "the play command did not end with its error in time";
        return {After(play->Errors(), "brasskeep_play: "), std::chrono::steady_clock::now() - start};
    }

    BrasskeepTest::TempDir scratch_;
    int started_ = 0;
    std::string loginAddress_;
    std::string key_;
};

TEST_F(ServedPlayTest, ACheckedBattleAndARatedMatchOfTwoCommandsMoveTheServedAccounts) {
    const std::filesystem::path data = scratch_.Path() / "data";
    std::unique_ptr<ChildProcess> server = Serve(data);
    ASSERT_FALSE(loginAddress_.empty());

    const std::unique_ptr<ChildProcess> checked =
        Play("checked", {"--server", loginAddress_, "--server-key-file", (data / "server_key.pub").string(),
                         "--mission", "1", "--seed", "3", "--check", "--quiet"});
    ASSERT_EQ(checked->Wait(kBattleLimit), 0) << checked->Errors();
    EXPECT_NE(checked->Output().find("\ndifferences: 0\n"), std::string::npos) << checked->Output();

    // Started at once: the second rated start pairs with the first.
    const std::vector<std::string> rated{"--server", loginAddress_, "--server-key", key_,     "--mission",
                                         "1069",     "--pvp",       "--check",      "--quiet"};
    std::unique_ptr<ChildProcess> sides[2] = {Play("side0", rated), Play("side1", rated)};
    std::string logins[2];
    std::string results[2];
    std::int32_t changes[2] = {0, 0};
    for (int k = 0; k < 2; ++k) {
        ASSERT_EQ(sides[k]->Wait(kBattleLimit), 0) << sides[k]->Errors();
        const std::string output = sides[k]->Output();
        EXPECT_NE(output.find("\ndifferences: 0\n"), std::string::npos) << output;
        logins[k] = After(output, "Login: ");
        results[k] = After(output, "Result: ");
        const std::string change = After(output, "Rating change: ");
        ASSERT_FALSE(change.empty()) << output;
        changes[k] = std::stoi(change);
    }
    ASSERT_EQ(server->Stop(10s), 0) << server->Errors();

    const BrasskeepServer::Servers::AccountStore store(data);
    ASSERT_NE(logins[0], logins[1]);
    std::string files;  // what the folder holds, should an account be missing
    for (const auto& entry : std::filesystem::directory_iterator(data)) {
        files += entry.path().filename().string() + "\n";
    }
    // A draw (no side won, round limits) moves no rating, and an account nothing changed stays the
    // packaged one, which the server does not write.
    const bool draw = changes[0] == 0 && changes[1] == 0;
    for (int k = 0; k < 2; ++k) {
        SCOPED_TRACE(logins[k]);
        if (!draw) {
            ASSERT_TRUE(store.Exists(logins[k])) << files << "server: " << server->Errors();
        }
        // A new account starts at 0: the stored rating is the change the command was told.
        EXPECT_EQ(store.Load(logins[k])->pvpRating, changes[k]);
    }
    if (draw) {
        EXPECT_NE(results[0].find("the player's team loses"), std::string::npos) << results[0];
        EXPECT_NE(results[1].find("the player's team loses"), std::string::npos) << results[1];
    } else {
        EXPECT_GT(std::max(changes[0], changes[1]), 0);
        EXPECT_LT(std::min(changes[0], changes[1]), 0);
    }
    // The account file holds no battle under way: a lost battle earns nothing, so the account stays
    // the packaged one, which the server does not write; a won one is written with its reward.
    const std::string result = After(checked->Output(), "Result: ");
    const bool won = result.find("team 0 wins") != std::string::npos;
    EXPECT_EQ(store.Exists(After(checked->Output(), "Login: ")), won) << result << "\n" << files;
}

TEST_F(ServedPlayTest, AKeyThatIsNotTheServersIsAClearErrorAtOnce) {
    const std::unique_ptr<ChildProcess> server = Serve(scratch_.Path() / "data");
    const std::string wrongKey(64, '7');
    const Failure failure = Refused("wrong-key", {"--server", loginAddress_, "--server-key", wrongKey});
    EXPECT_NE(failure.error.find("The servers' key is not the key given"), std::string::npos)
        << failure.error;
    EXPECT_LT(failure.took, 10s);
}

TEST_F(ServedPlayTest, ServersThatDoNotAnswerAreAClearErrorWithinTheBound) {
    // A port nothing listens on: the server's own, once it has stopped.
    std::string address;
    {
        const std::unique_ptr<ChildProcess> server = Serve(scratch_.Path() / "data");
        address = loginAddress_;
    }
    const Failure failure = Refused("no-server", {"--server", address, "--server-key", key_});
    EXPECT_NE(failure.error.find("No answer from the servers (login server " + address + ")"),
              std::string::npos)
        << failure.error;
    EXPECT_LT(failure.took, 25s);
}

TEST_F(ServedPlayTest, ARefusedLogInIsAClearError) {
    const std::unique_ptr<ChildProcess> server = Serve(scratch_.Path() / "data", true);
    const Failure failure = Refused("refused", {"--server", loginAddress_, "--server-key", key_});
    EXPECT_NE(failure.error.find("The log-in was refused: the servers are unavailable"), std::string::npos)
        << failure.error;
    EXPECT_LT(failure.took, 10s);
}

}  // namespace
}  // namespace BrasskeepApp
