/*
 * Forbids draws from the shared generator for the length of a scope, and lets an inner scope lift
 * the ban. Both classes work by swapping the installed generator and holding on to the one they
 * took out, while gInnermost and outer_ chain the live NoDrawScopes. Each destructor undoes its
 * constructor's swap, so the scopes must end in reverse order.
 */
#include "foundation/core/no_draw_scope.h"

#include <stdexcept>
#include <string>

#include "foundation/core/game_utils.h"
#include "foundation/core/log.h"

namespace BrasskeepServer {

class NoDrawScope::ForbiddingGenerator final : public RandomGenerator {
  public:
    using RandomGenerator::Next;

    int Next(int minInclusive, int maxExclusive) override {
        Refuse("Next(" + std::to_string(minInclusive) + ", " + std::to_string(maxExclusive) + ")");
    }
    double NextDouble() override { Refuse("NextDouble()"); }

    int draws = 0;

  private:
    [[noreturn]] void Refuse(const std::string& request) {
        ++draws;
        throw std::logic_error("A draw from the random generator while draws are forbidden: " + request);
    }
};

namespace {

NoDrawScope* gInnermost = nullptr;

}  // namespace

NoDrawScope::NoDrawScope() : outer_(gInnermost) {
    auto generator = std::make_unique<ForbiddingGenerator>();
    // Kept before the move empties the pointer; the destructor and AllowDrawScope use it to
    // recognise this scope's generator.
    generator_ = generator.get();
    previous_ = GameUtils::SetRandomGenerator(std::move(generator));
    gInnermost = this;
}

NoDrawScope::~NoDrawScope() {
    gInnermost = outer_;
    const std::unique_ptr<RandomGenerator> mine = GameUtils::SetRandomGenerator(std::move(previous_));
    // The earlier generator is already back by now; a mismatch is only logged, as a destructor
    // should not throw.
    if (mine.get() != generator_) {
        Log::Error("NoDrawScope: the generator was replaced while draws were forbidden");
    }
}

int NoDrawScope::Draws() const {
    return generator_->draws;
}

AllowDrawScope::AllowDrawScope() {
    if (gInnermost == nullptr) {
        return;
    }
    // Swapped out first: when another generator is installed over the scope's, it goes back.
    std::unique_ptr<RandomGenerator> installed = GameUtils::SetRandomGenerator(nullptr);
    if (installed.get() != gInnermost->generator_) {
        GameUtils::SetRandomGenerator(std::move(installed));
        return;
    }
    lifted_ = gInnermost;
    forbidding_ = std::move(installed);
    // This leaves previous_ empty until the destructor refills it.
    GameUtils::SetRandomGenerator(std::move(lifted_->previous_));
}

AllowDrawScope::~AllowDrawScope() {
    if (lifted_ != nullptr) {
        // Hands the ban back and returns the lifted generator, advanced by its draws, to the scope
        // that must restore it.
        lifted_->previous_ = GameUtils::SetRandomGenerator(std::move(forbidding_));
    }
}

}  // namespace BrasskeepServer
