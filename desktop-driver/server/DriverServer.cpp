#include "desktop-driver/server/DriverServer.h"

#include "desktop-driver/protocol/DriverError.h"
#include "desktop-driver/protocol/DriverProtocol.h"
#include "desktop-driver/protocol/GateArguments.h"
#include "desktop-driver/protocol/Reply.h"
#include "desktop-driver/protocol/Request.h"
#include "desktop-driver/protocol/WireFormat.h"
#include "desktop-driver/server/Descriptor.h"
#include "desktop-driver/server/DescriptorLimit.h"
#include "desktop-driver/server/DriverDirectory.h"
#include "desktop-driver/server/ListeningSocket.h"
#include "desktop-driver/server/PeerCredentials.h"
#include "desktop-driver/server/SecureToken.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <string_view>
#include <thread>
#include <utility>

#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

namespace veltrune::driver {

namespace {

// How long a connection thread waits for the next connection before it ends.
constexpr std::chrono::milliseconds connectionThreadLifetime{60000};

// The operations that act on Claude Desktop and so run on the accessibility queue.
bool isDesktopOperation(const std::string& op) {
    static constexpr std::string_view names[] = {"state", "statuses", "sessions", "readInteraction", "submit",
                                                 "stop",  "answer",   "rename",   "archive"};
    for (const std::string_view name : names) {
        if (op == name) {
            return true;
        }
    }
    return false;
}

} // namespace

DriverServer::DriverServer(const std::filesystem::path& directory, Services services,
                           std::chrono::milliseconds receiveTimeout)
    : m_directory(driverDirectory::normalized(directory)),
      m_socketPath((m_directory / "driver.sock").string()),
      m_descriptorPath((m_directory / "driver.json").string()),
      m_token(makeSecureToken()),
      m_services(std::move(services)),
      m_receiveTimeout(receiveTimeout),
      m_activity(ActivityTracker::Clock::now()),
      m_connections([this](int connection) { handle(connection); }, connectionThreadLifetime,
                    descriptorLimit::connectionBound(descriptorLimit::raise(), maxConnections)) {}

void DriverServer::start() {
    driverDirectory::prepare(m_directory);
    m_listener = listeningSocket::bindAndListen(m_socketPath);
    descriptor::write(m_descriptorPath, descriptor::serialize(::getpid(), m_socketPath, m_token));
    m_connections.start(m_listener);
}

void DriverServer::shutdown() const {
    if (descriptor::readPid(m_descriptorPath) != static_cast<std::int64_t>(::getpid())) {
        return;
    }
    ::unlink(m_descriptorPath.c_str());
    ::unlink(m_socketPath.c_str());
}

bool DriverServer::finishGates(std::chrono::milliseconds limit) const {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (m_openGates > 0) {
        if (std::chrono::steady_clock::now() >= deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

bool DriverServer::idleExpired(std::chrono::duration<double> limit) const {
    return m_activity.idleExpired(ActivityTracker::Clock::now(), limit);
}

void DriverServer::handle(int connection) {
    // Nothing is read from a peer that is not this user.
    if (!peerCredentials::belongsTo(connection, ::getuid())) {
        return;
    }
    // A write waits at most the time-out for progress. Without the limit, a caller that
    // never reads its reply would hold this thread, and with it the in-flight count, for
    // good, and the driver would never end on idle. A caller that reads steadily is never
    // cut off: the time-out only ends a write that makes no progress.
    const auto timeoutMicroseconds = std::chrono::duration_cast<std::chrono::microseconds>(m_receiveTimeout).count();
    timeval timeout{};
    timeout.tv_sec = static_cast<time_t>(timeoutMicroseconds / 1000000);
    timeout.tv_usec = static_cast<suseconds_t>(timeoutMicroseconds % 1000000);
    ::setsockopt(connection, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);

    // The whole line must arrive within the time-out of the connection: a caller that
    // trickles a byte now and then holds a connection no longer than one that sends nothing.
    std::string buffer;
    if (!readLine(connection, buffer, std::chrono::steady_clock::now() + m_receiveTimeout)) {
        return;
    }
    const std::size_t lineEnd = buffer.find('\n');

    // Until the token has been checked, nothing is built from the line but its few small
    // members: a caller without the token costs no more memory than its line.
    const std::string_view line = std::string_view(buffer).substr(0, lineEnd);
    auto request = Request::parse(line);
    if (!request) {
        return;
    }
    if (!request->isAuthorizedBy(m_token)) {
        // The line is done with; the reply repeats the id without copying it.
        std::string().swap(buffer);
        reply::writeFailureLine(request->id, DriverError::unauthorized(),
                                [connection](std::string_view bytes) { return write(connection, bytes); });
        return;
    }

    // Counted in flight until the reply has been written, whatever happens on the way.
    struct InFlight {
        ActivityTracker& activity;
        bool passive;
        ~InFlight() { activity.end(passive, ActivityTracker::Clock::now()); }
    };
    m_activity.begin(request->passive, ActivityTracker::Clock::now());
    const InFlight inFlight{m_activity, request->passive};
    // A gate is counted until its reply is written, so that a driver that loses its display
    // can answer every gate before it ends.
    struct OpenGate {
        std::atomic<int>* count;
        ~OpenGate() {
            if (count != nullptr) {
                --*count;
            }
        }
    };
    const OpenGate openGate{request->op == "gate" ? &m_openGates : nullptr};
    if (openGate.count != nullptr) {
        ++m_openGates;
    }

    nlohmann::json answer;
    try {
        // "ping" takes no arguments: its line is parsed once.
        const Arguments args = request->op == "ping" ? Arguments() : Request::arguments(line);
        answer = reply::success(request->id, perform(request->op, args));
    } catch (const DriverError& error) {
        answer = reply::failure(request->id, error);
    } catch (...) {
        answer = reply::failure(request->id, DriverError::internal());
    }
    reply(connection, wire::encodeLine(answer));
}

nlohmann::json DriverServer::perform(const std::string& op, const Arguments& args) {
    if (op == "ping") {
        return ping();
    }
    if (op == "gate") {
        return gate(args);
    }
    if (!isDesktopOperation(op)) {
        throw DriverError::unknownOperation();
    }
    return m_axQueue.run([&] { return performOnQueue(op, args); });
}

nlohmann::json DriverServer::performOnQueue(const std::string& op, const Arguments& args) {
    DesktopOperating& desktop = *m_services.desktop;
    if (op == "state") {
        return desktop.state();
    }
    if (op == "statuses") {
        return desktop.statuses(args.strings("titles"), args.string("project"));
    }
    if (op == "sessions") {
        return desktop.sessions();
    }
    if (op == "readInteraction") {
        const std::string title = args.requiredString("title");
        return desktop.readInteraction(title, args.string("project"));
    }
    if (op == "submit") {
        return desktop.submit(args);
    }
    if (op == "stop") {
        return desktop.stop(args);
    }
    if (op == "answer") {
        return desktop.answer(args);
    }
    if (op == "rename") {
        return desktop.rename(args);
    }
    if (op == "archive") {
        return desktop.archive(args);
    }
    throw DriverError::unknownOperation();
}

nlohmann::json DriverServer::ping() const {
    return {
        {"protocolVersion", driverProtocolVersion},
        {"driverVersion", driverVersion},
        {"trusted", m_services.trust->isTrusted()},
        {"idleSeconds", m_services.idleTime->idleSeconds()},
    };
}

nlohmann::json DriverServer::gate(const Arguments& args) {
    const GateArguments gate = GateArguments::from(args, std::chrono::system_clock::now());
    const GateDecision decision =
        m_services.gate->gate(gate.idleThreshold, gate.message, gate.detail, gate.deadline, gate.autoApprove);
    return {{"decision", text(decision)}, {"idleSeconds", m_services.idleTime->idleSeconds()}};
}

bool DriverServer::readLine(int connection, std::string& buffer, std::chrono::steady_clock::time_point deadline) {
    std::size_t searched = 0;
    while (true) {
        // Most lines are there in full when the connection is taken: read first, wait only
        // when there is nothing to read.
        const std::size_t before = buffer.size();
        if (buffer.capacity() < before + readChunkBytes) {
            // Grow by an eighth rather than doubling, so that a long line costs little more
            // than its own length.
            buffer.reserve(before + readChunkBytes + before / 8);
        }
        buffer.resize(before + readChunkBytes);
        const ssize_t count = ::recv(connection, buffer.data() + before, readChunkBytes, MSG_DONTWAIT);
        const int error = errno;
        buffer.resize(before + static_cast<std::size_t>(std::max<ssize_t>(count, 0)));
        if (count > 0) {
            if (buffer.size() > maxRequestBytes) {
                return false;
            }
            if (buffer.find('\n', searched) != std::string::npos) {
                return true;
            }
            searched = buffer.size();
            continue;
        }
        if (count == 0 || (error != EAGAIN && error != EWOULDBLOCK && error != EINTR)) {
            return false;  // closed or failed
        }
        if (error == EINTR) {
            continue;
        }
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            return false;  // too slow
        }
        pollfd readable{connection, POLLIN, 0};
        const int ready = ::poll(&readable, 1, static_cast<int>(std::min<std::int64_t>(left.count(), 1 << 30)));
        if (ready == 0) {
            return false;  // too slow
        }
        if (ready < 0 && errno != EINTR) {
            return false;
        }
    }
}

bool DriverServer::write(int connection, std::string_view bytes) {
    std::size_t written = 0;
    while (written < bytes.size()) {
        const ssize_t count = ::send(connection, bytes.data() + written, bytes.size() - written, MSG_NOSIGNAL);
        if (count < 0 && errno == EINTR) {
            continue;
        }
        if (count <= 0) {
            return false;
        }
        written += static_cast<std::size_t>(count);
    }
    return true;
}

void DriverServer::reply(int connection, const std::string& bytes) { write(connection, bytes); }

} // namespace veltrune::driver
