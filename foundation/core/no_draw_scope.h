#pragma once
// NoDrawScope: while it lives, a draw from GameUtils' generator is a fault. Design note.
//
// Code that must decide nothing by chance (the client's copy replaying the outcome the authority
// calculated) runs inside one. The scope installs a generator of its own that counts every draw
// and throws std::logic_error("A draw from the random generator while draws are forbidden: "
// followed by the request, "Next(0, 5)" or "NextDouble()"), so a draw that someone catches and
// logs still shows in Draws(). When the scope ends it puts back the generator it replaced, so
// scopes nest and compose with any other scoped generator (the tests' ScopedRandom) as long as each
// ends before the one it was opened in. Main thread only, like the generator itself.
//
// AllowDrawScope lifts the innermost NoDrawScope for as long as it lives: the generator that scope
// replaced is installed again, so its draws continue that sequence. The authority running in the
// same process as a guarded client opens one around its own work (the local server executing a
// request inside one of the client's frames), whose draws are its own. Without a NoDrawScope, or
// with another generator installed over it, it changes nothing. It ends before the scope it lifted.

#include <memory>

#include "foundation/core/random_generator.h"

namespace BrasskeepServer {

class NoDrawScope {
  public:
    NoDrawScope();
    ~NoDrawScope();
    NoDrawScope(const NoDrawScope&) = delete;
    NoDrawScope& operator=(const NoDrawScope&) = delete;

    // The draws tried while this scope's generator was the installed one.
    int Draws() const;

  private:
    friend class AllowDrawScope;
    class ForbiddingGenerator;

    ForbiddingGenerator* generator_;  // owned by GameUtils while installed
    std::unique_ptr<RandomGenerator> previous_;
    NoDrawScope* outer_;
};

class AllowDrawScope {
  public:
    AllowDrawScope();
    ~AllowDrawScope();
    AllowDrawScope(const AllowDrawScope&) = delete;
    AllowDrawScope& operator=(const AllowDrawScope&) = delete;

  private:
    NoDrawScope* lifted_ = nullptr;
    std::unique_ptr<RandomGenerator> forbidding_;  // the lifted scope's, held while lifted
};

}  // namespace BrasskeepServer
