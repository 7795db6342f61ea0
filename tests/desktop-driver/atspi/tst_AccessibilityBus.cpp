// The accessibility bus as the trust check uses it, on a private session and accessibility
// bus (the test runs inside with-accessible-desktop): asking whether the registry answers
// reuses one connection rather than connecting to both buses on every question.
#include "desktop-driver/atspi/AccessibilityBus.h"

#include <gio/gio.h>

#include <QtTest>

#include <optional>

using namespace veltrune::driver;

namespace {

// The serial number of a new connection's unique name on the bus at `address` (":1.N" gives
// N): the bus numbers its connections in order, so two of these count the connections made
// in between.
std::optional<long> nextConnectionNumber(const std::string& address) {
    GError* error = nullptr;
    const auto flags = static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                                         G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION);
    GDBusConnection* connection = g_dbus_connection_new_for_address_sync(address.c_str(), flags, nullptr, nullptr, &error);
    if (connection == nullptr) {
        g_clear_error(&error);
        return std::nullopt;
    }
    const QString name = QString::fromUtf8(g_dbus_connection_get_unique_name(connection));
    g_dbus_connection_close_sync(connection, nullptr, nullptr);
    g_object_unref(connection);
    bool ok = false;
    const long number = name.section('.', -1).toLong(&ok);
    return ok ? std::optional<long>(number) : std::nullopt;
}

} // namespace

class AccessibilityBusTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void registryQuestionsKeepTheirConnections() {
        const auto accessibility = AccessibilityBus::address();
        QVERIFY(accessibility.has_value());
        const std::string session = qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS").toStdString();
        // The bus starts its registry on the first question; on a busy machine that can take
        // longer than one question waits.
        QTRY_VERIFY_WITH_TIMEOUT(AccessibilityBus::registryAnswers(), 30000);

        const auto accessibilityBefore = nextConnectionNumber(*accessibility);
        const auto sessionBefore = nextConnectionNumber(session);
        QVERIFY(accessibilityBefore && sessionBefore);
        for (int question = 0; question < 20; ++question) {
            QVERIFY(AccessibilityBus::registryAnswers());
        }
        // Only the two probes themselves.
        QCOMPARE(*nextConnectionNumber(*accessibility) - *accessibilityBefore, 1L);
        QCOMPARE(*nextConnectionNumber(session) - *sessionBefore, 1L);
    }
};

QTEST_GUILESS_MAIN(AccessibilityBusTest)
#include "tst_AccessibilityBus.moc"
