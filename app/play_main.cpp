// brasskeep_play: plays missions headless, the computer player on every team.
//   brasskeep_play [--mission ID] [--seed N] [--quiet] [--battles N] [--rounds N] [--check] [--varied]
//                  [--online [--pvp]] [--fast]
//                  [--server HOST:PORT (--server-key HEX | --server-key-file F)]
// Offline a battle runs the phone's whole path: the level scene, its battle driver and the request
// facade to the local server, frames stepped by code at the top game speed; the result and the
// summary add the frames per battle. --fast plays that same client with the time taken out (fewer
// frames, the same battle and transcript).
// One battle prints the readable battle; several print a progress line each and a summary. With
// --check the client copy is compared with the authority throughout; the run tells which server
// event kinds and card action types its battles played and which our content could produce but
// none played ("gaps: ...") and the draws its client side tried ("client draws: N"), then ends with
// "differences: N" and fails unless N is 0. --varied
// plays the player's units with the varied player, which also jumps, faces and plays the other cards.
// --online starts the login server and the game server on 127.0.0.1, logs in through the
// connection flow and plays the phone's path against the game server over the network; a seed
// prints the same battle as the phone's offline path, in more frames. --online --pvp plays rated
// matches between two clients (the second's requests decided on the first's copy) and prints the
// ratings after each.
// --server plays every online form against servers started apart (brasskeep_serve), the login
// server at HOST:PORT, their public key pinned (its hex, or the file brasskeep_serve keeps it in,
// server_key.pub in its data folder); it implies --online. There --pvp is one side of a rated
// match: another play command against the same servers is the other, and the change of rating
// is printed. A key that does not match, servers that do not answer and a refused log-in each end
// the command with its error within 20 seconds.

#include <cctype>
#include <chrono>
#include <cstdint>
#include <exception>
#include <fstream>
#include <iomanip>
#include <iostream>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <string_view>

#include "app/headless/battle_coverage.h"
#include "app/headless/headless_battle.h"
#include "app/headless/online_link.h"
#include "app/headless/replica_check.h"
#include "platform/core/log_sink.h"
#include "platform/net/secure_channel.h"

namespace {

struct Arguments {
    std::int32_t missionId = 1;
    std::optional<std::uint64_t> seed;
    bool quiet = false;
    std::int32_t battles = 1;
    std::int32_t rounds = 60;
    bool check = false;
    bool varied = false;
    bool online = false;
    bool pvp = false;
    bool fast = false;
    std::optional<BrasskeepApp::ServedServers> served;
};

// Warnings and errors of the rules go to standard error, so that the battle stays readable.
class StderrSink final : public Platform::LogSink {
  public:
    void Write(Platform::LogLevel level, std::string_view line) override {
        if (level != Platform::LogLevel::Info) {
            std::cerr << line << '\n';
        }
    }
};

long long Number(std::string_view option, const char* text, long long min, long long max) {
    std::size_t used = 0;
    long long value = 0;
    try {
        value = std::stoll(text, &used, 10);
    } catch (const std::exception&) {
        used = 0;
    }
    if (used == 0 || text[used] != '\0' || value < min || value > max) {
        throw std::invalid_argument(std::string(option) + " needs a number from " + std::to_string(min) +
                                    " to " + std::to_string(max) + ", not \"" + text + "\"");
    }
    return value;
}

// The hex of a public key, from the option or the file's first word.
Platform::Net::PublicKey KeyOf(std::string_view option, const std::string& text) {
    std::string hex;
    for (const char c : text) {
        if (std::isspace(static_cast<unsigned char>(c)) != 0) {
            if (!hex.empty()) {
                break;
            }
            continue;
        }
        hex += c;
    }
    try {
        return Platform::Net::ParsePublicKey(hex);
    } catch (const std::exception& e) {
        throw std::invalid_argument(std::string(option) +
                                    " needs the servers' public key (64 hex digits): " + e.what());
    }
}

std::string FileText(const char* path) {
    std::ifstream file(path);
    if (!file) {
        throw std::invalid_argument(std::string("--server-key-file: cannot read ") + path);
    }
    std::string text(4096, '\0');
    file.read(text.data(), static_cast<std::streamsize>(text.size()));
    text.resize(static_cast<std::size_t>(file.gcount()));
    return text;
}

Arguments Parse(int argc, char** argv) {
    Arguments arguments;
    std::optional<std::string> server;
    std::optional<Platform::Net::PublicKey> key;
    for (int k = 1; k < argc; ++k) {
        const std::string_view option = argv[k];
        const auto value = [&]() -> const char* {
            if (k + 1 >= argc) {
                throw std::invalid_argument(std::string(option) + " needs a value");
            }
            return argv[++k];
        };
        if (option == "--mission") {
            arguments.missionId = static_cast<std::int32_t>(Number(option, value(), 0, INT32_MAX));
        } else if (option == "--seed") {
            arguments.seed = static_cast<std::uint64_t>(Number(option, value(), 0, INT64_MAX));
        } else if (option == "--quiet") {
            arguments.quiet = true;
        } else if (option == "--battles") {
            arguments.battles = static_cast<std::int32_t>(Number(option, value(), 1, 1'000'000));
        } else if (option == "--check") {
            arguments.check = true;
        } else if (option == "--varied") {
            arguments.varied = true;
        } else if (option == "--online") {
            arguments.online = true;
        } else if (option == "--pvp") {
            arguments.pvp = true;
        } else if (option == "--fast") {
            arguments.fast = true;
        } else if (option == "--rounds") {
            arguments.rounds = static_cast<std::int32_t>(Number(option, value(), 1, 100'000));
        } else if (option == "--server") {
            server = value();
            const std::size_t colon = server->rfind(':');
            if (colon == std::string::npos || colon == 0 || colon + 1 == server->size()) {
                throw std::invalid_argument("--server needs HOST:PORT, not \"" + *server + "\"");
            }
            Number(option, server->c_str() + colon + 1, 1, 65535);
        } else if (option == "--server-key" || option == "--server-key-file") {
            if (key) {
                throw std::invalid_argument("Give the servers' key once: --server-key or --server-key-file");
            }
            const char* text = value();
            key = KeyOf(option, option == "--server-key" ? std::string(text) : FileText(text));
        } else {
            throw std::invalid_argument("Unknown option " + std::string(option) +
                                        "; options: --mission ID, --seed N, --quiet, --battles N, --rounds "
                                        "N, --check, --varied, --online, --pvp, --fast, --server HOST:PORT, "
                                        "--server-key HEX, --server-key-file F");
        }
    }
    if (server.has_value() != key.has_value()) {
        throw std::invalid_argument(server
                                        ? "--server needs the servers' key: --server-key or --server-key-file"
                                        : "The servers' key goes with --server HOST:PORT");
    }
    if (server) {
        arguments.online = true;
        arguments.served = BrasskeepApp::ServedServers{.loginAddress = *server, .key = *key};
    }
    if (arguments.pvp && !arguments.online) {
        throw std::invalid_argument("--pvp plays online only: add --online");
    }
    if (arguments.fast && arguments.online) {
        throw std::invalid_argument("--fast plays offline only: leave out --online");
    }
    return arguments;
}

// "12.5%" of the battles played.
std::string Share(int count, std::int32_t battles) {
    std::ostringstream text;
    text << std::fixed << std::setprecision(1) << 100.0 * count / battles << '%';
    return text.str();
}

std::string Result(const BrasskeepApp::BattleOutcome& outcome) {
    if (outcome.roundLimitReached) {
        return "no end within the round limit";
    }
    if (!outcome.ended) {
        return outcome.stoppedByError ? "stopped by an error" : "stopped";
    }
    return outcome.winnerTeam >= 0 ? "team " + std::to_string(outcome.winnerTeam) + " wins in round " +
                                         std::to_string(outcome.rounds)
                                   : "the player's team loses in round " + std::to_string(outcome.rounds);
}

// A rated match's change of this side's rating, as the mission-completed event told it.
std::int32_t RatingChange(const BrasskeepApp::BattleOutcome& outcome) {
    return outcome.reward ? outcome.reward->ratingChange : 0;
}

}  // namespace

int main(int argc, char** argv) {
    try {
        const Arguments arguments = Parse(argc, argv);
        Platform::LogOutput::SetSink(std::make_unique<StderrSink>());
        BrasskeepApp::KeepFreedMemoryForTheNextBattle();
        const std::uint64_t seed = arguments.seed.value_or(std::random_device{}() % 1'000'000'000ULL);
        const BrasskeepApp::HeadlessSetup setup;
        BrasskeepApp::RequireMission(arguments.missionId);
        BrasskeepApp::BattleOptions options;
        options.missionId = arguments.missionId;
        options.roundLimit = arguments.rounds;
        options.variedPlayer = arguments.varied;
        std::unique_ptr<BrasskeepApp::OnlineLink> online;
        if (arguments.online) {
            online = arguments.served ? std::make_unique<BrasskeepApp::OnlineLink>(*arguments.served)
                                      : std::make_unique<BrasskeepApp::OnlineLink>();
            options.online = online.get();
            std::cout << "Login: " << online->Login() << '\n';
            options.ratedMatch = arguments.pvp;
        }
        options.fast = arguments.fast;
        int differences = 0;
        long long clientDraws = 0;
        BrasskeepApp::BattleCoverage coverage;
        // One battle, checked when asked; a difference is told and counted, and ends that battle; a
        // failure ends that battle alone.
        const auto play =
            [&](BrasskeepApp::BattleOptions battle) -> std::optional<BrasskeepApp::BattleOutcome> {
            BrasskeepApp::ReplicaCheck check;
            if (arguments.check) {
                check.Arm(battle);
                coverage.Arm(battle);
            }
            // Counted however the battle ends: a draw is also the difference that ends it.
            struct CountDraws {
                const BrasskeepApp::ReplicaCheck& check;
                long long& total;
                ~CountDraws() { total += check.ClientDraws(); }
            } countDraws{check, clientDraws};
            try {
                return BrasskeepApp::PlayBattleOfRun(setup, battle);
            } catch (const BrasskeepApp::ReplicaDifference& e) {
                ++differences;
                std::cout << "difference: " << e.what() << '\n';
                return std::nullopt;
            }
        };
        const auto checkLine = [&] {
            if (arguments.check) {
                coverage.Print(std::cout);
                std::cout << "client draws: " << clientDraws << '\n';
                std::cout << "differences: " << differences << '\n';
            }
            return differences == 0 ? 0 : 1;
        };
        if (arguments.battles == 1) {
            options.seed = seed;
            options.transcript = arguments.quiet ? nullptr : &std::cout;
            if (const auto outcome = play(options)) {
                std::cout << "Result: mission " << arguments.missionId << ", seed " << seed << ": "
                          << Result(*outcome) << ", " << outcome->frames << " frames\n";
                if (arguments.pvp && arguments.served) {
                    std::cout << "Rating change: " << RatingChange(*outcome) << '\n';
                }
            }
            return checkLine();
        }
        std::map<std::int32_t, int> wins;
        int unfinished = 0;
        int stopped = 0;
        long long rounds = 0;
        long long frames = 0;
        const auto start = std::chrono::steady_clock::now();
        for (std::int32_t battle = 0; battle < arguments.battles; ++battle) {
            options.seed = seed + static_cast<std::uint64_t>(battle);
            const std::optional<BrasskeepApp::BattleOutcome> played = play(options);
            if (!played) {
                continue;
            }
            const BrasskeepApp::BattleOutcome& outcome = *played;
            if (outcome.ended) {
                ++wins[outcome.winnerTeam];
            } else if (outcome.roundLimitReached) {
                ++unfinished;
            } else {
                ++stopped;
            }
            rounds += outcome.rounds;
            frames += outcome.frames;
            if (!arguments.quiet) {
                std::cout << "battle " << battle + 1 << "/" << arguments.battles << ", seed " << options.seed
                          << ": " << Result(outcome)
                          << (arguments.pvp && arguments.served
                                  ? ", rating change " + std::to_string(RatingChange(outcome))
                                  : std::string())
                          << '\n';
            }
        }
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        std::cout << "Summary: mission " << arguments.missionId << ", " << arguments.battles
                  << " battles, seeds " << seed << " to "
                  << seed + static_cast<std::uint64_t>(arguments.battles - 1) << '\n';
        // Without a winner the player's team lost (its hero fell).
        for (const auto& [team, count] : wins) {
            std::cout << "  "
                      << (team >= 0 ? "wins of team " + std::to_string(team)
                                    : std::string("losses of the player's team"))
                      << ": " << count << '\n';
        }
        if (unfinished > 0) {
            std::cout << "  unfinished (round limit): " << unfinished << '\n';
        }
        if (stopped > 0) {
            std::cout << "  stopped by an error: " << stopped << '\n';
        }
        for (const auto& [team, count] : wins) {
            std::cout << "  share "
                      << (team >= 0 ? "won by team " + std::to_string(team)
                                    : std::string("lost by the player's team"))
                      << ": " << Share(count, arguments.battles) << '\n';
        }
        std::cout << "  share at the round limit: " << Share(unfinished, arguments.battles) << '\n';
        std::cout << "  mean rounds: " << static_cast<double>(rounds) / arguments.battles << '\n';
        std::cout << "  mean frames: " << static_cast<double>(frames) / arguments.battles << '\n';
        std::cout << "  battles per second: " << (seconds > 0 ? arguments.battles / seconds : 0.0) << '\n';
        return checkLine();
    } catch (const std::exception& e) {
        std::cerr << "brasskeep_play: " << e.what() << '\n';
        return 1;
    }
}
