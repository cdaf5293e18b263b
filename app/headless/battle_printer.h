#pragma once
// BattlePrinter: the readable battle of a headless run. Each turn, each move, hit, miss, death and
// spawn in plain words, and a small text map of the grid:
//   '.' a free cell, '#' a blocked one, '+' low cover, '=' high cover, '%' full cover, '~' a
//   trigger zone; a unit is a letter, upper case for team 0 and lower case for the others, named
//   in the legend under the map.

#include <cstdint>
#include <map>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace BrasskeepServer {
class CellData;
class LevelData;
class ServerUnit;
namespace GameData {
class CardData;
}  // namespace GameData
}  // namespace BrasskeepServer

namespace BrasskeepApp {

class BattlePrinter final {
  public:
    BattlePrinter(std::ostream& out, const BrasskeepServer::LevelData& level) : out_(out), level_(level) {}

    void PrintMap();
    // The last map and who won (no winner: the player's team lost).
    void PrintEnd(std::int32_t winnerTeam);

    void OnTurn(const BrasskeepServer::ServerUnit& unit, bool newRound, bool newTeam);
    void OnSpawn(const BrasskeepServer::ServerUnit& unit);
    void OnCardUseStarts(const BrasskeepServer::ServerUnit& user,
                         const BrasskeepServer::GameData::CardData& card, std::int32_t action,
                         const BrasskeepServer::CellData& target, bool isOverwatch);
    void OnCardUsePlayed();
    void OnUnitDied(const BrasskeepServer::ServerUnit& unit);

  private:
    struct Use {
        std::int32_t userId = 0;
        std::int32_t action = 0;
        bool isAttack = false;
        // Unit id to the unit and its health; the level keeps a removed unit, which a path that
        // removes the dead before their killer's use has played still tells as hit.
        std::map<std::int32_t, std::pair<const BrasskeepServer::ServerUnit*, std::int32_t>> healthBefore;
        std::int32_t cellI = 0;
        std::int32_t cellJ = 0;
        std::vector<std::string> deaths;
    };

    std::ostream& out_;
    const BrasskeepServer::LevelData& level_;
    std::vector<Use> uses_;  // nested: a use may set off another
    std::int32_t lastTeam_ = -1;
    bool started_ = false;
};

// "Crawler#5"
std::string UnitName(const BrasskeepServer::ServerUnit& unit);

}  // namespace BrasskeepApp
