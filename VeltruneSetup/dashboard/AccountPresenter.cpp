/*
 * Turns the signed-in user and the account's security summary into plain values for the Account
 * page. userCard builds the avatar initial, the name and the e-mail. securityRows builds the
 * security section's rows in a fixed order, each with its title, symbol, role, trailing content
 * and divider. Both functions only read their inputs and return new values.
 */
#include "VeltruneSetup/dashboard/AccountPresenter.h"

#include <QStringList>

namespace veltrune {

// Without a user the card is the "V" initial and "Signed out" with no e-mail. With a user, the
// initial is the display name's first character upper-cased, so "ada" gives "A". An empty name
// gives an empty initial.
UserCard userCard(const std::optional<HostedUser>& user) {
    if (!user) {
        return {QStringLiteral("V"), QStringLiteral("Signed out"), QString()};
    }
    return {user->displayName.isEmpty() ? QString() : user->displayName.left(1).toUpper(), user->displayName,
            user->email};
}

std::vector<SecurityRow> securityRows(const AccountSecuritySummary& security, bool passkeysAvailable) {
    std::vector<SecurityRow> rows;
    // Only the exact string "rehash_required" counts. Any other value, the empty string included,
    // gives four rows and no password row.
    const bool rehash = security.passwordHashUpgrade == QStringLiteral("rehash_required");

    SecurityRow secondFactor;
    secondFactor.key = QStringLiteral("secondFactor");
    secondFactor.title = QStringLiteral("Two-step verification");
    // When two-step verification is on, the subtitle stays unset and the row shows none.
    if (!security.secondFactorEnabled) {
        secondFactor.subtitle = QStringLiteral("Add a passkey to protect risky actions.");
    }
    secondFactor.symbol = QStringLiteral("checkmark.shield");
    secondFactor.symbolRole = security.secondFactorEnabled ? VTRole::success : VTRole::warning;
    secondFactor.trailing = SecurityRow::Trailing::pill;
    secondFactor.pill = security.secondFactorEnabled
                            ? VTStatusValue(QStringLiteral("On"), VTRole::success, QStringLiteral("checkmark.shield"))
                            : VTStatusValue(QStringLiteral("Off"), VTRole::warning, QStringLiteral("exclamationmark.shield"));
    secondFactor.showsDivider = true;
    rows.push_back(secondFactor);

    SecurityRow passkeys;
    passkeys.key = QStringLiteral("passkeys");
    passkeys.title = QStringLiteral("Passkeys");
    QStringList labels;
    // Labels keep the summary's order, so "Laptop" and "Phone" give "Laptop, Phone". With no
    // passkeys the subtitle is "None yet".
    for (const AccountSecuritySummary::Passkey& passkey : security.passkeys) {
        labels << passkey.label;
    }
    passkeys.subtitle = labels.isEmpty() ? QStringLiteral("None yet") : labels.join(QStringLiteral(", "));
    passkeys.symbol = QStringLiteral("person.badge.key");
    passkeys.trailing = passkeysAvailable ? SecurityRow::Trailing::passkeyAction : SecurityRow::Trailing::none;
    passkeys.showsDivider = true;
    rows.push_back(passkeys);

    SecurityRow authenticator;
    authenticator.key = QStringLiteral("authenticator");
    authenticator.title = QStringLiteral("Authenticator app");
    authenticator.symbol = QStringLiteral("lock.rotation");
    authenticator.trailing = SecurityRow::Trailing::text;
    // "On" needs both a TOTP record and a set confirmedAt. An authenticator that was added but
    // never confirmed reads "Off".
    authenticator.text = security.totp && security.totp->confirmedAt ? QStringLiteral("On") : QStringLiteral("Off");
    authenticator.showsDivider = true;
    rows.push_back(authenticator);

    SecurityRow recovery;
    recovery.key = QStringLiteral("recoveryCodes");
    recovery.title = QStringLiteral("Recovery codes");
    recovery.symbol = QStringLiteral("list.number");
    recovery.trailing = SecurityRow::Trailing::text;
    // With 3 remaining of 10 the text is "3 of 10 left". A total of 0 gives "None" whatever
    // remaining holds.
    recovery.text = security.recoveryCodes.total != 0
                        ? QString::number(security.recoveryCodes.remaining) + QStringLiteral(" of ") +
                              QString::number(security.recoveryCodes.total) + QStringLiteral(" left")
                        : QStringLiteral("None");
    // The recovery row draws a divider only when the password row follows it, so the last row
    // never has one.
    recovery.showsDivider = rehash;
    rows.push_back(recovery);

    if (rehash) {
        SecurityRow password;
        password.key = QStringLiteral("password");
        password.title = QStringLiteral("Update your password");
        password.subtitle = QStringLiteral("It was set before a security upgrade.");
        password.subtitleRole = VTRole::warning;
        password.symbol = QStringLiteral("key");
        password.symbolRole = VTRole::warning;
        // The password row keeps the default trailing of none and no divider, since it is always
        // last.
        rows.push_back(password);
    }
    return rows;
}

} // namespace veltrune
