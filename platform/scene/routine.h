#pragma once
// Routines: per-frame resumable procedures written as C++ coroutines. A routine is started on a
// component (Component::StartRoutine), runs its first step inside that call, and from then on is
// resumed by the engine when what it awaits has come:
//   co_await NextFrame{};                 after the Update pass of the next frame
//   co_await WaitForSeconds{s};           once scaled time has advanced by s (stalls at time scale 0)
//   co_await WaitForSecondsRealtime{s};   once unscaled time has advanced by s
//   co_await WaitUntil{pred};             the first later frame on which pred() holds
//   co_await WaitWhile{pred};             the first later frame on which pred() fails
//   co_await WaitForEndOfFrame{};         at the end of the current frame
//   co_await handle;                      once another routine (a RoutineHandle) has finished
// The engine owns every running routine; it dies with its owner component, when the owner's object
// is deactivated, or on StopRoutine.

#include <coroutine>
#include <cstdint>
#include <exception>
#include <functional>
#include <utility>

namespace Platform {

struct NextFrame {};
struct WaitForSeconds {
    float seconds;
};
struct WaitForSecondsRealtime {
    float seconds;
};
struct WaitUntil {
    std::function<bool()> predicate;
};
struct WaitWhile {
    std::function<bool()> predicate;
};
struct WaitForEndOfFrame {};

// Names a started routine; 0 names none.
struct RoutineHandle {
    std::uint64_t id = 0;
    explicit operator bool() const { return id != 0; }
    friend bool operator==(RoutineHandle, RoutineHandle) = default;
};

struct RoutineWait {
    enum class Kind { NextFrame, Seconds, Realtime, Until, While, EndOfFrame, Routine };
    Kind kind = Kind::NextFrame;
    double until = 0.0;
    std::function<bool()> predicate;
    std::uint64_t routine = 0;
    std::int64_t frameSet = 0;
};

class Routine {
  public:
    struct promise_type {
        RoutineWait wait;
        bool waitPending = false;
        std::exception_ptr error;

        Routine get_return_object() {
            return Routine(std::coroutine_handle<promise_type>::from_promise(*this));
        }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception() { error = std::current_exception(); }

        struct Awaiter {
            promise_type& promise;
            RoutineWait wait;
            bool await_ready() const noexcept { return false; }
            void await_suspend(std::coroutine_handle<>) {
                promise.wait = std::move(wait);
                promise.waitPending = true;
            }
            void await_resume() const noexcept {}
        };
        Awaiter await_transform(NextFrame) { return {*this, {}}; }
        Awaiter await_transform(WaitForSeconds w) {
            return {*this, Make(RoutineWait::Kind::Seconds, w.seconds)};
        }
        Awaiter await_transform(WaitForSecondsRealtime w) {
            return {*this, Make(RoutineWait::Kind::Realtime, w.seconds)};
        }
        Awaiter await_transform(WaitUntil w) {
            RoutineWait r = Make(RoutineWait::Kind::Until, 0);
            r.predicate = std::move(w.predicate);
            return {*this, std::move(r)};
        }
        Awaiter await_transform(WaitWhile w) {
            RoutineWait r = Make(RoutineWait::Kind::While, 0);
            r.predicate = std::move(w.predicate);
            return {*this, std::move(r)};
        }
        Awaiter await_transform(WaitForEndOfFrame) { return {*this, Make(RoutineWait::Kind::EndOfFrame, 0)}; }
        Awaiter await_transform(RoutineHandle h) {
            RoutineWait r = Make(RoutineWait::Kind::Routine, 0);
            r.routine = h.id;
            return {*this, std::move(r)};
        }

      private:
        // The runner turns the relative seconds into an absolute time when the wait starts.
        static RoutineWait Make(RoutineWait::Kind kind, double seconds) {
            RoutineWait w;
            w.kind = kind;
            w.until = seconds;
            return w;
        }
    };

    Routine() = default;
    Routine(Routine&& other) noexcept : handle_(std::exchange(other.handle_, {})) {}
    Routine& operator=(Routine&& other) noexcept {
        if (this != &other) {
            Reset();
            handle_ = std::exchange(other.handle_, {});
        }
        return *this;
    }
    Routine(const Routine&) = delete;
    Routine& operator=(const Routine&) = delete;
    ~Routine() { Reset(); }

    explicit operator bool() const { return static_cast<bool>(handle_); }
    std::coroutine_handle<promise_type> Release() { return std::exchange(handle_, {}); }

  private:
    explicit Routine(std::coroutine_handle<promise_type> h) : handle_(h) {}
    void Reset() {
        if (handle_) {
            handle_.destroy();
            handle_ = {};
        }
    }
    std::coroutine_handle<promise_type> handle_;
};

}  // namespace Platform
