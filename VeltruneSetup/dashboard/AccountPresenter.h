#pragma once

#include "hosted/client/HostedUser.h"
#include "hosted/records/AccountSecuritySummary.h"
#include "hosted/status/VTRole.h"
#include "hosted/status/VTStatusValue.h"

#include <QString>

#include <optional>
#include <vector>

namespace veltrune {

// The user card: the avatar's initial (the display name's first character upper-cased, empty
// for an empty name; "V" for Veltrune without a user), the name ("Signed out" without a user)
// and the e-mail (empty without a user).
struct UserCard {
    QString initial;
    QString name;
    QString email;
    bool operator==(const UserCard&) const = default;
};
UserCard userCard(const std::optional<HostedUser>& user);

// One row of the security section.
struct SecurityRow {
    enum class Trailing { pill, passkeyAction, text, none };

    QString key;
    QString title;
    std::optional<QString> subtitle;
    std::optional<VTRole> subtitleRole;
    QString symbol;
    VTRole symbolRole = VTRole::neutral;
    Trailing trailing = Trailing::none;
    // pill: the status shown; text: the muted text.
    std::optional<VTStatusValue> pill;
    QString text;
    bool showsDivider = false;

    bool operator==(const SecurityRow&) const = default;
};

// The rows of the security summary, top to bottom: two-step verification, passkeys,
// authenticator app, recovery codes, and "Update your password" when the password needs a rehash.
// The passkeys row offers its action only where passkeys are available.
std::vector<SecurityRow> securityRows(const AccountSecuritySummary& security, bool passkeysAvailable);

} // namespace veltrune
