#include "desktop-driver/atspi/AccessibilityBus.h"

#include <gio/gio.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <mutex>

namespace veltrune::driver {

namespace {

struct ObjectUnref {
    void operator()(gpointer object) const { g_object_unref(object); }
};
using Connection = std::unique_ptr<GDBusConnection, ObjectUnref>;

int timeoutMs() { return static_cast<int>(AccessibilityBus::timeout.count()); }

// A private connection (so that losing the bus never ends the process); null when there is
// no such bus. Only a bus named by the environment or the usual per-user socket is tried:
// never an automatic launch of a new session bus.
Connection connect(const std::string& address, bool messageBus) {
    GError* error = nullptr;
    const auto flags = static_cast<GDBusConnectionFlags>(
        G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
        (messageBus ? G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION : G_DBUS_CONNECTION_FLAGS_NONE));
    GDBusConnection* connection =
        g_dbus_connection_new_for_address_sync(address.c_str(), flags, nullptr, nullptr, &error);
    if (connection == nullptr) {
        g_clear_error(&error);
        return nullptr;
    }
    return Connection(connection);
}

std::optional<std::string> sessionBusAddress() {
    if (const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS"); address != nullptr && *address != '\0') {
        return std::string(address);
    }
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime != nullptr && *runtime != '\0') {
        const std::filesystem::path socket = std::filesystem::path(runtime) / "bus";
        std::error_code error;
        if (std::filesystem::is_socket(socket, error)) {
            return "unix:path=" + socket.string();
        }
    }
    return std::nullopt;
}

// The connections of the process, made on first use and kept: a connection costs a socket,
// an authentication and a name from the bus, far more than the call that follows. One that
// the bus closed, or that failed a call, is made anew on the next use. GDBus connections may
// be used from any thread; the lock guards only which ones are kept.
struct Link {
    std::mutex lock;
    Connection session;
    Connection accessibility;
};

Link& link() {
    static Link* shared = new Link();  // used until the process ends, by any thread
    return *shared;
}

// `kept`, or a new connection from `make` when there is none or the bus closed it.
template <typename Make>
Connection reuse(Connection& kept, Make make) {
    if (kept && g_dbus_connection_is_closed(kept.get())) {
        kept.reset();
    }
    if (!kept) {
        kept = make();
    }
    return kept ? Connection(static_cast<GDBusConnection*>(g_object_ref(kept.get()))) : nullptr;
}

// Forgets `used` if it is still the kept connection, so that the next use connects anew.
void forget(Connection& kept, const Connection& used) {
    if (kept && kept.get() == used.get()) {
        kept.reset();
    }
}

Connection sessionBus() {
    Link& shared = link();
    const std::lock_guard lock(shared.lock);
    return reuse(shared.session, [] {
        const auto address = sessionBusAddress();
        return address ? connect(*address, true) : nullptr;
    });
}

// A method call's reply; null on any error or time-out. Only the accessibility bus may start
// its registry on demand; the session's bus launcher is never started here.
GVariant* call(GDBusConnection* connection, const char* destination, const char* path, const char* interface,
               const char* method, GVariant* parameters, const GVariantType* replyType, bool mayStart = false) {
    GError* error = nullptr;
    GVariant* reply = g_dbus_connection_call_sync(
        connection, destination, path, interface, method, parameters, replyType,
        mayStart ? G_DBUS_CALL_FLAGS_NONE : G_DBUS_CALL_FLAGS_NO_AUTO_START, timeoutMs(), nullptr, &error);
    g_clear_error(&error);
    return reply;
}

} // namespace

std::optional<std::string> AccessibilityBus::address() {
    if (const char* address = std::getenv("AT_SPI_BUS_ADDRESS"); address != nullptr && *address != '\0') {
        return std::string(address);
    }
    const Connection session = sessionBus();
    if (!session) {
        return std::nullopt;
    }
    GVariant* reply = call(session.get(), "org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus", "GetAddress", nullptr,
                           G_VARIANT_TYPE("(s)"));
    if (reply == nullptr) {
        Link& shared = link();
        const std::lock_guard lock(shared.lock);
        forget(shared.session, session);
        return std::nullopt;
    }
    const gchar* text = nullptr;
    g_variant_get(reply, "(&s)", &text);
    std::optional<std::string> address;
    if (text != nullptr && *text != '\0') {
        address = std::string(text);
    }
    g_variant_unref(reply);
    return address;
}

bool AccessibilityBus::registryAnswers() {
    Link& shared = link();
    Connection bus;
    {
        const std::lock_guard lock(shared.lock);
        if (shared.accessibility && !g_dbus_connection_is_closed(shared.accessibility.get())) {
            bus = Connection(static_cast<GDBusConnection*>(g_object_ref(shared.accessibility.get())));
        }
    }
    // The bus is looked up only when there is no live connection to it: a bus that was
    // restarted has a new address.
    if (!bus) {
        const auto busAddress = address();
        if (!busAddress) {
            return false;
        }
        bus = connect(*busAddress, true);
        if (!bus) {
            return false;
        }
        const std::lock_guard lock(shared.lock);
        shared.accessibility = Connection(static_cast<GDBusConnection*>(g_object_ref(bus.get())));
    }
    GVariant* reply = call(bus.get(), "org.a11y.atspi.Registry", "/org/a11y/atspi/accessible/root",
                           "org.freedesktop.DBus.Properties", "Get",
                           g_variant_new("(ss)", "org.a11y.atspi.Accessible", "ChildCount"), G_VARIANT_TYPE("(v)"),
                           true);
    if (reply == nullptr) {
        const std::lock_guard lock(shared.lock);
        forget(shared.accessibility, bus);
        return false;
    }
    g_variant_unref(reply);
    return true;
}

bool AccessibilityBus::setEnabled(bool enabled) {
    const Connection session = sessionBus();
    if (!session) {
        return false;
    }
    GVariant* reply = call(session.get(), "org.a11y.Bus", "/org/a11y/bus", "org.freedesktop.DBus.Properties", "Set",
                           g_variant_new("(ssv)", "org.a11y.Status", "IsEnabled", g_variant_new_boolean(enabled)),
                           nullptr);
    if (reply == nullptr) {
        return false;
    }
    g_variant_unref(reply);
    return true;
}

} // namespace veltrune::driver
