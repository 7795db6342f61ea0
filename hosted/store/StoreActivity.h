#pragma once

#include <QHashFunctions>
#include <QString>

#include <cstddef>
#include <functional>

namespace veltrune {

// One action in flight: a member of the store's busy set. Four cases carry the identifier of
// the object they work on, so the same action on two objects can run side by side.
//
// Payload-free cases convert implicitly (`isBusy(StoreActivity::signIn)`); payload cases are
// built with their identifier (`StoreActivity(StoreActivity::revokeSession, id)`).
struct StoreActivity {
    // The position is part of the hash: keep the order.
    enum Case : std::size_t {
        createAccount,
        signIn,
        passkeySignIn,
        secondFactor,
        resendEmail,
        verifyLink,
        passkeyAdd,
        enroll,
        rename,
        folders,
        shareAll,
        providerSignIn,     // payload: the provider installation's id
        providerCancel,     // payload: the provider installation's id
        refreshProviders,
        keepAwake,
        telemetry,
        restartService,
        toggleService,
        restartHelper,
        checkUpdate,
        installUpdate,
        loginItem,
        notifications,
        pairing,
        revokeSession,      // payload: the device session's id
        revokeOthers,
        setupCommand,
        revokeSetupCommand, // payload: the setup command's id
        signOut,
        stopSharing,
        repair,
        refresh,
        setUpMac,
    };
    static constexpr std::size_t caseCount = setUpMac + 1;

    // A payload given to a case without one is dropped, so equal cases stay equal.
    StoreActivity(Case activity, QString payload = {}) // NOLINT: implicit on purpose
        : kind(activity), id(hasPayload(activity) ? std::move(payload) : QString()) {}

    static constexpr bool hasPayload(Case activity) {
        return activity == providerSignIn || activity == providerCancel || activity == revokeSession ||
               activity == revokeSetupCommand;
    }

    Case kind;
    // The object's identifier for the four payload cases; empty for the others.
    QString id;

    bool operator==(const StoreActivity&) const = default;
};

// The case's position, then the payload text for the payload cases.
std::size_t qHash(const StoreActivity& activity, std::size_t seed = 0) noexcept;

} // namespace veltrune

template <>
struct std::hash<veltrune::StoreActivity> {
    std::size_t operator()(const veltrune::StoreActivity& activity) const noexcept { return veltrune::qHash(activity); }
};
