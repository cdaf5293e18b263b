#pragma once
// CellPath: an immutable chain of cells from a start cell to LastStep. Adding a step makes a new
// record that shares the old one, so paths grown from one beginning share it (shared_ptr: the
// beginning belongs to every path that grew from it). A search returns its whole path as one block
// of records (Chain), so a path costs one allocation however long it is; steps added to it later
// share that block.

#include <cmath>
#include <cstdint>
#include <memory>
#include <new>
#include <vector>

#include "foundation/core/block_cache.h"

namespace BrasskeepServer {
class CellData;
}  // namespace BrasskeepServer

namespace BrasskeepServer::PathFind {

// Not enable_shared_from_this: its weak count would cost two more atomic operations per record
// made and freed.
class CellPath {
  public:
    explicit CellPath(CellData* start) : CellPath(start, nullptr, 0.0f) {}
    CellPath(CellData* lastStep, std::shared_ptr<const CellPath> previousSteps, float totalCost)
        : lastStep_(lastStep),
          previous_(previousSteps.get()),
          earlier_(std::move(previousSteps)),
          totalCost_(totalCost) {}
    // In line: a block's records own nothing, and freeing a block runs this once per record.
    ~CellPath() {
        if (earlier_ != nullptr) {
            Unlink();
        }
    }
    CellPath(const CellPath&) = delete;
    CellPath& operator=(const CellPath&) = delete;

    CellData* LastStep() const { return lastStep_; }
    // Null for a path of one cell. Lives as long as this record does.
    const CellPath* PreviousSteps() const { return previous_; }
    void Setup(CellData* lastStep, std::shared_ptr<const CellPath> previousSteps, float totalCost) {
        lastStep_ = lastStep;
        previous_ = previousSteps.get();
        earlier_ = std::move(previousSteps);
        totalCost_ = totalCost;
    }

    static std::shared_ptr<const CellPath> Make(CellData* lastStep,
                                                std::shared_ptr<const CellPath> previousSteps,
                                                float totalCost) {
        return std::allocate_shared<const CellPath>(CachedBlockAllocator<CellPath>{}, lastStep,
                                                    std::move(previousSteps), totalCost);
    }
    // A path of `length` (at least 1) records in one block: each call of step(cell, cost) names the
    // next cell counted back from the last step, and its cost so far. The block is raw storage, so it
    // is neither cleared when made nor walked when freed: its records own nothing (a record's only
    // owning member, the earlier path, stays empty), so they may end without their destructor.
    template <typename Step>
    static std::shared_ptr<const CellPath> Chain(std::size_t length, const Step& step) {
        // Words, not a struct of bytes: a block of scalars is made without a loop over it.
        using Word = std::uint64_t;
        static_assert(sizeof(CellPath) % sizeof(Word) == 0 && alignof(CellPath) <= alignof(Word));
        constexpr std::size_t kWords = sizeof(CellPath) / sizeof(Word);
        std::shared_ptr<Word[]> block = std::make_shared_for_overwrite<Word[]>(length * kWords);
        const auto make = [&](std::size_t k) {
            CellData* cell = nullptr;
            float cost = 0.0f;
            step(cell, cost);
            return ::new (static_cast<void*>(&block[k * kWords])) CellPath(cell, cost, InBlock{});
        };
        CellPath* const last = make(0);
        CellPath* newer = last;
        for (std::size_t k = 1; k < length; ++k) {
            CellPath* const record = make(k);
            newer->previous_ = record;
            newer = record;
        }
        return {std::move(block), last};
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
    struct InBlock {};
    CellPath(CellData* lastStep, float totalCost, InBlock) : lastStep_(lastStep), totalCost_(totalCost) {}

    // Unlinks the chain iteratively, so a long path cannot exhaust the stack.
    void Unlink();

    CellData* lastStep_ = nullptr;
    const CellPath* previous_ = nullptr;
    // Owns previous_, unless both lie in one block of Chain's, which its last step owns.
    mutable std::shared_ptr<const CellPath> earlier_;  // mutable only for the destructor
    float totalCost_ = 0.0f;
};

}  // namespace BrasskeepServer::PathFind
