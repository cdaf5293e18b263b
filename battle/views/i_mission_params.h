#pragma once
// The level scene's mission settings, on the battle driver's object: what the offline local
// server reads when it creates the battle.

#include "services/link/server_request.h"

namespace BrasskeepClient {

class IMissionParams {
  public:
    virtual ~IMissionParams() = default;

    virtual BrasskeepServer::LocalMissionParams GetMissionParams() const = 0;

  protected:
    IMissionParams() = default;
    IMissionParams(const IMissionParams&) = default;
    IMissionParams& operator=(const IMissionParams&) = default;
};

}  // namespace BrasskeepClient
