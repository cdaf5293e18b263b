/*
 * Answers random draws from a queue and turns each mismatch into a test failure. Next and
 * NextDouble both describe their request to Take, which logs it and picks the answer, then check
 * that answer's kind and range themselves. Failures are non-fatal, so the code under test carries
 * on with a usable value. ScopedRandom puts such a generator into GameUtils and checks for
 * leftovers when it takes it out.
 */
#include "tests/support/scripted_random.h"

#include <gtest/gtest.h>

#include "foundation/core/game_utils.h"

namespace BrasskeepTest {

std::string DrawRequest::ToString() const {
    if (isDouble) {
        return "NextDouble()";
    }
    return "Next(" + std::to_string(min) + ", " + std::to_string(max) + ")";
}

namespace {
std::string Describe(const ScriptedDraw& draw) {
    if (const int* i = std::get_if<int>(&draw.value)) {
        return "int " + std::to_string(*i);
    }
    return "double " + std::to_string(std::get<double>(draw.value));
}
}  // namespace

std::optional<ScriptedDraw> ScriptedRandom::Take(const DrawRequest& request) {
    // Logged before any answer is looked for, so unanswered draws count too and requests_.size()
    // is the number of the current draw, from 1, in the failure messages.
    requests_.push_back(request);
    if (!script_.empty()) {
        const ScriptedDraw draw = script_.front();
        script_.pop_front();
        return draw;
    }
    // Reached only with an empty queue; the value is not used up, so it can answer again and
    // again.
    if (always_) {
        return always_;
    }
    ADD_FAILURE() << "Random draw #" << requests_.size() << " " << request.ToString()
                  << " was not scripted (script exhausted)";
    return std::nullopt;
}

int ScriptedRandom::Next(int minInclusive, int maxExclusive) {
    const DrawRequest request{false, minInclusive, maxExclusive};
    const std::optional<ScriptedDraw> draw = Take(request);
    if (!draw) {
        return minInclusive;
    }
    // Kinds are not converted: a scripted 0.5 fails here, and a scripted 1 fails in NextDouble,
    // which needs 1.0.
    const int* value = std::get_if<int>(&draw->value);
    if (value == nullptr) {
        ADD_FAILURE() << "Random draw #" << requests_.size() << " " << request.ToString() << " got scripted "
                      << Describe(*draw);
        return minInclusive;
    }
    // The upper end is excluded: for Next(10, 20) a scripted 19 passes and 20 fails.
    if (*value < minInclusive || *value >= maxExclusive) {
        ADD_FAILURE() << "Random draw #" << requests_.size() << " " << request.ToString() << ": scripted "
                      << *value << " is outside the range";
        return minInclusive;
    }
    return *value;
}

double ScriptedRandom::NextDouble() {
    const DrawRequest request{true, 0, 0};
    const std::optional<ScriptedDraw> draw = Take(request);
    if (!draw) {
        return 0.0;
    }
    const double* value = std::get_if<double>(&draw->value);
    if (value == nullptr) {
        ADD_FAILURE() << "Random draw #" << requests_.size() << " " << request.ToString() << " got scripted "
                      << Describe(*draw);
        return 0.0;
    }
    // Written as a negation so that NaN, which fails both comparisons, is rejected as well.
    if (!(*value >= 0.0 && *value < 1.0)) {
        ADD_FAILURE() << "Random draw #" << requests_.size() << " " << request.ToString() << ": scripted "
                      << *value << " is outside [0, 1)";
        return 0.0;
    }
    return *value;
}

ScopedRandom::ScopedRandom(std::initializer_list<ScriptedDraw> script) {
    auto random = std::make_unique<ScriptedRandom>(script);
    random_ = random.get();
    previous_ = BrasskeepServer::GameUtils::SetRandomGenerator(std::move(random));
}

ScopedRandom::~ScopedRandom() {
    // Putting the previous generator back returns the installed one, and holding it here keeps it
    // alive for the checks below.
    const std::unique_ptr<BrasskeepServer::RandomGenerator> mine =
        BrasskeepServer::GameUtils::SetRandomGenerator(std::move(previous_));
    if (mine.get() != random_) {
        ADD_FAILURE() << "ScopedRandom: the generator was replaced while it was installed";
    }
    // The pointers are compared before random_ is read, because a replaced generator may already
    // be destroyed.
    if (!allowUnused_ && random_ != nullptr && mine.get() == random_ && random_->Remaining() > 0) {
        ADD_FAILURE() << "ScopedRandom: " << random_->Remaining() << " scripted draw(s) unused after "
                      << random_->Draws() << " draw(s)";
    }
}

}  // namespace BrasskeepTest
