#include "hosted/store/SetupStore.h"

#include "hosted/client/HostedAPI.h"

#include <algorithm>
#include <array>

namespace veltrune {

namespace {

const QString settingsPath = QStringLiteral("/v1/account/notification-settings");

// The kinds the availability switch turns on and off together, in this order.
const std::array<QString, 3> availabilityKinds = {
    QStringLiteral("machine.offline"),
    QStringLiteral("machine.asleep"),
    QStringLiteral("machine.online"),
};

std::vector<QString> supportedAvailabilityKinds(const NotificationSettingsSummary& settings) {
    std::vector<QString> kinds;
    for (const QString& kind : availabilityKinds) {
        if (std::find(settings.supportedKinds.cbegin(), settings.supportedKinds.cend(), kind) !=
            settings.supportedKinds.cend()) {
            kinds.push_back(kind);
        }
    }
    return kinds;
}

// The first preference of the kind; only that one counts and only that one changes.
template <typename Preferences>
auto firstOfKind(Preferences& preferences, const QString& kind) {
    return std::find_if(preferences.begin(), preferences.end(),
                        [&kind](const NotificationPreference& preference) { return preference.kind == kind; });
}

} // namespace

std::vector<QString> SetupStore::availabilityKindsSupported() const {
    if (!m_notificationSettings) {
        return {};
    }
    return supportedAvailabilityKinds(*m_notificationSettings);
}

bool SetupStore::tellMeAboutAvailability() const {
    if (!m_notificationSettings || !m_notificationSettings->enabled) {
        return false;
    }
    const std::vector<QString> kinds = availabilityKindsSupported();
    if (kinds.empty()) {
        return false;
    }
    const std::vector<NotificationPreference>& preferences = m_notificationSettings->preferences;
    return std::all_of(kinds.cbegin(), kinds.cend(), [&preferences](const QString& kind) {
        const auto found = firstOfKind(preferences, kind);
        // A kind without a preference of its own is on.
        return found == preferences.cend() || found->enabled;
    });
}

// Not an action: loads may overlap, and the last answer wins.
QCoro::Task<void> SetupStore::loadNotificationSettings() {
    if (!m_user) {
        co_return;
    }
    const std::shared_ptr<HostedAPI> api = m_env.api;
    const QPointer<SetupStore> self(this);
    // An answer for a session that has ended since is dropped.
    const std::uint64_t session = sessionMark();
    const std::uint64_t fresh = freshMark(Fresh::notifications);
    try {
        NotificationSettingsSummary settings = co_await api->get<NotificationSettingsSummary>(settingsPath, {}, true, 20);
        if (!self || !answerCounts(session)) co_return;
        // A change saved since the load was sent is newer than its answer.
        if (!stillFresh(Fresh::notifications, fresh)) co_return;
        setNotificationSettings(std::move(settings));
        clearError(StoreArea::notifications);
    } catch (...) {
        if (!self || !answerCounts(session, std::current_exception())) co_return;
        handle(std::current_exception(), StoreArea::notifications, true);
    }
}

QCoro::Task<void> SetupStore::setTellMeAboutAvailability(bool on) {
    if (!m_notificationSettings) {
        co_return;
    }
    const std::vector<QString> kinds = availabilityKindsSupported();
    if (kinds.empty()) {
        co_return;
    }
    // Read before the busy check: a second press while a save runs is rolled back to this.
    const NotificationSettingsSummary previous = *m_notificationSettings;

    std::vector<NotificationPreference> preferences = previous.preferences;
    for (const QString& kind : kinds) {
        const auto found = firstOfKind(preferences, kind);
        if (found != preferences.end()) {
            found->enabled = on;
        } else {
            preferences.push_back(NotificationPreference{kind, on, std::nullopt});
        }
    }

    // Turning the switch off never turns the account's notifications off.
    const bool switchAccountOn = on && !previous.enabled;
    NotificationSettingsSummary optimistic = previous;
    optimistic.enabled = on ? true : previous.enabled;
    optimistic.preferences = preferences;
    setNotificationSettings(optimistic);
    actionDone(Fresh::notifications);

    JSONValue::Array sent;
    for (const NotificationPreference& preference : preferences) {
        sent.push_back(preference.json());
    }
    JSONValue body = JSONValue::object({
        {QStringLiteral("expectedRevision"), previous.revision},
        {QStringLiteral("preferences"), JSONValue(std::move(sent))},
    });
    if (switchAccountOn) {
        body.set(QStringLiteral("enabled"), true);
    }

    const QPointer<SetupStore> self(this);
    bool saved = false;
    {
        Action action(this, StoreActivity::notifications, StoreArea::notifications);
        if (action) {
            try {
                const std::shared_ptr<HostedAPI> api = m_env.api;
                const QByteArray answer = co_await api->send(QStringLiteral("PUT"), settingsPath, {}, std::move(body),
                                                             true, freshKey(), std::nullopt, true, 20);
                if (!action) co_return;
                setNotificationSettings(HostedAPI::decode<NotificationSettingsSummary>(answer));
                actionDone(Fresh::notifications);
                saved = true;
            } catch (...) {
                action.fail(std::current_exception());
            }
        }
    } // the busy mark goes before the rollback
    if (!self || saved) {
        co_return;
    }
    setNotificationSettings(previous);
    actionDone(Fresh::notifications);
    setToast(VTToastMessage(QStringLiteral("Couldn't save that. Try again."), QStringLiteral("exclamationmark.triangle"),
                            VTRole::warning));
}

} // namespace veltrune
