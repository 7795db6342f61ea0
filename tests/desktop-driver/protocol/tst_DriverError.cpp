/*
 * Checks the DriverError type: the fixed code and message each factory produces, the one-line
 * description used as the exception text, and which errors report that the action may already have
 * been sent. Data rows carry whole DriverError values through QTest columns and compare code(),
 * message() and sent() separately. Factories that take a title, folder or setting are checked in
 * their own table, since their text is assembled from the values given. A last case lists the
 * factories together and ties sent() to codes ending in -unconfirmed.
 */
#include "desktop-driver/protocol/DriverError.h"

#include <QtTest>

using veltrune::driver::DriverError;

// Lets QTest columns and QFETCH carry DriverError values; this needs the type to be copyable.
Q_DECLARE_METATYPE(DriverError)

class DriverErrorTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The description has one fixed shape: DriverError(code: "…", message: "…", sent: true or
    // false), with both texts quoted.
    void startFailureLine_data() {
        QTest::addColumn<DriverError>("error");
        QTest::addColumn<QByteArray>("description");
        // A startup failure reports sent: false.
        QTest::addRow("socket path") << DriverError::socketPathTooLong()
                                     << QByteArray("DriverError(code: \"startup\", message: \"Socket path too long\", sent: false)");
        QTest::addRow("sent") << DriverError::sendUnconfirmed()
                              << QByteArray("DriverError(code: \"send-unconfirmed\", message: \"Claude Desktop did not "
                                            "confirm the message was sent\", sent: true)");
        QTest::addRow("escapes") << DriverError("c", "a \"b\" \\ \n\t\x01 “é”")
                                 << QByteArray("DriverError(code: \"c\", message: \"a \\\"b\\\" \\\\ \\n\\t\\u{1} “é”\", "
                                               "sent: false)");
    }
    void startFailureLine() {
        QFETCH(DriverError, error);
        QFETCH(QByteArray, description);
        QCOMPARE(QByteArray::fromStdString(error.description()), description);
        // what() must give exactly the same text as description(), escaping included.
        QCOMPARE(QByteArray(error.what()), description);
    }

    void fixedMessages_data() {
        QTest::addColumn<DriverError>("error");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("sent");
        // Keeps each row on one line; sent defaults to false, so only rows that pass true expect
        // the error to count as sent. The message goes through QString::fromUtf8 because several
        // texts hold curly quotes.
        const auto row = [](const char* name, const DriverError& error, const char* code, const char* message,
                            bool sent = false) {
            QTest::addRow("%s", name) << error << QString(code) << QString::fromUtf8(message) << sent;
        };
        // All six startup failures share the code startup and differ only in their message.
        row("no random", DriverError::noSecureRandomSource(), "startup", "No secure random source");
        row("directory", DriverError::directoryNotOwned(), "startup",
            "Driver directory is not a directory owned by this user");
        row("socket", DriverError::socketFailed(), "startup", "socket() failed");
        row("path", DriverError::socketPathTooLong(), "startup", "Socket path too long");
        row("listen", DriverError::couldNotListen(), "startup", "Could not listen on the driver socket");
        row("descriptor", DriverError::couldNotWriteDescriptor(), "startup", "Could not write the driver descriptor");
        row("unauthorized", DriverError::unauthorized(), "unauthorized", "Unauthorized");
        row("internal", DriverError::internal(), "internal", "Driver failure");
        row("unknown operation", DriverError::unknownOperation(), "bad-request", "Unknown operation");
        row("missing target", DriverError::missingTarget(), "bad-request", "Missing target");
        row("unknown target", DriverError::unknownTarget(), "bad-request", "Unknown target");
        row("not trusted", DriverError::notTrusted(), "not-trusted",
            "Allow Veltrune Desktop Driver in System Settings > Privacy & Security > Accessibility");
        row("not running", DriverError::appNotRunning(), "app-not-running", "Claude Desktop is not running");
        // Both share the code app-not-running, so only the message tells a failed launch from an
        // app that is not running.
        row("not started", DriverError::appCouldNotStart(), "app-not-running", "Claude Desktop could not be started");
        row("app missing", DriverError::appMissing(), "app-missing", "Claude Desktop is not installed on this Mac");
        // labelMissing wraps a noun phrase from one of the description factories in one fixed
        // sentence, "… no longer shows X where … expects it"; each row here pins one phrase.
        row("code window", DriverError::labelMissing(DriverError::codeWindowDescription()), "label-missing",
            "Claude Desktop no longer shows its Code window (sidebar and session list) where Veltrune expects it");
        row("sidebar", DriverError::labelMissing(DriverError::sidebarDescription()), "label-missing",
            "Claude Desktop no longer shows its sidebar where Veltrune expects it");
        row("composer", DriverError::labelMissing(DriverError::composerDescription()), "label-missing",
            "Claude Desktop no longer shows its prompt composer where Veltrune expects it");
        row("send button", DriverError::labelMissing(DriverError::sendButtonDescription()), "label-missing",
            "Claude Desktop no longer shows an enabled Send button where Veltrune expects it");
        row("title field", DriverError::labelMissing(DriverError::titleFieldDescription()), "label-missing",
            "Claude Desktop no longer shows the session title field where Veltrune expects it");
        row("archive item", DriverError::labelMissing(DriverError::archiveItemDescription()), "label-missing",
            "Claude Desktop no longer shows an Archive item in the session menu where Veltrune expects it");
        row("no longer listed", DriverError::sessionNotListedAnyMore("Fix"), "session-not-found",
            "Claude Desktop's sidebar does not list \u201CFix\u201D");
        row("not opened", DriverError::sessionNotOpened("Fix"), "navigation-failed",
            "Claude Desktop did not open \u201CFix\u201D");
        row("new session", DriverError::newSessionNotOpened(), "navigation-failed",
            "Claude Desktop did not open a new session");
        row("composer busy", DriverError::composerBusy(), "composer-busy",
            "Claude Desktop's composer already holds unsent text; Veltrune will not overwrite it");
        row("compose failed", DriverError::composeFailed(), "compose-failed",
            "Claude Desktop did not accept the message text");
        // focusLostWhileTyping shares the code compose-failed with composeFailed; only the message
        // says that nothing was sent.
        row("focus lost while typing", DriverError::focusLostWhileTyping(), "compose-failed",
            "Claude Desktop lost the keyboard focus while Veltrune was typing; nothing was sent");
        row("guard changed", DriverError::guardChanged(), "guard-changed",
            "Claude Desktop changed to another session or folder while Veltrune was typing; nothing was sent");
        // The first row to pass true: sent is set here and on the other -unconfirmed rows only.
        row("send unconfirmed", DriverError::sendUnconfirmed(), "send-unconfirmed",
            "Claude Desktop did not confirm the message was sent", true);
        row("no stop control", DriverError::notRunning("Fix"), "not-running",
            "Claude Desktop shows no Stop control for \u201CFix\u201D");
        row("stop unconfirmed", DriverError::stopUnconfirmed(), "stop-unconfirmed",
            "Claude Desktop did not confirm the stop", true);
        row("interaction gone", DriverError::interactionGone(), "interaction-gone",
            "Claude Desktop no longer shows that request");
        // Shares the code interaction-gone with interactionGone, with its own message.
        row("interaction changed", DriverError::interactionChanged(), "interaction-gone",
            "Claude Desktop shows a different request now");
        // These three share the code option-missing; the label given is quoted in the message.
        row("request button", DriverError::requestButtonMissing("Allow"), "option-missing",
            "Claude Desktop's request has no \u201CAllow\u201D button");
        row("question option", DriverError::questionOptionMissing("Yes"), "option-missing",
            "Claude Desktop's question has no \u201CYes\u201D option");
        row("free text", DriverError::freeTextFieldMissing(), "option-missing",
            "Claude Desktop's question has no free-text field");
        row("answer unconfirmed", DriverError::answerUnconfirmed(), "answer-unconfirmed",
            "Claude Desktop did not confirm the answer", true);
        row("rename unconfirmed", DriverError::renameUnconfirmed(), "rename-unconfirmed",
            "Claude Desktop did not confirm the new title", true);
        row("archive unconfirmed", DriverError::archiveUnconfirmed(), "archive-unconfirmed",
            "Claude Desktop did not confirm the archive", true);
    }
    void fixedMessages() {
        QFETCH(DriverError, error);
        QFETCH(QString, code);
        QFETCH(QString, message);
        QFETCH(bool, sent);
        QCOMPARE(QString::fromStdString(error.code()), code);
        QCOMPARE(QString::fromStdString(error.message()), message);
        QCOMPARE(error.sent(), sent);
    }

    // The texts that put values together.
    void composedMessages_data() {
        QTest::addColumn<DriverError>("error");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("message");
        // The same error Arguments::requiredString raises: bad-request with "Missing" followed by
        // the member name.
        QTest::addRow("missing member") << DriverError::missing("title") << "bad-request" << "Missing title";
        QTest::addRow("unsupported version") << DriverError::unsupportedVersion("3.1") << "unsupported-version"
                                             << "Claude Desktop 3.1 is not a version Veltrune can drive yet";
        // renameControlDescription quotes the session title, while pickerDescription puts the
        // picker name in unquoted, as in "its model picker".
        QTest::addRow("label missing") << DriverError::labelMissing(DriverError::renameControlDescription("Fix"))
                                       << "label-missing"
                                       << "Claude Desktop no longer shows the rename control for “Fix” where Veltrune "
                                          "expects it";
        QTest::addRow("picker") << DriverError::labelMissing(DriverError::pickerDescription("model")) << "label-missing"
                                << "Claude Desktop no longer shows its model picker where Veltrune expects it";
        // With a project name the message adds "in" and the quoted project; with nullopt that
        // clause is dropped entirely.
        QTest::addRow("ambiguous in project") << DriverError::ambiguousSession("Fix", std::string("api")) << "ambiguous"
                                              << "Claude Desktop shows more than one session named “Fix” in “api”; "
                                                 "rename one first";
        QTest::addRow("ambiguous anywhere") << DriverError::ambiguousSession("Fix", std::nullopt) << "ambiguous"
                                            << "Claude Desktop shows more than one session named “Fix”; rename one first";
        QTest::addRow("ambiguous project") << DriverError::ambiguousProject("api") << "ambiguous"
                                           << "Claude Desktop lists more than one “api” project";
        QTest::addRow("not listed") << DriverError::sessionNotListed("Fix") << "session-not-found"
                                    << "Claude Desktop's sidebar does not list “Fix” (archived or filtered out?)";
        // The first value is the folder the new session shows and the second is the one wanted;
        // nullopt is shown as the words no folder inside the same quotes.
        QTest::addRow("folder mismatch") << DriverError::folderMismatch(std::string("web"), "api") << "folder-mismatch"
                                         << "Claude Desktop's new session is set to “web”, not “api”";
        QTest::addRow("no folder") << DriverError::folderMismatch(std::nullopt, "api") << "folder-mismatch"
                                   << "Claude Desktop's new session is set to “no folder”, not “api”";
        QTest::addRow("project not found") << DriverError::projectNotFound("api") << "project-not-found"
                                           << "Claude Desktop's sidebar has no “api” project yet; open that folder in "
                                              "Claude Desktop once";
        QTest::addRow("confirmation") << DriverError::confirmationRequired("Fix") << "confirmation-required"
                                      << "Claude Desktop asks for confirmation before archiving “Fix”; archive it in "
                                         "the app";
        // settingUnavailable quotes the value, while settingFailed puts it bare: "switch its
        // effort to High".
        QTest::addRow("setting unavailable") << DriverError::settingUnavailable("effort", "High") << "setting-unavailable"
                                             << "Claude Desktop's effort menu has no “High”";
        QTest::addRow("setting failed") << DriverError::settingFailed("effort", "High") << "setting-failed"
                                        << "Claude Desktop did not switch its effort to High";
    }
    void composedMessages() {
        QFETCH(DriverError, error);
        QFETCH(QString, code);
        QFETCH(QString, message);
        QCOMPARE(QString::fromStdString(error.code()), code);
        QCOMPARE(QString::fromStdString(error.message()), message);
        // No composed error counts as sent.
        QVERIFY(!error.sent());
    }

    // Builds 32 errors from the factories and checks that sent() is true exactly for codes ending
    // in -unconfirmed. The total of 5 pins send, stop, answer, rename and archive as the only such
    // codes in this list, so adding another -unconfirmed factory here means raising that count.
    void onlyUnconfirmedCodesAreSent() {
        const std::vector<DriverError> errors = {
            DriverError::noSecureRandomSource(), DriverError::directoryNotOwned(), DriverError::socketFailed(),
            DriverError::socketPathTooLong(), DriverError::couldNotListen(), DriverError::couldNotWriteDescriptor(),
            DriverError::unauthorized(), DriverError::internal(), DriverError::unknownOperation(),
            DriverError::missingTarget(), DriverError::unknownTarget(), DriverError::notTrusted(),
            DriverError::appNotRunning(), DriverError::appCouldNotStart(), DriverError::appMissing(),
            DriverError::sessionNotListedAnyMore("t"), DriverError::sessionNotOpened("t"),
            DriverError::newSessionNotOpened(), DriverError::composerBusy(), DriverError::composeFailed(),
            DriverError::guardChanged(), DriverError::sendUnconfirmed(), DriverError::notRunning("t"),
            DriverError::stopUnconfirmed(), DriverError::interactionGone(), DriverError::interactionChanged(),
            DriverError::requestButtonMissing("l"), DriverError::questionOptionMissing("l"),
            DriverError::freeTextFieldMissing(), DriverError::answerUnconfirmed(), DriverError::renameUnconfirmed(),
            DriverError::archiveUnconfirmed()};
        int sent = 0;
        for (const DriverError& error : errors) {
            // Every factory must give a code; an empty one would also end in no suffix and slip
            // past the check below.
            QVERIFY(!error.code().empty());
            const bool unconfirmed = QString::fromStdString(error.code()).endsWith("-unconfirmed");
            QCOMPARE(error.sent(), unconfirmed);
            sent += error.sent() ? 1 : 0;
        }
        QCOMPARE(sent, 5);
    }
};

QTEST_GUILESS_MAIN(DriverErrorTest)
#include "tst_DriverError.moc"
