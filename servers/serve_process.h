#pragma once
// brasskeep_serve as a child process, for what drives the servers from outside (the load
// benchmark, the restart test): started on 127.0.0.1 with the ports given (0: the system
// chooses) and a data folder, read for the three lines it prints once it listens; stopped with
// SIGTERM (SIGKILL after a bounded wait), and told to stop if this process dies first. Its
// standard error goes to serve.log in the data folder.

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "platform/net/secure_channel.h"

namespace BrasskeepServer::Servers {

class ServeProcess {
  public:
    // Throws when it cannot start or prints no addresses within a minute.
    ServeProcess(const std::filesystem::path& executable, const std::filesystem::path& folder,
                 std::uint16_t loginPort = 0, std::uint16_t gamePort = 0);
    ~ServeProcess();
    ServeProcess(const ServeProcess&) = delete;
    ServeProcess& operator=(const ServeProcess&) = delete;

    // SIGTERM and a bounded wait; true when it ended by itself with status 0.
    bool Stop();

    // From /proc/<pid>/status, in kB: "VmRSS" now, "VmHWM" at its peak.
    std::int64_t Memory(std::string_view field) const;
    // User and system time so far, in seconds.
    double CpuSeconds() const;

    std::string loginAddress;
    std::string gameAddress;
    Platform::Net::PublicKey key{};

  private:
    void ReadAddresses(int fd);

    pid_t pid_ = -1;
};

// The port of a "host:port" address; 0 when there is none.
std::uint16_t PortOf(const std::string& address);

}  // namespace BrasskeepServer::Servers
