/*
 * Checks the user-facing copy that HostedError::copy builds: a title, an optional body, a
 * suggested fix, a code and an informational flag. Problem errors are made from a status and code
 * with HostedProblem::withCode. They are looked up by code, with fallbacks chosen by status when
 * the code is not listed. The computer name given to copy is put into the text and capitalised
 * where it starts the title. Errors made by the other named constructors ignore that name. Agent
 * errors reduce a free-form message to one short body line.
 */
#include "hosted/client/HostedError.h"
#include "hosted/client/ProductSite.h"

#include <QtTest>

using namespace veltrune;
using Fix = ErrorCopy::Fix;

// Registers the enum and the error type as metatypes so QTest can hold them in data columns and
// QFETCH can read them back.
Q_DECLARE_METATYPE(veltrune::ErrorCopy::Fix)
Q_DECLARE_METATYPE(veltrune::HostedError)

namespace {

// Stands for an absent body in the tables, so a row can expect "no body" through an ordinary
// QString column.
const QString none = QStringLiteral("<none>");

// Flattens the optional body for QCOMPARE: an absent body becomes the sentinel. A row expecting
// none therefore fails if any body is produced, and a row expecting text fails if the body is
// absent.
QString bodyOf(const ErrorCopy& copy) { return copy.body.value_or(none); }

} // namespace

// Each test slot runs once per row of its matching _data slot. QFETCH looks columns up by name and
// type, so both must match the addColumn calls exactly.
class HostedErrorCopyTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Every row of the problem table and the three fallbacks, for the computer "this Mac".
    void problemTable_data() {
        QTest::addColumn<QString>("code");
        QTest::addColumn<qint64>("status");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("body");
        QTest::addColumn<Fix>("fix");
        QTest::addColumn<bool>("informational");

        // Status defaults to 400, which the unlisted-code rows below show gets no special copy,
        // and informational defaults to false. The tag joins code and status, which keeps it
        // distinct where a code appears twice, e.g. machine_busy/400 and machine_busy/429.
        const auto row = [](const char* code, const char* title, const QString& body, Fix fix,
                            bool informational = false, qint64 status = 400) {
            QTest::addRow("%s/%lld", code, static_cast<long long>(status))
                << QString::fromUtf8(code) << status << QString::fromUtf8(title) << body << fix << informational;
        };
        row("machine_offline", "This Mac is offline.", "Try again when it's back online.", Fix::tryAgain);
        row("revision_conflict", "This changed on another device.",
            "The latest version is loaded; check it and try again.", Fix::refresh);
        row("agent_upgrade_required", "Update Veltrune on this Mac to use this.", none, Fix::update);
        row("challenge_expired", "The sign-in code expired.", none, Fix::tryAgain);
        row("auth_rejected", "The provider didn't accept the sign-in.", none, Fix::tryAgain);
        row("reauth_unsupported", "This provider can't be signed in from Veltrune.",
            "Sign in to it on this Mac instead.", Fix::none);
        row("permission_denied", "This Mac didn't allow this.", "Check Veltrune's permissions on that computer.",
            Fix::none);
        row("machine_busy", "This Mac is busy.", "Try again in a moment.", Fix::tryAgain);
        row("sentinel_unavailable", "The recovery helper isn't responding on this Mac.", none, Fix::none);
        row("sentinel_unsupported", "The recovery helper on this Mac can't do this yet.",
            "Update Veltrune on this Mac.", Fix::update);
        row("update_unavailable", "You're on the latest version.", none, Fix::none, true);
        row("update_verification_failed", "The update failed its check and wasn't installed.", none, Fix::none);
        // Six codes share one copy. The loop adds one row per code, tagged for example
        // timeout/400.
        for (const char* code : {"deadline_expired", "timeout", "telemetry_deadline_expired", "reauth_deadline_expired",
                                 "sentinel_deadline_expired", "keep_awake_deadline_expired"}) {
            row(code, "This Mac didn't answer in time.", none, Fix::tryAgain);
        }
        row("keep_awake_unsupported", "This Mac can't be kept awake from Veltrune.", none, Fix::none);
        row("enrollment_token_invalid", "This setup command expired or was already used.", none, Fix::tryAgain);
        row("request_cancelled", "Cancelled.", none, Fix::none);
        row("invalid_credentials", "That email and password don't match.", "Check them and try again.", Fix::none);
        row("email_verification_required", "Confirm your email first.", "Open the link we sent you, then sign in.",
            Fix::none);
        row("email_delivery_unavailable", "Sign-up is paused right now.", "If you already have an account, sign in.",
            Fix::none);
        row("account_token_invalid", "That confirmation link expired or was already used.",
            "Send a new one and try again.", Fix::none);
        for (const char* code : {"second_factor_invalid", "step_up_invalid_proof"}) {
            row(code, "That code didn't work.", "Codes change every 30 seconds.", Fix::none);
        }
        row("recovery_code_already_used", "That recovery code was already used.", "Use another one.", Fix::none);
        for (const char* code :
             {"second_factor_attempts_exhausted", "step_up_attempts_exhausted", "rate_limited", "too_many_requests"}) {
            row(code, "Too many tries.", "Wait a minute and try again.", Fix::none);
        }
        for (const char* code : {"passkey_sign_in_failed", "passkey_failed"}) {
            row(code, "Couldn't sign in.", "Try again.", Fix::tryAgain);
        }
        row("passkey_no_credential", "No Veltrune passkey on this Mac.",
            "Sign in with email, then add one in Account.", Fix::none);
        row("passkey_registration_failed", "The passkey wasn't saved.",
            "Try again, or keep signing in with your password.", Fix::tryAgain);
        row("step_up_challenge_invalid", "This confirmation timed out.", "Try again.", Fix::tryAgain);
        row("step_up_required", "Confirm it's you to continue.", none, Fix::tryAgain);
        row("authentication_required", "Signed out.", "Sign in to continue.", Fix::signIn);
        row("keychain_unavailable", "Your Keychain is locked.",
            QStringLiteral("Unlock it, then try again \u2014 or sign in again."), Fix::signIn);
        row("last_second_factor", "That's your last way to confirm it's you.", "Add another one first.", Fix::none);

        // A listed code wins over the status.
        row("machine_busy", "This Mac is busy.", "Try again in a moment.", Fix::tryAgain, false, 429);
        row("update_unavailable", "You're on the latest version.", none, Fix::none, true, 503);

        // Codes no row lists, by status; codes compare case-sensitively.
        row("something_new", "Too many tries.", "Wait a minute and try again.", Fix::none, false, 429);
        row("something_new", "Veltrune is having trouble.", "Try again in a moment.", Fix::tryAgain, false, 500);
        row("something_new", "Veltrune is having trouble.", "Try again in a moment.", Fix::tryAgain, false, 503);
        // This differs from machine_offline only in case, so it counts as unlisted and gets the
        // generic copy for 400.
        row("MACHINE_OFFLINE", "Something went wrong.", "Try again.", Fix::tryAgain, false, 400);
        row("something_new", "Something went wrong.", "Try again.", Fix::tryAgain, false, 400);
        // Status 0, 430 and 499 all give the generic copy; among the unlisted rows, only 429, 500
        // and 503 get text of their own.
        row("something_new", "Something went wrong.", "Try again.", Fix::tryAgain, false, 0);
        row("something_new", "Something went wrong.", "Try again.", Fix::tryAgain, false, 430);
        row("something_new", "Something went wrong.", "Try again.", Fix::tryAgain, false, 499);
        // An empty envelope decodes to request_failed with status 0, and that code has no listed
        // copy.
        row("request_failed", "Something went wrong.", "Try again.", Fix::tryAgain, false, 0);
        // An empty code is unlisted as well, and copy.code still holds the empty string rather
        // than being absent.
        row("", "Something went wrong.", "Try again.", Fix::tryAgain, false, 428);
    }
    void problemTable() {
        QFETCH(QString, code);
        QFETCH(qint64, status);
        QFETCH(QString, title);
        QFETCH(QString, body);
        QFETCH(Fix, fix);
        QFETCH(bool, informational);

        // Every row uses the computer "this Mac", so a title that begins with the name reads "This
        // Mac".
        const HostedError error = HostedError::problem(HostedProblem::withCode(status, code));
        const ErrorCopy copy = error.copy(QStringLiteral("this Mac"));
        QCOMPARE(copy.title, title);
        QCOMPARE(bodyOf(copy), body);
        QCOMPARE(copy.fix, fix);
        // The problem's code is carried into the copy unchanged even when the text comes from a
        // fallback, so something_new is still reported as something_new.
        QCOMPARE(copy.code, std::optional(code));
        QCOMPARE(copy.informational, informational);
    }

    // Only titles that begin with the computer name capitalise it. The name keeps its typed form
    // in the middle of a title and in bodies.
    void computerNameIsCapitalisedOnlyWhereTheRowSaysSo_data() {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("computer");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("body");

        QTest::addRow("capitalised") << "machine_offline" << "studio" << "Studio is offline." << "Try again when it's back online.";
        // ß has a two-letter uppercase form, so the name grows by one character: ßauna becomes
        // SSauna.
        QTest::addRow("sharp s grows") << "machine_busy" << QStringLiteral("\u00dfauna") << "SSauna is busy."
                                       << "Try again in a moment.";
        // Only the base letter is changed; the combining acute after it is kept.
        QTest::addRow("combining mark kept") << "permission_denied" << QStringLiteral("e\u0301tude")
                                             << QStringLiteral("E\u0301tude didn't allow this.")
                                             << "Check Veltrune's permissions on that computer.";
        // The expected first character is U+01C4, the uppercase letter, so a full uppercase
        // mapping is applied rather than title case.
        QTest::addRow("first of several characters") << "machine_offline" << QStringLiteral("\u01C6ungla")
                                                     << QStringLiteral("\u01C4ungla is offline.")
                                                     << "Try again when it's back online.";
        QTest::addRow("already capital") << "machine_busy" << "Studio" << "Studio is busy." << "Try again in a moment.";
        // With an empty name there is nothing to capitalise, and the title starts with a space.
        QTest::addRow("empty name") << "keep_awake_unsupported" << ""
                                    << " can't be kept awake from Veltrune." << none;
        QTest::addRow("unchanged") << "agent_upgrade_required" << "studio" << "Update Veltrune on studio to use this."
                                   << none;
        QTest::addRow("unchanged in both") << "sentinel_unsupported" << "studio"
                                           << "The recovery helper on studio can't do this yet."
                                           << "Update Veltrune on studio.";
        // The name is inserted literally: %1 or {c} inside it is not expanded again.
        QTest::addRow("name is not a pattern") << "sentinel_unavailable" << "%1 {c}"
                                               << "The recovery helper isn't responding on %1 {c}." << none;
    }
    void computerNameIsCapitalisedOnlyWhereTheRowSaysSo() {
        QFETCH(QString, code);
        QFETCH(QString, computer);
        QFETCH(QString, title);
        QFETCH(QString, body);

        // The 409 status plays no part here, because every code in these rows is listed.
        const ErrorCopy copy = HostedError::problem(HostedProblem::withCode(409, code)).copy(computer);
        QCOMPARE(copy.title, title);
        QCOMPARE(bodyOf(copy), body);
    }

    void plainCases_data() {
        QTest::addColumn<HostedError>("error");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("body");
        QTest::addColumn<Fix>("fix");
        QTest::addColumn<QString>("code");

        // Derived from ProductSite rather than written out, so the expected body follows the
        // configured site address.
        const QString download = ProductSite::typedAddress(ProductSite::page(QStringLiteral("/download")));
        // Offline and unreachable errors carry no code, so copy.code is absent and compares as the
        // sentinel.
        QTest::addRow("offline") << HostedError::offline() << "You're offline."
                                 << "Connect this Mac to the internet, then try again." << Fix::tryAgain << none;
        QTest::addRow("unreachable") << HostedError::unreachable() << "Can't reach Veltrune."
                                     << "Check this Mac's connection, then try again." << Fix::tryAgain << none;
        QTest::addRow("invalidResponse")
            << HostedError::invalidResponse() << "Update required."
            << "This version of Veltrune doesn't recognise something the server sent. Update the app to see it."
            << Fix::update << "invalid_response";
        QTest::addRow("signedOut") << HostedError::signedOut() << "Signed out." << "Sign in to continue."
                                   << Fix::signIn << "authentication_required";
        QTest::addRow("cancelled") << HostedError::cancelled() << "Cancelled." << none << Fix::none
                                   << "request_cancelled";
        QTest::addRow("agentMissing") << HostedError::agentMissing() << "Veltrune service isn't installed on this Mac."
                                      << "Reinstall Veltrune from " + download + ", then open this app again."
                                      << Fix::none << "agent_missing";
        // A one-line agent message short enough to need no cut becomes the body as given.
        QTest::addRow("agent") << HostedError::agent("launchctl said no") << "The Veltrune service didn't respond."
                               << "launchctl said no" << Fix::tryAgain << "agent_control_failed";
    }
    void plainCases() {
        QFETCH(HostedError, error);
        QFETCH(QString, title);
        QFETCH(QString, body);
        QFETCH(Fix, fix);
        QFETCH(QString, code);

        // The plain cases always speak of this Mac, whatever computer is named.
        const ErrorCopy copy = error.copy(QStringLiteral("studio"));
        QCOMPARE(copy.title, title);
        QCOMPARE(bodyOf(copy), body);
        QCOMPARE(copy.fix, fix);
        QCOMPARE(copy.code.value_or(none), code);
        // None of the errors in this table is informational.
        QVERIFY(!copy.informational);
    }

    // typedAddress gives host and path without a scheme. Checking for ", " right after /download
    // shows the sentence's comma follows the path directly, with no trailing slash.
    void downloadAddressIsTypedWithoutScheme() {
        const QString body = *HostedError::agentMissing().copy(QStringLiteral("this Mac")).body;
        QVERIFY(!body.contains(QStringLiteral("://")));
        QVERIFY(body.contains(QUrl(QStringLiteral(VELTRUNE_SITE_ORIGIN)).host() + QStringLiteral("/download, ")));
    }

    // An agent message becomes one line: trailing line breaks are dropped and the last line is
    // kept and trimmed. An empty result falls back to the moment copy, and longer text is cut to
    // 240 user-perceived characters.
    void agentMessage_data() {
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("body");

        const QString moment = QStringLiteral("Try again in a moment.");
        QTest::addRow("one line") << "failed to load" << "failed to load";
        // Besides LF and CR, the VT, FF, NEL, line separator and paragraph separator characters
        // all end a line here.
        QTest::addRow("two lines ended by LF") << "first\nsecond\n" << "second";
        QTest::addRow("CR LF") << "first\r\nsecond" << "second";
        QTest::addRow("CR") << "first\rsecond" << "second";
        QTest::addRow("VT and FF") << "a\vb\fc" << "c";
        QTest::addRow("NEL") << QStringLiteral("first\u0085second") << "second";
        QTest::addRow("line separator") << QStringLiteral("first\u2028second") << "second";
        QTest::addRow("paragraph separator") << QStringLiteral("first\u2029second\u2029") << "second";
        QTest::addRow("trimmed") << "  \t padded \t " << "padded";
        QTest::addRow("trailing blank lines") << "error: disk full\n\n\n" << "error: disk full";
        QTest::addRow("empty") << "" << moment;
        QTest::addRow("newlines only") << "\n\r\n\n" << moment;
        // Trailing empty lines are skipped, but a final line of spaces is not. It trims to empty
        // and so gives the fallback.
        QTest::addRow("last line blank") << "error: disk full\n   " << moment;
        QTest::addRow("blanks only") << "   " << moment;
        // The first 240 characters are kept; a message of exactly 240 is left whole.
        QTest::addRow("300 characters") << QString(300, QLatin1Char('x')) << QString(240, QLatin1Char('x'));
        QTest::addRow("240 characters") << QString(240, QLatin1Char('y')) << QString(240, QLatin1Char('y'));
        // Counting is by grapheme cluster, not UTF-16 unit. 240 e-plus-acute pairs are 480 units,
        // and each emoji is a surrogate pair.
        QTest::addRow("300 graphemes of two code units")
            << QStringLiteral("e\u0301").repeated(300) << QStringLiteral("e\u0301").repeated(240);
        QTest::addRow("300 emoji") << QStringLiteral("\U0001F600").repeated(300)
                                   << QStringLiteral("\U0001F600").repeated(240);
        // A family joined by zero-width joiners, and a flag of two regional indicators, are one
        // character each.
        const QString family = QStringLiteral("\U0001F468\u200D\U0001F469\u200D\U0001F467");
        QTest::addRow("300 joined emoji") << family.repeated(300) << family.repeated(240);
        const QString flag = QStringLiteral("\U0001F1E9\U0001F1EA");
        QTest::addRow("300 flags") << flag.repeated(300) << flag.repeated(240);
        // Trimming happens before the cut, so the two leading spaces do not use up any of the 240.
        QTest::addRow("trimmed before cutting") << "  " + QString(250, QLatin1Char('z')) << QString(240, QLatin1Char('z'));
        // The no-break space U+00A0 and the ideographic space U+3000 are trimmed as whitespace.
        QTest::addRow("no-break space trimmed") << QStringLiteral("\u00A0failed\u3000") << "failed";
    }
    void agentMessage() {
        QFETCH(QString, message);
        QFETCH(QString, body);

        QCOMPARE(bodyOf(HostedError::agent(message).copy(QStringLiteral("this Mac"))), body);
    }
};

QTEST_GUILESS_MAIN(HostedErrorCopyTest)
#include "tst_HostedErrorCopy.moc"
