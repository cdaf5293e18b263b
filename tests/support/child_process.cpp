/*
 * Forks and executes a program with its output sent to files, then polls for its end or for a text
 * in its output. Wait, Stop and AwaitOutput share status_, which is filled once the child has been
 * reaped, so that no later call waits for or signals that pid again.
 */
#include "tests/support/child_process.h"

#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <thread>

namespace BrasskeepTest {

namespace {

using Clock = std::chrono::steady_clock;

std::string Text(const std::filesystem::path& path) {
    std::ifstream file(path);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

}  // namespace

ChildProcess::ChildProcess(const std::string& program, const std::vector<std::string>& arguments,
                           const std::filesystem::path& outputs, const std::string& name)
    : out_(outputs / (name + ".out")), err_(outputs / (name + ".err")) {
    std::vector<std::string> words{program};
    words.insert(words.end(), arguments.begin(), arguments.end());
    // The pointers refer into words, which must stay unchanged until execvp; everything that
    // allocates is done before the fork.
    std::vector<char*> argv;
    for (std::string& word : words) {
        argv.push_back(word.data());
    }
    argv.push_back(nullptr);
    const std::string out = out_.string();
    const std::string err = err_.string();
    pid_ = fork();
    if (pid_ < 0) {
        throw std::runtime_error("fork failed for " + program);
    }
    if (pid_ == 0) {
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        const int o = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int e = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (o < 0 || e < 0 || dup2(o, STDOUT_FILENO) < 0 || dup2(e, STDERR_FILENO) < 0) {
            // _exit skips the exit handlers and stream buffers inherited from the test process.
            // 126 means that redirection failed, 127 that the program could not be started.
            _exit(126);
        }
        execvp(argv[0], argv.data());
        _exit(127);
    }
}

ChildProcess::~ChildProcess() {
    Stop(std::chrono::seconds(5));
}

std::optional<int> ChildProcess::Wait(std::chrono::milliseconds limit) {
    const auto deadline = Clock::now() + limit;
    while (!status_) {
        int status = 0;
        if (waitpid(pid_, &status, WNOHANG) == pid_) {
            // A death by signal is reported as 128 plus its number, so SIGTERM (15) gives 143.
            status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            return status_;
        }
        if (Clock::now() >= deadline) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
            // Marks a child killed at the limit; real statuses are never negative, so later calls
            // return nullopt at once.
            status_ = -1;
            return std::nullopt;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return *status_ >= 0 ? status_ : std::nullopt;
}

std::optional<int> ChildProcess::Stop(std::chrono::milliseconds limit) {
    if (!status_) {
        kill(pid_, SIGTERM);
    }
    return Wait(limit);
}

std::string ChildProcess::Output() const {
    return Text(out_);
}

std::string ChildProcess::Errors() const {
    return Text(err_);
}

bool ChildProcess::AwaitOutput(const std::string& text, std::chrono::milliseconds limit) {
    const auto deadline = Clock::now() + limit;
    while (Clock::now() < deadline) {
        if (Output().find(text) != std::string::npos) {
            return true;
        }
        int status = 0;
        if (!status_ && waitpid(pid_, &status, WNOHANG) == pid_) {
            status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        }
        if (status_) {
            // Reads once more, since the text may have been written between the last look and the
            // end.
            return Output().find(text) != std::string::npos;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

}  // namespace BrasskeepTest
