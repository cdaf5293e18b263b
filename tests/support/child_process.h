#pragma once
// A program run by a test as a child process: its standard output and error go to files, its
// end is awaited for a bounded time, and it is stopped (SIGTERM, then SIGKILL) with the object or
// when the test process dies first.

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace BrasskeepTest {

class ChildProcess {
  public:
    // Starts `program` (a path, or a name looked up on PATH) with `arguments`; its output lands in
    // `outputs`/<name>.out and .err.
    ChildProcess(const std::string& program, const std::vector<std::string>& arguments,
                 const std::filesystem::path& outputs, const std::string& name);
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // Its exit status once it ended within `limit`; nullopt (and killed) when it did not.
    std::optional<int> Wait(std::chrono::milliseconds limit);
    // SIGTERM, and SIGKILL when it has not ended within `limit`; its exit status.
    std::optional<int> Stop(std::chrono::milliseconds limit);
    // What it has written so far.
    std::string Output() const;
    std::string Errors() const;
    // Until its output holds `text`, for at most `limit`; false when it ended or the time ran out.
    bool AwaitOutput(const std::string& text, std::chrono::milliseconds limit);

  private:
    pid_t pid_ = -1;
    std::optional<int> status_;
    std::filesystem::path out_;
    std::filesystem::path err_;
};

}  // namespace BrasskeepTest
