#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

namespace veltrune {

// The resend button of the e-mail confirmation screen at one moment.
struct ResendButtonState {
    QString title;
    bool enabled = false;

    bool operator==(const ResendButtonState&) const = default;
};

// "Resend in N s" (disabled) while the cooldown runs, N the seconds left rounded up; "Resend" once
// it is over or when there is none, disabled only while a resend runs.
ResendButtonState resendButtonState(const std::optional<QDateTime>& availableAt, const QDateTime& now,
                                    bool busy);

// Whether "Confirm" may send the pasted link: something is left once spaces and tabs are
// trimmed from both ends (line breaks count), and no verification runs.
bool confirmLinkEnabled(const QString& link, bool busy);

} // namespace veltrune
