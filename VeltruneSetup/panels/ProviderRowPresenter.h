#pragma once

#include "VeltruneSetup/components/VTGate.h"

#include "hosted/records/ProviderAuthView.h"
#include "hosted/records/ProviderInstallation.h"
#include "hosted/status/VTStatusValue.h"
#include "hosted/store/SignInRoute.h"

#include <QString>

#include <optional>

namespace veltrune {

class SetupStore;

// What a provider row reads of the store for one installation, as plain values.
struct ProviderRowInput {
    ProviderInstallation installation;
    std::optional<ProviderAuthView> auth;
    SignInRoute route;
    // This Mac's availability in the service's machine list; none without a machine record.
    std::optional<QString> machineAvailability;
    // A sign-in or a cancel of this installation is running.
    bool busy = false;

    static ProviderRowInput from(const SetupStore& store, const ProviderInstallation& installation);
};

// The one action a row offers, first match wins: working while a sign-in or cancel runs, "Cancel"
// while a challenge waits, then a sign-in (by route) when the provider needs one, "How to install"
// when it is unavailable, else nothing.
struct ProviderRowAction {
    enum class Kind { none, working, cancel, howToSignIn, signIn, howToInstall };

    Kind kind = Kind::none;
    QString title;
    QString accessibleLabel;
    // The tooltip of "Sign in": how the sign-in proceeds.
    QString help;
    VTGate gate = VTGate::open();

    bool operator==(const ProviderRowAction&) const = default;
};

struct ProviderRowContent {
    QString name;
    std::optional<QString> subtitle;
    std::optional<VTRole> subtitleRole;
    VTStatusValue status;
    ProviderRowAction action;
    bool needsSignIn = false;
};

ProviderRowContent providerRowContent(const ProviderRowInput& input);

// The spoken form of a sign-in code: "Code" and then each character as its own word.
QString spokenCode(const QString& code);

} // namespace veltrune
