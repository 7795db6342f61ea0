#include "desktop-driver/atspi/AtspiSystem.h"

#include "desktop-driver/atspi/AtspiApp.h"
#include "desktop-driver/atspi/AtspiRuntime.h"

#include <atspi/atspi.h>

namespace veltrune::driver {

namespace {

// Calls `visit` with each application of the registry and its process id until it answers
// true; that application is then returned with a reference for the caller.
template <typename Visit>
AtspiAccessible* eachApplication(Visit visit) {
    if (!AtspiRuntime::ready()) {
        return nullptr;
    }
    AtspiAccessible* desktop = atspi_get_desktop(0);
    if (desktop == nullptr) {
        return nullptr;
    }
    GError* error = nullptr;
    const gint count = atspi_accessible_get_child_count(desktop, &error);
    AtspiAccessible* chosen = nullptr;
    if (error == nullptr) {
        for (gint i = 0; i < count && chosen == nullptr; ++i) {
            AtspiAccessible* application = atspi_accessible_get_child_at_index(desktop, i, &error);
            if (error != nullptr) {
                g_clear_error(&error);
            } else if (application != nullptr) {
                const guint pid = atspi_accessible_get_process_id(application, &error);
                if (error != nullptr) {
                    g_clear_error(&error);
                } else if (visit(static_cast<std::int32_t>(pid))) {
                    chosen = application;
                    continue;
                }
            }
            if (application != nullptr) {
                g_object_unref(application);
            }
        }
    }
    g_clear_error(&error);
    g_object_unref(desktop);
    return chosen;
}

} // namespace

std::shared_ptr<AxApp> AtspiSystem::application(std::int32_t pid) {
    AtspiAccessible* application = pid > 0 ? eachApplication([pid](std::int32_t each) { return each == pid; }) : nullptr;
    return std::make_shared<AtspiApp>(application);
}

std::vector<std::int32_t> AtspiSystem::applicationPids() {
    std::vector<std::int32_t> pids;
    eachApplication([&pids](std::int32_t pid) {
        pids.push_back(pid);
        return false;
    });
    return pids;
}

} // namespace veltrune::driver
