// One app per user: a second launch hands its arguments to the first over the private socket.
#include "VeltruneSetup/shell/SingleInstance.h"

#include <QCoreApplication>
#include <QDir>
#include <QLocalSocket>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QRegularExpression>
#include <QTest>

#include <stdexcept>

using namespace veltrune;

class SingleInstanceTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init() {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
        QFile::setPermissions(m_dir->path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    void aSecondLaunchForwardsItsLink() {
        SingleInstance first(folder());
        QVERIFY(first.listen());
        QSignalSpy received(&first, &SingleInstance::received);
        SingleInstance second(folder());
        const QStringList arguments{QStringLiteral("veltrune://verify-email?token=abc"), QStringLiteral("--flag")};
        QVERIFY(second.forwardToRunning(arguments));
        QTRY_COMPARE(received.count(), 1);
        QCOMPARE(received.first().first().toStringList(), arguments);
    }

    void noRunningInstance() {
        SingleInstance lonely(folder());
        QVERIFY(!lonely.forwardToRunning({QStringLiteral("x")}, 200));
        // A socket file left behind by an instance that is gone does not stop the next one.
        QVERIFY(lonely.listen());
    }

    void aPeerOfAnotherUserIsRefused() {
        SingleInstance first(folder(), [](qintptr) { return false; });
        QVERIFY(first.listen());
        QSignalSpy received(&first, &SingleInstance::received);
        QTest::ignoreMessage(QtWarningMsg, "a launch of another user was refused");
        SingleInstance second(folder());
        second.forwardToRunning({QStringLiteral("veltrune://pair")});
        QTest::qWait(200);
        QCOMPARE(received.count(), 0);
    }

    void sameUserCheckReadsThePeer() {
        bool checked = false;
        bool same = false;
        SingleInstance listener(folder(), [&](qintptr fd) {
            checked = true;
            same = SingleInstance::sameUser(fd);
            return same;
        });
        QVERIFY(listener.listen());
        QLocalSocket socket;
        socket.connectToServer(listener.socketPath());
        QVERIFY(socket.waitForConnected(2000));
        QTRY_VERIFY(checked);
        QVERIFY(same);
    }

    void anUnsafeFolderGivesNoSocket() {
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^no single-instance socket: ")));
        SingleInstance instance([]() -> QString { throw std::runtime_error("the folder is open to others"); });
        QVERIFY(instance.socketPath().isEmpty());
        QVERIFY(!instance.listen());
        QVERIFY(!instance.forwardToRunning({}));
    }

    void limits_data() {
        QTest::addColumn<QStringList>("sent");
        QTest::addColumn<QStringList>("kept");
        const QString big(8 * 1024 + 1, QLatin1Char('a'));
        const QString edge(8 * 1024, QLatin1Char('b'));
        QStringList many;
        for (int i = 0; i < 20; ++i) {
            many.append(QString::number(i));
        }
        QTest::addRow("none") << QStringList{} << QStringList{};
        QTest::addRow("8 KiB kept") << QStringList{edge} << QStringList{edge};
        QTest::addRow("over 8 KiB dropped") << QStringList{QStringLiteral("a"), big, QStringLiteral("b")}
                                            << QStringList{QStringLiteral("a"), QStringLiteral("b")};
        QTest::addRow("past the 16th dropped") << many << many.mid(0, 16);
        QTest::addRow("empty argument kept") << QStringList{QString()} << QStringList{QString()};
    }
    void limits() {
        QFETCH(QStringList, sent);
        QFETCH(QStringList, kept);
        QTest::failOnWarning(QRegularExpression(QStringLiteral("^(?!an argument|arguments past).*")));
        QCOMPARE(SingleInstance::decode(SingleInstance::encode(sent)), kept);
    }

    void aCutMessageLosesOnlyItsLastArgument() {
        QCOMPARE(SingleInstance::decode(QByteArray("one\0two", 7)), QStringList{QStringLiteral("one")});
    }

    void anOverlongMessageIsIgnored() {
        SingleInstance first(folder());
        QVERIFY(first.listen());
        QSignalSpy received(&first, &SingleInstance::received);
        QTest::ignoreMessage(QtWarningMsg, "a launch sent more than its arguments; ignored");
        QLocalSocket socket;
        socket.connectToServer(first.socketPath());
        QVERIFY(socket.waitForConnected(2000));
        socket.write(QByteArray(200 * 1024, 'x'));
        socket.flush();
        QTRY_COMPARE(socket.state(), QLocalSocket::UnconnectedState);
        QTest::qWait(50);
        QCOMPARE(received.count(), 0);
    }

private:
    SingleInstance::FolderProvider folder() const {
        const QString path = m_dir->path();
        return [path] { return path; };
    }

    std::unique_ptr<QTemporaryDir> m_dir;
};

QTEST_GUILESS_MAIN(SingleInstanceTest)
#include "tst_SingleInstance.moc"
