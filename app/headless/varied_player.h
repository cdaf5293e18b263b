#pragma once
// VariedPlayer: plays a unit as the computer player does, but now and then does what the computer
// player never does, so that a checked battle shows the client copy replaying it: it jumps with a
// jump card it holds, uses a held card that is not a weapon (a heal, a defence, a status, a spawn,
// action points), equips a held equipment card, and chooses the facing a move ends with. It looks
// only at the client's copy, as a player would, and every choice draws from GameUtils' generator,
// so a battle's seed replays it.

#include <memory>

namespace BrasskeepServer {
class CellData;
class LevelData;
class ServerUnit;
class UseCardRequest;
}  // namespace BrasskeepServer

namespace BrasskeepApp {

class VariedPlayer {
  public:
    // The client's copy of the level; it outlives the player.
    explicit VariedPlayer(const BrasskeepServer::LevelData& level) : level_(level) {}

    // What the unit does next: the computer player's decision (null: the turn is over), or a
    // choice of the player's own in its place.
    std::unique_ptr<BrasskeepServer::UseCardRequest> Vary(
        BrasskeepServer::ServerUnit& unit, std::unique_ptr<BrasskeepServer::UseCardRequest> decision);

  private:
    std::unique_ptr<BrasskeepServer::UseCardRequest> OwnChoice(BrasskeepServer::ServerUnit& unit) const;
    std::unique_ptr<BrasskeepServer::UseCardRequest> Jump(const BrasskeepServer::ServerUnit& unit,
                                                          int slot) const;
    std::unique_ptr<BrasskeepServer::UseCardRequest> Use(BrasskeepServer::ServerUnit& unit, int slot) const;
    std::unique_ptr<BrasskeepServer::UseCardRequest> Equip(const BrasskeepServer::ServerUnit& unit,
                                                           int slot) const;
    // A cell of the map drawn at random; null where the map has none.
    BrasskeepServer::CellData* DrawCell() const;

    const BrasskeepServer::LevelData& level_;
};

}  // namespace BrasskeepApp
