// HostedError::copy: the words every failure shows. Each text is written here once.
#include "hosted/client/Graphemes.h"
#include "hosted/client/HostedErrorCodes.h"
#include "hosted/client/HostedError.h"
#include "hosted/client/ProductSite.h"

#include <QRegularExpression>
#include <QStringList>

#include <vector>

namespace veltrune {

namespace {

using Fix = ErrorCopy::Fix;

// How a text takes the name of the computer it speaks of.
enum class Name {
    // The text is used as written; with() splices an empty name.
    none,
    // capitalizedFirst of the name
    capitalized,
    // the name unchanged
    unchanged,
};

// A fixed text, or a fixed text with the computer's name spliced in after `before`.
struct Text {
    // before and after are UTF-8; after defaults to empty so a text can end at the name.
    const char* before;
    Name name = Name::none;
    const char* after = "";

    // Example: {"", capitalized, " is offline."} with computer "studio" gives
    // capitalizedFirst("studio") followed by " is offline."; a none text ignores the computer.
    QString with(const QString& computer) const {
        QString name;
        if (this->name == Name::capitalized) {
            name = capitalizedFirst(computer);
        } else if (this->name == Name::unchanged) {
            name = computer;
        }
        return QString::fromUtf8(before) + name + QString::fromUtf8(after);
    }
};

// codes lists every problem code the row answers; the fallback rows list none and are chosen by
// status instead. informational is copied into the ErrorCopy, and only the "update_unavailable"
// row sets it.
struct Row {
    std::vector<const char*> codes;
    Text title;
    std::optional<Text> body;
    Fix fix;
    bool informational = false;
};

// Texts that more than one row shows.
constexpr const char* tooManyTries = "Too many tries.";
constexpr const char* waitAMinute = "Wait a minute and try again.";
constexpr const char* tryAgain = "Try again.";
constexpr const char* tryAgainInAMoment = "Try again in a moment.";
constexpr const char* updateVeltruneOn = "Update Veltrune on ";

// The problem codes the app knows, in order; the first row that lists a code decides.
const std::vector<Row>& problemRows() {
    // A function-local static, built once on first use. The rows for keychainUnavailable,
    // requestCancelled and authenticationRequired are also reached by copy() and from(); without
    // them those cases would fall to the status fallbacks, and with status 0 they would show
    // "Something went wrong."
    static const std::vector<Row> rows{
        {{"machine_offline"}, {"", Name::capitalized, " is offline."}, Text{"Try again when it's back online."},
         Fix::tryAgain},
        {{"revision_conflict"},
         {"This changed on another device."},
         Text{"The latest version is loaded; check it and try again."},
         Fix::refresh},
        {{"agent_upgrade_required"}, {updateVeltruneOn, Name::unchanged, " to use this."}, {}, Fix::update},
        {{"challenge_expired"}, {"The sign-in code expired."}, {}, Fix::tryAgain},
        {{"auth_rejected"}, {"The provider didn't accept the sign-in."}, {}, Fix::tryAgain},
        {{"reauth_unsupported"},
         {"This provider can't be signed in from Veltrune."},
         Text{"Sign in to it on this Mac instead."},
         Fix::none},
        {{"permission_denied"},
         {"", Name::capitalized, " didn't allow this."},
         Text{"Check Veltrune's permissions on that computer."},
         Fix::none},
        {{"machine_busy"}, {"", Name::capitalized, " is busy."}, Text{tryAgainInAMoment}, Fix::tryAgain},
        {{"sentinel_unavailable"}, {"The recovery helper isn't responding on ", Name::unchanged, "."}, {}, Fix::none},
        {{"sentinel_unsupported"},
         {"The recovery helper on ", Name::unchanged, " can't do this yet."},
         Text{updateVeltruneOn, Name::unchanged, "."},
         Fix::update},
        {{"update_unavailable"}, {"You're on the latest version."}, {}, Fix::none, true},
        {{"update_verification_failed"}, {"The update failed its check and wasn't installed."}, {}, Fix::none},
        {{"deadline_expired", "timeout", "telemetry_deadline_expired", "reauth_deadline_expired",
          "sentinel_deadline_expired", "keep_awake_deadline_expired"},
         {"", Name::capitalized, " didn't answer in time."},
         {},
         Fix::tryAgain},
        {{"keep_awake_unsupported"}, {"", Name::capitalized, " can't be kept awake from Veltrune."}, {}, Fix::none},
        {{"enrollment_token_invalid"}, {"This setup command expired or was already used."}, {}, Fix::tryAgain},
        {{hostedErrorCodes::requestCancelled}, {"Cancelled."}, {}, Fix::none},
        {{"invalid_credentials"}, {"That email and password don't match."}, Text{"Check them and try again."}, Fix::none},
        {{"email_verification_required"},
         {"Confirm your email first."},
         Text{"Open the link we sent you, then sign in."},
         Fix::none},
        {{"email_delivery_unavailable"},
         {"Sign-up is paused right now."},
         Text{"If you already have an account, sign in."},
         Fix::none},
        {{"account_token_invalid"},
         {"That confirmation link expired or was already used."},
         Text{"Send a new one and try again."},
         Fix::none},
        {{"second_factor_invalid", "step_up_invalid_proof"},
         {"That code didn't work."},
         Text{"Codes change every 30 seconds."},
         Fix::none},
        {{"recovery_code_already_used"}, {"That recovery code was already used."}, Text{"Use another one."}, Fix::none},
        {{"second_factor_attempts_exhausted", "step_up_attempts_exhausted", "rate_limited", "too_many_requests"},
         {tooManyTries},
         Text{waitAMinute},
         Fix::none},
        {{"passkey_sign_in_failed", "passkey_failed"}, {"Couldn't sign in."}, Text{tryAgain}, Fix::tryAgain},
        {{"passkey_no_credential"},
         {"No Veltrune passkey on this Mac."},
         Text{"Sign in with email, then add one in Account."},
         Fix::none},
        {{"passkey_registration_failed"},
         {"The passkey wasn't saved."},
         Text{"Try again, or keep signing in with your password."},
         Fix::tryAgain},
        {{"step_up_challenge_invalid"}, {"This confirmation timed out."}, Text{tryAgain}, Fix::tryAgain},
        {{"step_up_required"}, {"Confirm it's you to continue."}, {}, Fix::tryAgain},
        {{hostedErrorCodes::authenticationRequired}, {"Signed out."}, Text{"Sign in to continue."}, Fix::signIn},
        {{hostedErrorCodes::keychainUnavailable},
         {"Your Keychain is locked."},
         // An em dash (U+2014) with a space on each side.
         Text{"Unlock it, then try again — or sign in again."},
         Fix::signIn},
        {{"last_second_factor"}, {"That's your last way to confirm it's you."}, Text{"Add another one first."}, Fix::none},
    };
    // The reference stays valid for the program's life because the table is static.
    return rows;
}

// For codes no row lists, by HTTP status.
const Row tooManyRequestsFallback{{}, {tooManyTries}, Text{waitAMinute}, Fix::none};
// Chosen for unknown codes with status 500 or above.
const Row serverFallback{{}, {"Veltrune is having trouble."}, Text{tryAgainInAMoment}, Fix::tryAgain};
// Chosen for every other unknown code, including status 0 and all statuses below 500 except 429.
const Row otherFallback{{}, {"Something went wrong."}, Text{tryAgain}, Fix::tryAgain};

// Scans rows in order and compares the code exactly and case-sensitively with each listed code;
// only when no row matches does the HTTP status pick a fallback.
const Row& rowFor(const HostedProblem& problem) {
    for (const Row& row : problemRows()) {
        for (const char* code : row.codes) {
            if (problem.code == QLatin1String(code)) {
                return row;
            }
        }
    }
    // Example: code "slow_down" with status 429 gets "Too many tries."; the same code with status
    // 503 gets the server fallback.
    if (problem.status == 429) {
        return tooManyRequestsFallback;
    }
    return problem.status >= 500 ? serverFallback : otherFallback;
}

// A null code leaves the copy without a code; copies built here are never informational.
ErrorCopy fixedCopy(const char* title, QString body, Fix fix, const char* code) {
    return ErrorCopy{
        .title = QString::fromUtf8(title),
        .body = std::move(body),
        .fix = fix,
        .code = code == nullptr ? std::nullopt : std::optional(QString::fromUtf8(code)),
        .informational = false,
    };
}

} // namespace

// The code comes from the problem, not the row, so a fallback copy still carries the unknown code
// the service sent; the body is absent when the row has none.
ErrorCopy HostedError::problemCopy(const HostedProblem& problem, const QString& computer) {
    const Row& row = rowFor(problem);
    return ErrorCopy{
        .title = row.title.with(computer),
        .body = row.body ? std::optional(row.body->with(computer)) : std::nullopt,
        .fix = row.fix,
        .code = problem.code,
        .informational = row.informational,
    };
}

// Example: "error: foo\r\n  disk full  \n" splits into "error: foo" and "  disk full  ", and the
// last piece trims to "disk full".
QString HostedError::trimmed(const QString& message) {
    // LF, VT, FF, CR, NEL, LS and PS each split; CR LF leaves an empty piece between, which is dropped.
    static const QRegularExpression separators(QStringLiteral("[\\x{000A}-\\x{000D}\\x{0085}\\x{2028}\\x{2029}]"));
    const QStringList lines = message.split(separators, Qt::SkipEmptyParts);
    // With no pieces left (an empty message or one made only of separators), the whole message is
    // trimmed, which is then empty.
    const QString line = (lines.isEmpty() ? message : lines.last()).trimmed();
    // An empty result shows "Try again in a moment." instead; otherwise the line is cut with
    // graphemePrefix at 240, keeping whole graphemes.
    return line.isEmpty() ? QString::fromUtf8(tryAgainInAMoment) : graphemePrefix(line, 240);
}

// Tests the cases one by one; the seven checks below cover every alternative but AgentMissing,
// which is the only one that reaches the final return.
ErrorCopy HostedError::copy(const QString& computer) const {
    if (const auto* failure = std::get_if<Problem>(&m_case)) {
        return problemCopy(failure->problem, computer);
    }
    // Every agent failure shares one title and the code "agent_control_failed"; only the body,
    // taken from the message, varies.
    if (const auto* failure = std::get_if<Agent>(&m_case)) {
        return ErrorCopy{
            .title = QStringLiteral("The Veltrune service didn't respond."),
            .body = trimmed(failure->message),
            .fix = Fix::tryAgain,
            .code = QStringLiteral("agent_control_failed"),
            .informational = false,
        };
    }
    // Offline and unreachable copies carry no code.
    if (is<Offline>()) {
        return fixedCopy("You're offline.", QStringLiteral("Connect this Mac to the internet, then try again."),
                         Fix::tryAgain, nullptr);
    }
    if (is<Unreachable>()) {
        return fixedCopy("Can't reach Veltrune.", QStringLiteral("Check this Mac's connection, then try again."),
                         Fix::tryAgain, nullptr);
    }
    // Decoding failures are told as an app too old for the answer, with the update fix.
    if (is<InvalidResponse>()) {
        return fixedCopy(
            "Update required.",
            QStringLiteral("This version of Veltrune doesn't recognise something the server sent. Update the app to see it."),
            Fix::update, "invalid_response");
    }
    // SignedOut and Cancelled reuse the table's rows through a status-0 problem, so their copy,
    // fix and code are those rows' own.
    if (is<SignedOut>()) {
        return problemCopy(HostedProblem::withCode(0, QString::fromUtf8(hostedErrorCodes::authenticationRequired)), computer);
    }
    if (is<Cancelled>()) {
        return problemCopy(HostedProblem::withCode(0, QString::fromUtf8(hostedErrorCodes::requestCancelled)), computer);
    }
    // The download page's address is spliced into the body.
    const QString download = ProductSite::typedAddress(ProductSite::page(ProductSite::downloadPath()));
    return fixedCopy("Veltrune service isn't installed on this Mac.",
                     QStringLiteral("Reinstall Veltrune from ") + download + QStringLiteral(", then open this app again."),
                     Fix::none, "agent_missing");
}

} // namespace veltrune
