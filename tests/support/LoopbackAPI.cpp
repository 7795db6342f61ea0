#include "tests/support/LoopbackAPI.h"

#include "hosted/client/URLSessionTransport.h"

namespace veltrune::test {

std::shared_ptr<HostedAPI> loopbackAPI(const LoopbackHTTPServer& server, std::shared_ptr<SessionVault> vault,
                                       std::shared_ptr<KeyValueStore> defaults, HostedAPI::Clock now) {
    return std::make_shared<HostedAPI>(server.url(QString()), std::make_unique<URLSessionTransport>(),
                                       std::move(vault), std::move(defaults), std::move(now));
}

} // namespace veltrune::test
