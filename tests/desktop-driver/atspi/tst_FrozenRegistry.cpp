// The real driver with the accessibility bus's registry stopped (SIGSTOP): pings still
// answer at once, from the last known trust, instead of waiting for the bus's time-out.
// Runs inside with-accessible-desktop, whose registry is the one stopped here.
#include "DriverClient.h"
#include "DriverRun.h"

#include <gio/gio.h>

#include <QJsonDocument>
#include <QTemporaryDir>
#include <QtTest>

#include <chrono>
#include <csignal>
#include <memory>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

// The process that owns the registry's name on the accessibility bus; 0 when there is none.
pid_t registryProcess() {
    // Asks the session bus for the accessibility bus's address, opens a separate connection to
    // that bus and asks its daemon which process owns the registry name; every failure clears the
    // error and returns 0, and each call waits at most 3000 ms.
    GError* error = nullptr;
    GDBusConnection* session = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
    if (session == nullptr) {
        g_clear_error(&error);
        return 0;
    }
    GVariant* reply = g_dbus_connection_call_sync(session, "org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus",
                                                  "GetAddress", nullptr, G_VARIANT_TYPE("(s)"),
                                                  G_DBUS_CALL_FLAGS_NONE, 3000, nullptr, &error);
    // The session connection is needed only for the address call, so its reference is dropped at
    // once.
    g_object_unref(session);
    if (reply == nullptr) {
        g_clear_error(&error);
        return 0;
    }
    const gchar* address = nullptr;
    // The &s format borrows the string inside reply, so reply is released only after the new
    // connection has been made from the address.
    g_variant_get(reply, "(&s)", &address);
    // Authenticating as a client and registering as a message bus connection lets the
    // org.freedesktop.DBus method be called on this private connection.
    const auto flags = static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                                         G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION);
    GDBusConnection* bus = g_dbus_connection_new_for_address_sync(address, flags, nullptr, nullptr, &error);
    g_variant_unref(reply);
    if (bus == nullptr) {
        g_clear_error(&error);
        return 0;
    }
    GVariant* owner = g_dbus_connection_call_sync(
        bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "GetConnectionUnixProcessID",
        g_variant_new("(s)", "org.a11y.atspi.Registry"), G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, 3000, nullptr,
        &error);
    // The private connection is closed before the reply is checked, so it is closed on the failure
    // path too.
    g_dbus_connection_close_sync(bus, nullptr, nullptr);
    g_object_unref(bus);
    if (owner == nullptr) {
        g_clear_error(&error);
        return 0;
    }
    guint32 pid = 0;
    g_variant_get(owner, "(u)", &pid);
    g_variant_unref(owner);
    return static_cast<pid_t>(pid);
}

} // namespace

// Each test starts its own driver in init, on a fresh directory under m_root, and stops it in
// cleanup.
class FrozenRegistryTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_root;
    std::unique_ptr<DriverRun> m_driver;
    pid_t m_registry = 0;

    // Sends one ping and returns its result object; a reply that is not JSON or has no result
    // gives an empty object.
    QJsonObject ping() {
        return QJsonDocument::fromJson(m_driver->send("ping")).object().value("result").toObject();
    }

private Q_SLOTS:
    void init() {
        QVERIFY(m_root.isValid());
        const QString directory = m_root.path() + "/driver";
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.remove("DISPLAY");
        m_driver = std::make_unique<DriverRun>(qEnvironmentVariable("VELTRUNE_DESKTOP_DRIVER"),
                                               QStringList{"--dir", directory}, environment);
        QVERIFY(m_driver->waitUntilServing(directory));
        // The registry must answer trusted before it is stopped, so that the last known answer is
        // true.
        QCOMPARE(ping().value("trusted"), QJsonValue(true));
        m_registry = registryProcess();
        // Requiring a pid above 1 keeps a failed lookup (0) or process 1 from ever being
        // signalled.
        QVERIFY(m_registry > 1);
    }

    void cleanup() {
        // Continues the registry even when the test failed while it was stopped, so it never stays
        // stopped after the test.
        if (m_registry > 1) {
            ::kill(m_registry, SIGCONT);
        }
        m_driver.reset();
    }

    void pingsAnswerWhileTheRegistryIsStopped() {
        // kill returns 0 only when the signal could be sent to the registry.
        QCOMPARE(::kill(m_registry, SIGSTOP), 0);
        // Past the life of the last answer: a ping that asked the registry itself would now
        // wait for the bus's time-out of 3 s.
        std::this_thread::sleep_for(std::chrono::milliseconds(1200));
        // Three rounds of four callers at once, each on its own connection; every caller must get
        // ok with trusted true, and the slowest must take under 1000 ms, well below the 3 s bus
        // time-out.
        for (int round = 0; round < 3; ++round) {
            std::vector<std::thread> callers;
            std::atomic<int> answered{0};
            std::atomic<long long> slowest{0};
            for (int caller = 0; caller < 4; ++caller) {
                callers.emplace_back([&] {
                    const auto start = Clock::now();
                    DriverClient client(m_driver->socketPath());
                    client.write(QJsonDocument(m_driver->request("ping")).toJson(QJsonDocument::Compact) + "\n");
                    client.finishWriting();
                    const QJsonObject reply =
                        QJsonDocument::fromJson(client.readAll(std::chrono::seconds(10))).object();
                    answered += reply.value("ok").toBool() &&
                                reply.value("result").toObject().value("trusted") == QJsonValue(true);
                    const auto took =
                        std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
                    // Compare-and-swap loop that keeps the largest time seen; a failed exchange
                    // reloads seen and tries again while took is still larger.
                    long long seen = slowest.load();
                    while (took > seen && !slowest.compare_exchange_weak(seen, took)) {
                    }
                });
            }
            for (auto& caller : callers) {
                caller.join();
            }
            QCOMPARE(answered.load(), 4);
            QVERIFY2(slowest.load() < 1000, qPrintable(QString::number(slowest.load())));
            // Spaces the rounds 600 ms apart, so quick answers are checked repeatedly while the
            // registry stays stopped, not only in one burst.
            std::this_thread::sleep_for(std::chrono::milliseconds(600));
        }
        QCOMPARE(::kill(m_registry, SIGCONT), 0);
        // After the registry continues, a plain ping still reports trusted.
        QCOMPARE(ping().value("trusted"), QJsonValue(true));
    }
};

QTEST_GUILESS_MAIN(FrozenRegistryTest)
#include "tst_FrozenRegistry.moc"
