#pragma once
// Scripted random draws for tests: the code under test gets exactly the values listed, in order.
//
//     ScopedRandom random{0, 3, 0.25};   // Next -> 0, Next -> 3, NextDouble -> 0.25
//     ... code that draws ...
//     EXPECT_EQ(random.Draws(), 3);
//
// A draw past the end of the script, of the wrong kind, or outside the requested range fails the
// test and answers the range's lower bound (0.0 for doubles). ScopedRandom{} scripts no draw at
// all, so any draw fails. Leaving scripted values unused also fails, when the ScopedRandom ends,
// unless AllowUnusedDraws() was called.

#include <cstddef>
#include <deque>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "foundation/core/random_generator.h"

namespace BrasskeepTest {

// One scripted answer: an int for Next, a double for NextDouble. Implicit, so scripts read as lists.
struct ScriptedDraw {
    ScriptedDraw(int v) : value(v) {}
    ScriptedDraw(double v) : value(v) {}
    std::variant<int, double> value;
};

// What the code under test asked for: Next(min, max) or NextDouble().
struct DrawRequest {
    bool isDouble = false;
    int min = 0;
    int max = 0;
    std::string ToString() const;
};

class ScriptedRandom final : public BrasskeepServer::RandomGenerator {
  public:
    ScriptedRandom() = default;
    ScriptedRandom(std::initializer_list<ScriptedDraw> script) : script_(script) {}

    using RandomGenerator::Next;
    int Next(int minInclusive, int maxExclusive) override;
    double NextDouble() override;

    void Push(std::initializer_list<ScriptedDraw> draws) { script_.insert(script_.end(), draws); }
    // Once the script is used up, every further draw answers this value (still range-checked).
    void ThenAlways(ScriptedDraw draw) { always_ = draw; }

    int Draws() const { return static_cast<int>(requests_.size()); }
    const std::vector<DrawRequest>& Requests() const { return requests_; }
    size_t Remaining() const { return script_.size(); }

  private:
    std::optional<ScriptedDraw> Take(const DrawRequest& request);

    std::deque<ScriptedDraw> script_;
    std::optional<ScriptedDraw> always_;
    std::vector<DrawRequest> requests_;
};

// Installs a ScriptedRandom as GameUtils' generator for its lifetime, then restores the previous.
class ScopedRandom {
  public:
    ScopedRandom() : ScopedRandom(std::initializer_list<ScriptedDraw>{}) {}
    ScopedRandom(std::initializer_list<ScriptedDraw> script);
    ~ScopedRandom();
    ScopedRandom(const ScopedRandom&) = delete;
    ScopedRandom& operator=(const ScopedRandom&) = delete;

    void Push(std::initializer_list<ScriptedDraw> draws) { random_->Push(draws); }
    void ThenAlways(ScriptedDraw draw) {
        random_->ThenAlways(draw);
        allowUnused_ = true;
    }
    void AllowUnusedDraws() { allowUnused_ = true; }

    int Draws() const { return random_->Draws(); }
    const std::vector<DrawRequest>& Requests() const { return random_->Requests(); }
    size_t Remaining() const { return random_->Remaining(); }

  private:
    ScriptedRandom* random_;  // owned by GameUtils while installed
    std::unique_ptr<BrasskeepServer::RandomGenerator> previous_;
    bool allowUnused_ = false;
};

}  // namespace BrasskeepTest
