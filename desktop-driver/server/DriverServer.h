#pragma once

#include "desktop-driver/ax/AccessibilityTrust.h"
#include "desktop-driver/desktop/DesktopOperating.h"
#include "desktop-driver/gate/IdleTimeSource.h"
#include "desktop-driver/gate/MessageGating.h"
#include "desktop-driver/protocol/Arguments.h"
#include "desktop-driver/server/ActivityTracker.h"
#include "desktop-driver/server/ConnectionPool.h"
#include "desktop-driver/server/SerialQueue.h"

#include <atomic>
#include <chrono>
#include <cstddef>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

namespace veltrune::driver {

// The driver's socket service. It owns the driver directory with the socket "driver.sock"
// and the descriptor "driver.json", and serves each connection on a thread of the connection
// pool, the thread that accepted it: one request line in, at most one reply line out.
// The desktop operations run one at a time on the accessibility queue; "ping" and "gate"
// are answered on the connection's own thread.
class DriverServer {
public:
    // What the server hosts. Every member must be set.
    struct Services {
        std::shared_ptr<const AccessibilityTrust> trust;
        std::shared_ptr<const IdleTimeSource> idleTime;
        std::unique_ptr<DesktopOperating> desktop;
        std::unique_ptr<MessageGating> gate;
    };

    static constexpr std::size_t maxRequestBytes = 4194304;
    static constexpr std::size_t readChunkBytes = 65536;
    static constexpr std::chrono::duration<double> idleExit{900.0};
    // How long a caller has to send its whole request line, counted from the connection;
    // also how long a write of the reply may go without progress.
    static constexpr std::chrono::milliseconds defaultReceiveTimeout{10000};
    // Connections held at once; one more is closed without a reply. A gate holds its
    // connection for up to 900 s, so this stays far above any real use.
    static constexpr std::size_t maxConnections = 1024;

    // Makes the token and raises the soft limit on open descriptors to the hard limit.
    // Throws "startup" "No secure random source".
    DriverServer(const std::filesystem::path& directory, Services services,
                 std::chrono::milliseconds receiveTimeout = defaultReceiveTimeout);
    DriverServer(const DriverServer&) = delete;
    DriverServer& operator=(const DriverServer&) = delete;

    // Prepares the directory, binds the socket, writes the descriptor and starts accepting.
    // Throws a "startup" DriverError or the system's error.
    void start();

    // Removes the descriptor and then the socket, but only while the descriptor still names
    // this process; a newer driver's files are left alone.
    void shutdown() const;

    // Waits until every "gate" request has written its reply, at most `limit`; whether none
    // is left.
    bool finishGates(std::chrono::milliseconds limit) const;

    // Nothing in flight and more than `limit` since the last request that was not passive.
    bool idleExpired(std::chrono::duration<double> limit = idleExit) const;

    const std::filesystem::path& directory() const { return m_directory; }
    const std::string& socketPath() const { return m_socketPath; }
    const std::string& descriptorPath() const { return m_descriptorPath; }
    const std::string& token() const { return m_token; }

private:
    void handle(int connection);
    nlohmann::json perform(const std::string& op, const Arguments& args);
    nlohmann::json performOnQueue(const std::string& op, const Arguments& args);
    nlohmann::json ping() const;
    nlohmann::json gate(const Arguments& args);
    static void reply(int connection, const std::string& bytes);
    // Reads into `buffer` until it holds a line feed; false when the peer closes, fails,
    // sends more than maxRequestBytes, or has not sent a whole line by `deadline`.
    static bool readLine(int connection, std::string& buffer, std::chrono::steady_clock::time_point deadline);
    // Writes all of `bytes`; false when a write fails or makes no progress in time.
    static bool write(int connection, std::string_view bytes);

    std::filesystem::path m_directory;
    std::string m_socketPath;
    std::string m_descriptorPath;
    std::string m_token;
    Services m_services;
    std::chrono::milliseconds m_receiveTimeout;
    SerialQueue m_axQueue;
    ActivityTracker m_activity;
    ConnectionPool m_connections;
    int m_listener = -1;
    // "gate" requests not yet answered.
    std::atomic<int> m_openGates{0};
};

} // namespace veltrune::driver
