/*
 * Runs the server program as a child process and learns its addresses and public key from what it
 * prints. The constructor forks, points the child's output at a pipe and blocks until
 * ReadAddresses has the three lines or gives up. Stop ends and reaps the child, and the two
 * measuring methods read its entries under /proc while it runs.
 */
#include "servers/serve_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace BrasskeepServer::Servers {

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

}  // namespace

ServeProcess::ServeProcess(const std::filesystem::path& executable, const std::filesystem::path& folder,
                           std::uint16_t loginPort, std::uint16_t gamePort) {
    std::filesystem::create_directories(folder);
    int out[2];
    // Both ends close on exec, but the copy dup2 makes for standard output does not inherit the
    // flag and stays open.
    if (pipe2(out, O_CLOEXEC) != 0) {
        throw std::runtime_error("brasskeep_serve: no pipe");
    }
    // The strings are made before the fork, so the child allocates no memory before execl.
    const std::string program = executable.string();
    const std::string data = folder.string();
    const std::string log = (folder / "serve.log").string();
    const std::string login = std::to_string(loginPort);
    const std::string game = std::to_string(gamePort);
    pid_ = fork();
    if (pid_ < 0) {
        throw std::runtime_error("brasskeep_serve: fork failed");
    }
    if (pid_ == 0) {
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        dup2(out[1], STDOUT_FILENO);
        const int err = open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
        if (err >= 0) {
            dup2(err, STDERR_FILENO);
        }
        execl(program.c_str(), program.c_str(), "--address", "127.0.0.1", "--login-port", login.c_str(),
              "--game-port", game.c_str(), "--data", data.c_str(), static_cast<char*>(nullptr));
        // Reached only when execl fails. _exit skips the parent's exit handlers and buffered
        // output, which the child has copies of.
        _exit(127);
    }
    // With the parent's write end closed, a child that dies early shows as end of file instead of
    // a wait for the full deadline.
    close(out[1]);
    try {
        ReadAddresses(out[0]);
    } catch (...) {
        close(out[0]);
        // The destructor does not run for a constructor that throws, so the child is stopped here.
        Stop();
        throw;
    }
    close(out[0]);
}

ServeProcess::~ServeProcess() {
    Stop();
}

bool ServeProcess::Stop() {
    // Also keeps kill from being given -1, which would signal every process the caller may signal.
    if (pid_ < 0) {
        return false;
    }
    kill(pid_, SIGTERM);
    const auto deadline = Clock::now() + 10s;
    int status = 0;
    while (Clock::now() < deadline) {
        if (waitpid(pid_, &status, WNOHANG) == pid_) {
            // Once reaped, the number may be reused by another process, so it is forgotten.
            pid_ = -1;
            return WIFEXITED(status) && WEXITSTATUS(status) == 0;
        }
        std::this_thread::sleep_for(10ms);
    }
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
    return false;
}

std::int64_t ServeProcess::Memory(std::string_view field) const {
    std::ifstream status("/proc/" + std::to_string(pid_) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        // The colon makes the name match whole: "VmRSS" finds "VmRSS: 1234 kB" and gives 1234,
        // while "Vm" finds nothing.
        if (line.starts_with(field) && line.size() > field.size() && line[field.size()] == ':') {
            return std::strtoll(line.c_str() + field.size() + 1, nullptr, 10);
        }
    }
    return 0;
}

double ServeProcess::CpuSeconds() const {
    std::ifstream stat("/proc/" + std::to_string(pid_) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    // The program name stands in parentheses and may itself contain spaces or parentheses, so
    // fields are counted from the last one.
    const std::size_t close = text.rfind(')');
    if (close == std::string::npos) {
        return 0;
    }
    std::istringstream fields(text.substr(close + 2));
    std::string field;
    double ticks = 0;
    // After the name: state is field 3; utime and stime are fields 14 and 15.
    for (int i = 3; i <= 15 && fields >> field; ++i) {
        if (i >= 14) {
            ticks += std::strtod(field.c_str(), nullptr);
        }
    }
    // At 100 ticks a second, 250 user and 50 system ticks give 3 seconds.
    return ticks / static_cast<double>(sysconf(_SC_CLK_TCK));
}

void ServeProcess::ReadAddresses(int fd) {
    std::string text;
    const auto deadline = Clock::now() + 60s;
    while (Clock::now() < deadline && std::count(text.begin(), text.end(), '\n') < 3) {
        pollfd ready{.fd = fd, .events = POLLIN, .revents = 0};
        // The short timeout lets the loop look at the deadline again even when the child prints
        // nothing.
        if (poll(&ready, 1, 100) <= 0) {
            continue;
        }
        std::array<char, 512> buffer{};
        const ssize_t n = read(fd, buffer.data(), buffer.size());
        if (n <= 0) {
            break;
        }
        text.append(buffer.data(), static_cast<std::size_t>(n));
    }
    const auto value = [&text](std::string_view label) {
        const std::size_t at = text.find(label);
        if (at == std::string::npos) {
            throw std::runtime_error("brasskeep_serve printed no " + std::string(label) + " (" + text + ")");
        }
        const std::size_t begin = at + label.size();
        // Takes the text from the label to the end of its line, or all that is left if no newline
        // came.
        return text.substr(begin, text.find('\n', begin) - begin);
    };
    loginAddress = value("login server: ");
    gameAddress = value("game server: ");
    key = Platform::Net::ParsePublicKey(value("server public key: "));
}

std::uint16_t PortOf(const std::string& address) {
    // The last colon is used, so "host:4000" gives 4000 and colons within the host do no harm.
    const std::size_t colon = address.rfind(':');
    return colon == std::string::npos
               ? 0
               : static_cast<std::uint16_t>(std::strtoul(address.c_str() + colon + 1, nullptr, 10));
}

}  // namespace BrasskeepServer::Servers
