#include "desktop-driver/protocol/DriverError.h"

#include <QtTest>

using veltrune::driver::DriverError;

Q_DECLARE_METATYPE(DriverError)

class DriverErrorTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void startFailureLine_data() {
        QTest::addColumn<DriverError>("error");
        QTest::addColumn<QByteArray>("description");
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
        QCOMPARE(QByteArray(error.what()), description);
    }

    // The texts that put values together; the fixed ones are checked where they are used.
    void composedMessages_data() {
        QTest::addColumn<DriverError>("error");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("message");
        QTest::addRow("missing member") << DriverError::missing("title") << "bad-request" << "Missing title";
        QTest::addRow("unsupported version") << DriverError::unsupportedVersion("3.1") << "unsupported-version"
                                             << "Claude Desktop 3.1 is not a version Veltrune can drive yet";
        QTest::addRow("label missing") << DriverError::labelMissing(DriverError::renameControlDescription("Fix"))
                                       << "label-missing"
                                       << "Claude Desktop no longer shows the rename control for “Fix” where Veltrune "
                                          "expects it";
        QTest::addRow("picker") << DriverError::labelMissing(DriverError::pickerDescription("model")) << "label-missing"
                                << "Claude Desktop no longer shows its model picker where Veltrune expects it";
        QTest::addRow("ambiguous in project") << DriverError::ambiguousSession("Fix", std::string("api")) << "ambiguous"
                                              << "Claude Desktop shows more than one session named “Fix” in “api”; "
                                                 "rename one first";
        QTest::addRow("ambiguous anywhere") << DriverError::ambiguousSession("Fix", std::nullopt) << "ambiguous"
                                            << "Claude Desktop shows more than one session named “Fix”; rename one first";
        QTest::addRow("ambiguous project") << DriverError::ambiguousProject("api") << "ambiguous"
                                           << "Claude Desktop lists more than one “api” project";
        QTest::addRow("not listed") << DriverError::sessionNotListed("Fix") << "session-not-found"
                                    << "Claude Desktop's sidebar does not list “Fix” (archived or filtered out?)";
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
        QVERIFY(!error.sent());
    }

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
