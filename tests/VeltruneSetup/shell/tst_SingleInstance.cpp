// One app per user: a second launch hands its arguments to the first over the private socket.
#include "VeltruneSetup/shell/SingleInstance.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLocalSocket>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QRegularExpression>
#include <QTest>

#include <cstring>
#include <stdexcept>
#include <thread>
#include <vector>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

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

    // A later launch never takes over the socket of a running one: the lock decides, and only
    // its holder touches the socket file.
    void aLaterLaunchDoesNotTakeOverALiveSocket() {
        SingleInstance first(folder());
        QVERIFY(first.listen());
        QSignalSpy received(&first, &SingleInstance::received);
        SingleInstance second(folder());
        QVERIFY(!second.listen());
        QCOMPARE(second.claim(), SingleInstance::Claim::taken);
        QVERIFY(QFileInfo::exists(first.socketPath()));
        SingleInstance third(folder());
        QVERIFY(third.forwardToRunning({QStringLiteral("veltrune://pair")}));
        QTRY_COMPARE(received.count(), 1);
        // The one that could not claim leaves the socket alone when it goes.
        SingleInstance(folder()).claim();
        QVERIFY(QFileInfo::exists(first.socketPath()));
    }

    void theLockIsAPrivateFile() {
        SingleInstance holder(folder());
        QCOMPARE(holder.claim(), SingleInstance::Claim::holder);
        QCOMPARE(holder.claim(), SingleInstance::Claim::holder);
        QCOMPARE(QFileInfo(holder.lockPath()).permissions() & (QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther |
                                                               QFile::WriteOther),
                 QFile::Permissions());
        QCOMPARE(SingleInstance::holderInThisProcess(), &holder);
    }

    void aLinkInPlaceOfTheLockIsRefused() {
        QFile::link(m_dir->filePath(QStringLiteral("elsewhere")), m_dir->filePath(QStringLiteral("app.lock")));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^no single-instance lock: ")));
        SingleInstance instance(folder());
        QCOMPARE(instance.claim(), SingleInstance::Claim::unavailable);
        QVERIFY(!QFileInfo::exists(m_dir->filePath(QStringLiteral("elsewhere"))));
    }

    void releaseLetsTheNextLaunchRun() {
        SingleInstance first(folder());
        QVERIFY(first.listen());
        first.release();
        QVERIFY(!QFileInfo::exists(first.socketPath()));
        QCOMPARE(SingleInstance::holderInThisProcess(), nullptr);
        SingleInstance next(folder());
        QVERIFY(next.listen());
        QSignalSpy received(&next, &SingleInstance::received);
        QVERIFY(SingleInstance(folder()).forwardToRunning({QStringLiteral("x")}));
        QTRY_COMPARE(received.count(), 1);
        // The one that gave up its claim can take it again once it is free.
        next.release();
        QVERIFY(first.listen());
    }

    // The holder has its lock but does not listen yet: a later launch tries again until it does.
    void handOverWaitsForAHolderStillStarting() {
        SingleInstance holder(folder());
        QCOMPARE(holder.claim(), SingleInstance::Claim::holder);
        const QByteArray path = QFile::encodeName(holder.socketPath());
        QByteArray got;
        std::thread late([&path, &got] {
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            const int listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
            sockaddr_un address {};
            address.sun_family = AF_UNIX;
            std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
            if (::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(listener, 4) != 0) {
                ::close(listener);
                return;
            }
            const int peer = ::accept(listener, nullptr, nullptr);
            char buffer[1024];
            for (ssize_t n; (n = ::read(peer, buffer, sizeof buffer)) > 0;) {
                got.append(buffer, n);
            }
            ::close(peer);
            ::close(listener);
        });
        SingleInstance later(folder());
        QCOMPARE(later.claim(), SingleInstance::Claim::taken);
        const QStringList arguments{QStringLiteral("veltrune://verify-email?token=late")};
        const bool handed = later.handOver(arguments, 5000);
        late.join();
        QVERIFY(handed);
        QCOMPARE(SingleInstance::decode(got), arguments);
    }

    void handOverGivesUpAfterItsTime() {
        SingleInstance holder(folder());
        QCOMPARE(holder.claim(), SingleInstance::Claim::holder);
        SingleInstance later(folder());
        QElapsedTimer clock;
        clock.start();
        QVERIFY(!later.handOver({QStringLiteral("x")}, 300));
        QVERIFY(clock.elapsed() >= 250);
        QVERIFY(clock.elapsed() < 2000);
    }

    // Connections past the limit are closed at once, not after the peer time-out.
    void connectionsPastTheLimitAreClosedAtOnce() {
        SingleInstance first(folder());
        QVERIFY(first.listen());
        QTest::ignoreMessage(QtWarningMsg, "too many launches at once; one was turned away");
        std::vector<std::unique_ptr<QLocalSocket>> sockets;
        const int extra = 12;
        for (int i = 0; i < SingleInstance::maximumConnections + extra; ++i) {
            auto socket = std::make_unique<QLocalSocket>();
            socket->connectToServer(first.socketPath());
            QVERIFY(socket->waitForConnected(2000));
            sockets.push_back(std::move(socket));
        }
        for (int i = 1; i < extra; ++i) {
            QTest::ignoreMessage(QtWarningMsg, "too many launches at once; one was turned away");
        }
        const auto closed = [&sockets] {
            int count = 0;
            for (const auto& socket : sockets) {
                socket->waitForReadyRead(0);
                count += socket->state() == QLocalSocket::UnconnectedState ? 1 : 0;
            }
            return count;
        };
        QElapsedTimer clock;
        clock.start();
        QTRY_COMPARE_WITH_TIMEOUT(closed(), extra, 1000);
        QVERIFY(clock.elapsed() < SingleInstance::peerTimeoutMs);
        QCOMPARE(first.openConnections(), SingleInstance::maximumConnections);
    }

    // What the peers have sent and not yet finished is held only up to a shared budget.
    void bufferedBytesStayWithinTheBudget() {
        SingleInstance first(folder());
        QVERIFY(first.listen());
        QSignalSpy received(&first, &SingleInstance::received);
        std::vector<std::unique_ptr<QLocalSocket>> sockets;
        // Each message is within the per-launch limit; together they are far past the budget.
        const QByteArray message = SingleInstance::encode(QStringList(15, QString(8 * 1024, QLatin1Char('a'))));
        QVERIFY(message.size() * SingleInstance::maximumConnections > 2 * SingleInstance::maximumBufferedBytes);
        qsizetype most = 0;
        for (int i = 0; i < SingleInstance::maximumConnections; ++i) {
            auto socket = std::make_unique<QLocalSocket>();
            socket->connectToServer(first.socketPath());
            QVERIFY(socket->waitForConnected(2000));
            socket->write(message);
            sockets.push_back(std::move(socket));
        }
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < 1000) {
            for (const auto& socket : sockets) {
                if (socket->state() == QLocalSocket::ConnectedState) {
                    socket->waitForBytesWritten(0);
                }
            }
            QCoreApplication::processEvents();
            most = qMax(most, first.bufferedBytes());
        }
        int dropped = 0;
        for (const auto& socket : sockets) {
            dropped += socket->state() == QLocalSocket::UnconnectedState ? 1 : 0;
        }
        QVERIFY2(most <= SingleInstance::maximumBufferedBytes, qPrintable(QString::number(most)));
        QVERIFY(dropped > 0);
        QCOMPARE(received.count(), 0);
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
