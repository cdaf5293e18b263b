#pragma once
// What the device reports about itself beyond the screen: how the network is reached and how much
// memory the system has. Plain state the host (or a test) sets.

namespace Platform {

enum class NetworkReachability { NotReachable, ReachableViaCarrierDataNetwork, ReachableViaLocalAreaNetwork };

struct DeviceState {
    NetworkReachability internetReachability = NetworkReachability::ReachableViaLocalAreaNetwork;
    int systemMemorySize = 2048;  // megabytes
};

}  // namespace Platform
