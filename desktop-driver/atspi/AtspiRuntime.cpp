#include "desktop-driver/atspi/AtspiRuntime.h"

#include "desktop-driver/atspi/AccessibilityBus.h"

#include <atspi/atspi.h>

#include <mutex>
#include <thread>

namespace veltrune::driver {

namespace {

std::mutex startLock;
bool connected = false;
// The library can be started once per process only; after a failed start it stays unusable.
bool failed = false;
std::thread::id owner;

void silence(const gchar*, GLogLevelFlags, const gchar*, gpointer) {}

void silenceLibraryMessages() {
    const auto levels = static_cast<GLogLevelFlags>(G_LOG_LEVEL_CRITICAL | G_LOG_LEVEL_WARNING | G_LOG_LEVEL_MESSAGE |
                                                    G_LOG_LEVEL_INFO | G_LOG_LEVEL_DEBUG);
    for (const char* domain : {static_cast<const char*>(nullptr), "dbind", "atspi", "Atspi", "GLib", "GLib-GObject"}) {
        g_log_set_handler(domain, levels, silence, nullptr);
    }
}

} // namespace

bool AtspiRuntime::ready() {
    const std::lock_guard lock(startLock);
    if (connected) {
        return owner == std::this_thread::get_id();
    }
    if (failed) {
        return false;
    }
    // The library gives up on a missing bus only after long waits and cannot try again:
    // connect only once the registry answers.
    if (!AccessibilityBus::registryAnswers()) {
        return false;
    }
    silenceLibraryMessages();
    atspi_set_timeout(defaultTimeoutMs, defaultTimeoutMs);
    if (atspi_init() != 0) {
        failed = true;
        return false;
    }
    connected = true;
    owner = std::this_thread::get_id();
    return true;
}

void AtspiRuntime::setTimeout(int milliseconds) {
    if (ready()) {
        atspi_set_timeout(milliseconds, milliseconds);
    }
}

} // namespace veltrune::driver
