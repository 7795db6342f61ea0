/*
 * Pure rules for the confirmation screen's resend button and its pasted-link Confirm button.
 */
#include "VeltruneSetup/wizard/ConfirmEmailPresenter.h"

#include <cmath>

namespace veltrune {

ResendButtonState resendButtonState(const std::optional<QDateTime>& availableAt, const QDateTime& now,
                                    bool busy) {
    // Seconds are rounded up, so 1.2 s left gives 2. A time already past gives zero or less and so
    // "Resend".
    const double remaining = availableAt ? std::ceil(double(now.msecsTo(*availableAt)) / 1000.0) : 0.0;
    if (remaining < 1) {
        return ResendButtonState{QStringLiteral("Resend"), !busy};
    }
    return ResendButtonState{QStringLiteral("Resend in %1 s").arg(qint64(remaining)), false};
}

bool confirmLinkEnabled(const QString& link, bool busy) {
    qsizetype start = 0;
    qsizetype end = link.size();
    // Only spaces and tabs are trimmed, so a link that is just a line break still counts as
    // something.
    auto blank = [](QChar c) { return c == u' ' || c == u'\t'; };
    while (start < end && blank(link[start])) {
        ++start;
    }
    while (end > start && blank(link[end - 1])) {
        --end;
    }
    return end > start && !busy;
}

} // namespace veltrune
