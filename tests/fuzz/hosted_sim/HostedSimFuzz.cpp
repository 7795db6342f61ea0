// Feeds arbitrary bytes to the scripted hosted service as they would come over its socket:
// every whole request taken off the front is answered. An answer must have an HTTP status and,
// when it has a body, a JSON one; nothing may throw or crash, and the request log must stay
// valid JSON.
#include "tests/support/hostedsim/HostedSim.h"

#include <QCoreApplication>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static int argc = 1;
    static char name[] = "fuzz_hosted_sim";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);

    using veltrune::test::HostedSim;
    using veltrune::test::SimHTTPServer;
    HostedSim sim(HostedSim::Options{});
    QByteArray buffer(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    // Requests are separated by a marker so that one input can hold a whole conversation.
    for (const QByteArray& piece : buffer.split('\x01')) {
        QByteArray pending = piece;
        bool tooLarge = false;
        while (const std::optional<SimHTTPServer::Request> request = SimHTTPServer::take(pending, tooLarge)) {
            const SimHTTPServer::Response response = sim.handle(*request);
            if (response.status < 100 || response.status > 599) {
                std::abort();
            }
            if (!response.body.isEmpty() &&
                nlohmann::json::parse(response.body.toStdString(), nullptr, false).is_discarded()) {
                std::abort();
            }
        }
    }
    SimHTTPServer::Request log;
    log.method = "GET";
    log.path = "/_sim/requests";
    if (nlohmann::json::parse(sim.handle(log).body.toStdString(), nullptr, false).is_discarded()) {
        std::abort();
    }
    return 0;
}
