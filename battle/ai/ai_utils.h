#pragma once
// Helpers of the AI that its behaviours do not use today.

namespace BrasskeepServer {
class CellData;
class ServerUnit;
namespace GameData {
class CardData;
}  // namespace GameData
}  // namespace BrasskeepServer

namespace BrasskeepClient {

class AIUtils {
  public:
    AIUtils() = delete;

    // The card's average damage, truncated; 0 for null.
    static int GetCardDamage(const BrasskeepServer::GameData::CardData* card);
    // Grid (Manhattan) distance at most range; false when a unit or its cell is missing.
    static bool IsEnemyInRange(const BrasskeepServer::ServerUnit* unit,
                               const BrasskeepServer::ServerUnit* enemy, int range);
    // The enemy's cell when the enemy does not block it, else its free neighbour nearest to the
    // unit (the first on equal distance); null when a unit or cell is missing or none is free.
    static BrasskeepServer::CellData* GetNearestFreeCell(const BrasskeepServer::ServerUnit* unit,
                                                         const BrasskeepServer::ServerUnit* enemy);
};

}  // namespace BrasskeepClient
