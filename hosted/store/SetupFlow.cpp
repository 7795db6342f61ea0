/*
 * Implements the wizard's navigation and form rules as pure functions over step raw values. resume
 * picks the opening phase and step from the sign-in, enrolment and completion state. next and
 * previous move one raw value along, and canVisit decides which side-rail steps can be reached.
 * The account form's checks count user-perceived characters through graphemePrefix, not code
 * units.
 */
#include "hosted/store/SetupFlow.h"

#include "hosted/client/Graphemes.h"

namespace veltrune::SetupFlow {

namespace {

bool earlier(SetupStep step, SetupStep than) {
    return SetupSteps::rawValue(step) < SetupSteps::rawValue(than);
}

// More than `count` user-perceived characters.
bool longerThan(const QString& text, qsizetype count) {
    // graphemePrefix keeps at most count graphemes, so the prefix is shorter than the text only
    // when more graphemes follow. For example, a ten-grapheme password against a count of 9 gives
    // a shorter prefix, so the result is true.
    return graphemePrefix(text, count).size() < text.size();
}

} // namespace

Resumed resume(bool signedIn, bool enrolled, bool finished, const QSet<SetupStep>& completed, bool everSignedIn) {
    if (!signedIn) {
        return {AppPhase::setup, everSignedIn ? SetupStep::account : SetupStep::welcome};
    }
    if (finished) {
        return {AppPhase::dashboard, SetupStep::done};
    }
    if (!enrolled) {
        return {AppPhase::setup, SetupStep::thisMac};
    }
    // The first step after connection that is not completed wins. Since done ends afterConnection,
    // a user with everything else completed lands on done.
    for (SetupStep step : afterConnection) {
        if (!completed.contains(step)) {
            return {AppPhase::setup, step};
        }
    }
    return {AppPhase::setup, SetupStep::done};
}

std::optional<SetupStep> next(SetupStep after) {
    // After done (7) the raw value 8 is out of range, so the result is none.
    return SetupSteps::fromRawValue(SetupSteps::rawValue(after) + 1);
}

std::optional<SetupStep> previous(SetupStep before, bool signedIn) {
    switch (before) {
    case SetupStep::welcome:
    case SetupStep::thisMac:
        return std::nullopt;
    case SetupStep::account:
        return signedIn ? std::nullopt : std::optional(SetupStep::welcome);
    default:
        return SetupSteps::fromRawValue(SetupSteps::rawValue(before) - 1);
    }
}

bool canVisit(SetupStep step, SetupStep current, const QSet<SetupStep>& completed, bool signedIn, bool enrolled) {
    if (step == current) {
        return true;
    }
    // Signed in, welcome and account are closed, and steps past thisMac open only once enrolled. A
    // later step also opens when the step right before it is completed. With current folders and
    // folders completed, providers (4) can be reached because 3 is completed.
    if (signedIn) {
        if (earlier(step, SetupStep::thisMac)) {
            return false;
        }
        if (earlier(SetupStep::thisMac, step) && !enrolled) {
            return false;
        }
        if (earlier(step, current) || completed.contains(step)) {
            return true;
        }
        const auto before = SetupSteps::fromRawValue(SetupSteps::rawValue(step) - 1);
        return before.has_value() && completed.contains(*before);
    }
    // Signed out, only welcome and account can be reached, and then only going backwards or when
    // already completed.
    if (earlier(SetupStep::account, step)) {
        return false;
    }
    return earlier(step, current) || completed.contains(step);
}

bool safeToClose(const QSet<SetupStep>& completed, bool enrolled) {
    return enrolled && completed.contains(SetupStep::thisMac);
}

QString providersPrimaryTitle(int readyCount) {
    return readyCount < 1 ? QStringLiteral("Continue anyway") : QStringLiteral("Continue");
}

bool passwordAcceptable(const QString& password) {
    return longerThan(password, 9);
}

bool emailPlausible(const QString& email) {
    const QString text = email.trimmed();
    const qsizetype at = text.indexOf(QLatin1Char('@'));
    if (at < 0 || longerThan(text, 320) || at == 0) {
        return false;
    }
    const QString domain = text.mid(at + 1);
    return domain.contains(QLatin1Char('.')) && !domain.endsWith(QLatin1Char('.')) &&
           !text.contains(QLatin1Char(' '));
}

} // namespace veltrune::SetupFlow
