/*
 * Derives what the screens show from the store's current records: sign-in state, whether setup may
 * close, how many providers are ready, and the status of this Mac and of the machine record. It
 * also supplies names, the app version and the provider auth view matched by installation id.
 * These accessors read m_user, m_machine, m_ops, m_providers and m_env on each call and keep
 * nothing. Only deviceId writes: on first use it creates an identifier and stores it in defaults,
 * and deviceFields sends that identifier.
 */
#include "hosted/store/SetupStore.h"

#include "hosted/client/KeyValueStore.h"
#include "hosted/format/VTTime.h"
#include "hosted/status/VTStatus.h"
#include "hosted/store/PasskeyAuthenticating.h"
#include "hosted/store/SetupFlow.h"

#include <algorithm>

namespace veltrune {

// What the screens show of the store's records, computed afresh on every read.

namespace {

// Key under which the generated device identifier is kept in defaults, so later reads return the
// same id.
const QString deviceIdKey = QStringLiteral("veltrune.hosted.deviceId");

} // namespace

bool SetupStore::signedIn() const {
    return m_user.has_value();
}

bool SetupStore::safeToClose() const {
    return SetupFlow::safeToClose(m_completed, enrolled());
}

int SetupStore::readyProviderCount() const {
    return static_cast<int>(std::count_if(m_providers.cbegin(), m_providers.cend(),
                                          [](const ProviderInstallation& provider) {
                                              // Only the exact string "ready" counts; any other
                                              // health value does not.
                                              return provider.health == QStringLiteral("ready");
                                          }));
}

VTStatusValue SetupStore::thisMacStatus() const {
    // Machine availability is passed only when a machine record exists; otherwise VTStatus gets
    // nullopt alongside the local state.
    return VTStatus::thisMac(m_local, m_machine ? std::optional(m_machine->availability) : std::nullopt);
}

VTStatusValue SetupStore::phoneStatus() const {
    const std::optional<QString> availability = m_machine ? std::optional(m_machine->availability) : std::nullopt;
    const std::optional<QString> powerState = m_ops ? std::optional(m_ops->telemetry.powerState) : std::nullopt;
    // Without ops the wake time is nullopt; otherwise VTTime::parse turns the telemetry text into
    // an optional time.
    const std::optional<QDateTime> expectedWakeAt =
        m_ops ? VTTime::parse(m_ops->telemetry.expectedWakeAt) : std::nullopt;
    // The machine record's time wins; the telemetry's stands in only when the record has none.
    std::optional<QString> lastSeenText;
    if (m_machine && m_machine->lastSeenAt) {
        lastSeenText = m_machine->lastSeenAt;
    } else if (m_ops) {
        lastSeenText = m_ops->telemetry.lastSeenAt;
    }
    return VTStatus::machine(availability, powerState, expectedWakeAt, VTTime::parse(lastSeenText), m_env.now());
}

QString SetupStore::macName() const {
    // The machine record's name wins once one exists; before that the computer's own name from the
    // environment is shown.
    return m_machine ? m_machine->name : m_env.macName;
}

QString SetupStore::appVersion() const {
    return m_env.appVersion;
}

bool SetupStore::passkeysAvailable() const {
    return m_env.passkeys->isAvailable();
}

std::optional<ProviderAuthView> SetupStore::auth(const ProviderInstallation& installation) const {
    if (!m_ops) {
        return std::nullopt;
    }
    // Linear scan of the ops' provider views for the first whose providerInstallationId equals the
    // installation's id; nullopt when there are no ops or no match.
    for (const ProviderAuthView& view : m_ops->providers) {
        if (view.providerInstallationId == installation.id) {
            return view;
        }
    }
    return std::nullopt;
}

QString SetupStore::deviceId() {
    if (const std::optional<QString> stored = m_env.defaults->text(deviceIdKey)) {
        return *stored;
    }
    // With nothing stored, a new random UUID is formatted without braces and lowercased, then
    // written under deviceIdKey before being returned, so every later call reads the same value
    // back.
    const QString created = QUuid::createUuid().toString(QUuid::WithoutBraces).toLower();
    m_env.defaults->setText(created, deviceIdKey);
    return created;
}

JSONValue::Object SetupStore::deviceFields() {
    // The computer's own name, never the machine record's: this is how the device introduces itself.
    return {
        {QStringLiteral("deviceId"), JSONValue::string(deviceId())},
        {QStringLiteral("deviceName"), JSONValue::string(m_env.macName)},
        {QStringLiteral("platform"), JSONValue::string(QStringLiteral("macos"))},
    };
}

} // namespace veltrune
