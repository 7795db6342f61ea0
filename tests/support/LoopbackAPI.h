#pragma once

#include "hosted/client/HostedAPI.h"
#include "tests/support/LoopbackHTTPServer.h"

#include <memory>

namespace veltrune::test {

// A HostedAPI over the real URLSessionTransport whose origin is the loopback server, for the
// tests that prove what goes over the wire.
std::shared_ptr<HostedAPI> loopbackAPI(const LoopbackHTTPServer& server, std::shared_ptr<SessionVault> vault,
                                       std::shared_ptr<KeyValueStore> defaults, HostedAPI::Clock now = {});

} // namespace veltrune::test
