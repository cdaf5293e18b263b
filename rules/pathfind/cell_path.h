#pragma once
// CellPath: an immutable chain of cells from a start cell to LastStep. Adding a step makes a new
// record that shares the old one, so paths grown from one beginning share it (shared_ptr: the
// beginning belongs to every path that grew from it). Paths are made with Make, which takes the
// records from a per-thread cache of freed ones (a path search makes one per step it returns).

#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "foundation/core/block_cache.h"

namespace BrasskeepServer {
class CellData;
}  // namespace BrasskeepServer

namespace BrasskeepServer::PathFind {

// Not enable_shared_from_this: its weak count would cost two more atomic operations per record
// made and freed, and a search makes one per step of the path it returns.
class CellPath {
  public:
    explicit CellPath(CellData* start) : CellPath(start, nullptr, 0.0f) {}
    CellPath(CellData* lastStep, std::shared_ptr<const CellPath> previousSteps, float totalCost)
        : lastStep_(lastStep), previousSteps_(std::move(previousSteps)), totalCost_(totalCost) {}
    // Unlinks the chain iteratively, so a long path cannot exhaust the stack.
    ~CellPath();
    CellPath(const CellPath&) = delete;
    CellPath& operator=(const CellPath&) = delete;

    CellData* LastStep() const { return lastStep_; }
    // Null for a path of one cell.
    const std::shared_ptr<const CellPath>& PreviousSteps() const { return previousSteps_; }
    void Setup(CellData* lastStep, std::shared_ptr<const CellPath> previousSteps, float totalCost) {
        lastStep_ = lastStep;
        previousSteps_ = std::move(previousSteps);
        totalCost_ = totalCost;
    }

    static std::shared_ptr<const CellPath> Make(CellData* lastStep,
                                                std::shared_ptr<const CellPath> previousSteps,
                                                float totalCost) {
        return std::allocate_shared<const CellPath>(CachedBlockAllocator<CellPath>{}, lastStep,
                                                    std::move(previousSteps), totalCost);
    }

    // The path, one step longer, sharing the path (which must not be null).
    static std::shared_ptr<const CellPath> AddStep(std::shared_ptr<const CellPath> path, CellData* step,
                                                   float stepCost) {
        const float totalCost = path->totalCost_ + stepCost;
        return Make(step, std::move(path), totalCost);
    }
    float GetTotalCost() const { return totalCost_; }
    // Rounded up: 2.83 gives 3, 2.0 gives 2.
    std::int32_t GetTotalCostInt() const { return static_cast<std::int32_t>(std::ceil(totalCost_)); }
    // The very same cell object is one of the path's cells.
    bool Contains(const CellData* cell) const;
    // The cells from the start cell to LastStep.
    std::vector<CellData*> GetCells() const;
    // The number of cells, the start cell included.
    std::size_t Length() const;

  private:
    CellData* lastStep_;
    mutable std::shared_ptr<const CellPath> previousSteps_;  // mutable only for the destructor
    float totalCost_;
};

}  // namespace BrasskeepServer::PathFind
