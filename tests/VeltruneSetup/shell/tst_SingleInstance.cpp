// One app per user: a second launch hands its arguments to the first over the private socket.
#include "VeltruneSetup/shell/SingleInstance.h"
#include "tests/support/PlantedFiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLocalSocket>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSet>
#include <QTest>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <future>
#include <stdexcept>
#include <thread>
#include <vector>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

using namespace veltrune;
using namespace veltrune::test;

class SingleInstanceTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init() {
        m_dir = std::make_unique<QTemporaryDir>();
        m_temporary = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid() && m_temporary->isValid());
        QFile::setPermissions(m_dir->path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    void aSecondLaunchForwardsItsLink() {
        SingleInstance first(folder());
        QVERIFY(first.listen());
        QSignalSpy received(&first, &SingleInstance::received);
        const QStringList arguments{QStringLiteral("veltrune://verify-email?token=abc"), QStringLiteral("--flag")};
        auto second = launchBeside(arguments, 2000, true);
        QVERIFY(finished(second));
        QVERIFY(second.get());
        QCOMPARE(received.count(), 1);
        QCOMPARE(received.first().first().toStringList(), arguments);
    }

    void noRunningInstance() {
        SingleInstance lonely(folder());
        QCOMPARE(lonely.forwardToRunning({QStringLiteral("x")}, 200), SingleInstance::Attempt::unreachable);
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
        auto third = launchBeside({QStringLiteral("veltrune://pair")}, 2000, true);
        QVERIFY(finished(third));
        QVERIFY(third.get());
        QCOMPARE(received.count(), 1);
        // The one that could not claim leaves the socket alone when it goes.
        SingleInstance(folder()).claim();
        QVERIFY(QFileInfo::exists(first.socketPath()));
    }

    // The claim is a lock on the private folder itself: it makes no file there.
    void theClaimIsTheFolderItself() {
        SingleInstance holder(folder());
        QCOMPARE(holder.folderPath(), privateFolder());
        QCOMPARE(holder.claim(), SingleInstance::Claim::holder);
        QCOMPARE(holder.claim(), SingleInstance::Claim::holder);
        QVERIFY(!holder.problem());
        QCOMPARE(QDir(privateFolder()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System | QDir::Hidden),
                 QStringList());
        QCOMPARE(SingleInstance::holderInThisProcess(), &holder);
    }

    // Whatever is found under the old lock's name in the private folder, one launch holds the
    // claim and the next one hands over to it.
    void aPlantedLockStillGivesOneHolder_data() {
        addPlantedRows();
    }
    void aPlantedLockStillGivesOneHolder() {
        QFETCH(QString, planted);
        const QString lock = QDir(privateFolder()).filePath(QStringLiteral("app.lock"));
        const QString elsewhere = m_dir->filePath(QStringLiteral("elsewhere"));
        if (plantingNeedsRoot(planted)) {
            QSKIP("giving a file to another user needs root");
        }
        QVERIFY(QDir().mkdir(privateFolder()));
        QVERIFY(plant(planted, lock, elsewhere));
        SingleInstance first(folder());
        QCOMPARE(first.claim(), SingleInstance::Claim::holder);
        QVERIFY(first.listen());
        SingleInstance second(folder());
        QCOMPARE(second.claim(), SingleInstance::Claim::taken);
        QSignalSpy received(&first, &SingleInstance::received);
        const QStringList arguments{QStringLiteral("veltrune://pair")};
        auto launch = launchBeside(arguments);
        QVERIFY(finished(launch));
        QVERIFY(launch.get());
        QTRY_COMPARE(received.count(), 1);
        QCOMPARE(received.first().first().toStringList(), arguments);
        // Nothing was made where a link pointed.
        if (planted == QLatin1String("dangling link")) {
            QVERIFY(!QFileInfo::exists(elsewhere));
        }
    }

    // Removing whatever sits in the private folder does not free the claim of the running app.
    void removingTheLockFileKeepsTheHolder() {
        SingleInstance first(folder());
        QVERIFY(first.listen());
        QSignalSpy received(&first, &SingleInstance::received);
        QDir inside(privateFolder());
        const QStringList entries = inside.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System | QDir::Hidden);
        QVERIFY(entries.contains(QStringLiteral("app.sock")));
        for (const QString& entry : entries) {
            QVERIFY(inside.remove(entry));
        }
        QCOMPARE(inside.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System | QDir::Hidden), QStringList());
        SingleInstance second(folder());
        QCOMPARE(second.claim(), SingleInstance::Claim::taken);
        QVERIFY(!second.listen());
        // The holder listens again, and a later launch is handed over to it.
        QTRY_VERIFY(QFileInfo::exists(first.socketPath()));
        QVERIFY(aLaunchIsTaken({QStringLiteral("veltrune://after")}));
        QTRY_COMPARE(received.count(), 1);
    }

    // A socket that answers is never removed, whoever listens on it.
    void aSocketThatAnswersIsNeverRemoved() {
        QVERIFY(QDir().mkdir(privateFolder()));
        const QByteArray path = QFile::encodeName(QDir(privateFolder()).filePath(QStringLiteral("app.sock")));
        const int listener = listenAt(path);
        QVERIFY(listener >= 0);
        const auto closeListener = qScopeGuard([listener] { ::close(listener); });
        struct stat before {};
        QCOMPARE(::stat(path.constData(), &before), 0);
        SingleInstance instance(folder());
        QVERIFY(instance.claim() != SingleInstance::Claim::holder || !instance.listen());
        struct stat after {};
        QCOMPARE(::stat(path.constData(), &after), 0);
        QCOMPARE(after.st_ino, before.st_ino);
    }

    // A launch turned away because the running app serves as many launches as it may, or holds
    // as many bytes from them as it may, tries again and is taken once there is room.
    void aLaunchTurnedAwayTriesAgain_data() {
        QTest::addColumn<bool>("byBytes");
        QTest::addRow("connections") << false;
        QTest::addRow("bytes") << true;
    }
    void aLaunchTurnedAwayTriesAgain() {
        QFETCH(bool, byBytes);
        SingleInstance first(folder());
        QVERIFY(first.listen());
        QList<QStringList> got;
        connect(&first, &SingleInstance::received, this, [&got](const QStringList& arguments) { got.append(arguments); });
        std::vector<std::unique_ptr<QLocalSocket>> busy;
        const int holders = byBytes ? 2 : SingleInstance::maximumConnections;
        for (int i = 0; i < holders; ++i) {
            auto socket = std::make_unique<QLocalSocket>();
            socket->connectToServer(first.socketPath());
            QVERIFY(socket->waitForConnected(2000));
            if (byBytes) {
                // Half the budget each, an argument not yet ended.
                socket->write(QByteArray(SingleInstance::maximumBufferedBytes / 2, 'a'));
                while (socket->bytesToWrite() > 0) {
                    QVERIFY(socket->waitForBytesWritten(2000));
                }
            }
            busy.push_back(std::move(socket));
        }
        QTRY_COMPARE(first.openConnections(), holders);
        if (byBytes) {
            QTRY_COMPARE(first.bufferedBytes(), SingleInstance::maximumBufferedBytes);
        }
        const QStringList arguments{QStringLiteral("veltrune://turned-away")};
        // Turned away with a word: "try again", never taken. (Past the count of connections, a
        // launch whose whole message is already there is taken at once: this one has sent
        // nothing yet.)
        if (byBytes) {
            auto once = attemptBeside(arguments, 2000);
            QVERIFY(finished(once));
            QCOMPARE(once.get(), SingleInstance::Attempt::turnedAway);
        } else {
            QLocalSocket silent;
            silent.connectToServer(first.socketPath());
            QVERIFY(silent.waitForConnected(2000));
            QTRY_COMPARE(silent.state(), QLocalSocket::UnconnectedState);
            QCOMPARE(silent.readAll(), SingleInstance::busy);
        }
        QVERIFY(!got.contains(arguments));
        auto launch = launchBeside(arguments);
        QTest::qWait(300);
        busy.clear();
        QVERIFY(finished(launch));
        QVERIFY(launch.get());
        QTRY_VERIFY(got.contains(arguments));
    }

    // The running app does not serve its socket (stopped): the launch does not count its
    // arguments as taken, and they reach the app once it goes on.
    void aLaunchBesideAStoppedHolderIsNotTaken() {
        SingleInstance holder(folder());
        QVERIFY(holder.listen());
        QSignalSpy received(&holder, &SingleInstance::received);
        const QStringList arguments{QStringLiteral("veltrune://verify-email?token=stopped")};
        SingleInstance later(folder());
        QElapsedTimer clock;
        clock.start();
        // This thread serves the holder's socket only after the launch has given up.
        QCOMPARE(later.handOver(arguments, 600), SingleInstance::HandOver::unanswered);
        QVERIFY(clock.elapsed() >= 500);
        QTRY_COMPARE(received.count(), 1);
        QCOMPARE(received.first().first().toStringList(), arguments);
    }

    // More launches than the app serves at once write to it while it is stopped, and give up:
    // once it goes on, every whole message already waiting is taken.
    void launchesThatWroteToAStoppedAppAllReachIt() {
        SingleInstance holder(folder());
        QVERIFY(holder.listen());
        QSet<QString> got;
        connect(&holder, &SingleInstance::received, this, [&got](const QStringList& arguments) {
            got.insert(arguments.join(u' '));
        });
        std::vector<std::future<SingleInstance::Attempt>> launches;
        const int count = SingleInstance::maximumConnections + 6;
        for (int i = 0; i < count; ++i) {
            launches.push_back(attemptBeside({QStringLiteral("veltrune://stopped-%1").arg(i)}, 300));
        }
        // This thread serves the holder only once every launch has given up.
        for (auto& launch : launches) {
            QCOMPARE(launch.get(), SingleInstance::Attempt::unanswered);
        }
        QTRY_COMPARE(got.size(), count);
        // Every connection closes in its own time, after its launch's message was taken.
        QTRY_COMPARE(holder.openConnections(), 0);
    }

    // Kept in the temporary folder because $XDG_RUNTIME_DIR could not be used, the app moves to
    // it once it can be (made private again, made again at a login): later launches look there
    // and find it.
    void theAppMovesToTheRuntimeFolderOnceItCanBeUsed_data() {
        QTest::addColumn<QString>("change");
        QTest::addRow("made private again") << QStringLiteral("0755");
        QTest::addRow("made again") << QStringLiteral("gone");
    }
    void theAppMovesToTheRuntimeFolderOnceItCanBeUsed() {
        QFETCH(QString, change);
        PrivateFolder::Places places;
        places.runtimeDirectory = m_dir->path();
        places.temporaryDirectory = m_temporary->path();
        const QByteArray runtime = QFile::encodeName(m_dir->path());
        if (change == QLatin1String("0755")) {
            QCOMPARE(::chmod(runtime.constData(), 0755), 0);
        } else {
            // Its parent goes with it (a session's folder at a logout), so it can't be made.
            places.runtimeDirectory = m_dir->filePath(QStringLiteral("session/run"));
        }
        const PrivateFolder chosen(places);
        SingleInstance holder(chosen);
        QVERIFY(holder.listen());
        QSignalSpy received(&holder, &SingleInstance::received);
        QVERIFY(!holder.socketPath().startsWith(*places.runtimeDirectory));
        if (change == QLatin1String("0755")) {
            QCOMPARE(::chmod(runtime.constData(), 0700), 0);
        } else {
            QVERIFY(QDir().mkpath(*places.runtimeDirectory));
            QVERIFY(QFile::setPermissions(*places.runtimeDirectory,
                                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        }
        const QString moved = QDir(*places.runtimeDirectory).filePath(QStringLiteral("veltrune/app.sock"));
        QTRY_VERIFY_WITH_TIMEOUT(holder.socketPath() == moved && QFileInfo::exists(moved), 6000);
        QVERIFY(holder.holdsClaim());
        QCOMPARE(SingleInstance(chosen).claim(), SingleInstance::Claim::taken);
        auto launch = std::async(std::launch::async, [chosen] {
            return SingleInstance(chosen).handOver({QStringLiteral("veltrune://moved")}, 5000);
        });
        QVERIFY(finished(launch));
        QCOMPARE(launch.get(), SingleInstance::HandOver::taken);
        QTRY_COMPARE(received.count(), 1);
    }

    // The app starts to quit while a launch's message waits, unread: the app takes nothing more,
    // and the launch finds the lock free and runs the app itself.
    void aLaunchDuringTheQuitRunsTheAppItself() {
        auto holder = std::make_unique<SingleInstance>(folder());
        QVERIFY(holder->listen());
        QSignalSpy received(holder.get(), &SingleInstance::received);
        auto launch = handOverBeside({QStringLiteral("veltrune://verify-email?token=quit")});
        // Connected and sent; this thread serves nothing yet.
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        holder->release();
        QVERIFY(finished(launch));
        QCOMPARE(launch.get(), SingleInstance::HandOver::claimed);
        QCOMPARE(received.count(), 0);
    }

    // Launches the quitting app was serving are told "busy" before it closes them.
    void theQuitTurnsAwayTheLaunchesBeingServed() {
        SingleInstance holder(folder());
        QVERIFY(holder.listen());
        QSignalSpy received(&holder, &SingleInstance::received);
        QLocalSocket socket;
        QVERIFY(sendAllButTheEnd(socket, holder.socketPath(), {QStringLiteral("veltrune://pair")}));
        QTRY_COMPARE(holder.openConnections(), 1);
        holder.release();
        QVERIFY(!holder.listening());
        QTRY_COMPARE(socket.state(), QLocalSocket::UnconnectedState);
        QCOMPARE(socket.readAll(), SingleInstance::busy);
        QCOMPARE(received.count(), 0);
        QVERIFY(!QFileInfo::exists(holder.socketPath()));
    }

    // What a launch makes of the peer on the socket. An app from before the "busy" answer takes
    // a launch's arguments and closes without a word; a frozen one keeps it waiting.
    void aLaunchReadsThePeersAnswer_data() {
        QTest::addColumn<QString>("peer");
        QTest::addColumn<int>("attempt");
        QTest::addRow("says ok") << QStringLiteral("ok") << int(SingleInstance::Attempt::taken);
        QTest::addRow("closes after the message") << QStringLiteral("close") << int(SingleInstance::Attempt::taken);
        QTest::addRow("says busy") << QStringLiteral("busy") << int(SingleInstance::Attempt::turnedAway);
        QTest::addRow("says something else") << QStringLiteral("other") << int(SingleInstance::Attempt::turnedAway);
        QTest::addRow("cuts its word short") << QStringLiteral("cut") << int(SingleInstance::Attempt::turnedAway);
        QTest::addRow("closes without reading") << QStringLiteral("unread") << int(SingleInstance::Attempt::turnedAway);
        QTest::addRow("says nothing") << QStringLiteral("nothing") << int(SingleInstance::Attempt::unanswered);
    }
    void aLaunchReadsThePeersAnswer() {
        QFETCH(QString, peer);
        QFETCH(int, attempt);
        QVERIFY(QDir().mkdir(privateFolder()));
        const QByteArray path = QFile::encodeName(QDir(privateFolder()).filePath(QStringLiteral("app.sock")));
        const int listener = listenAt(path);
        QVERIFY(listener >= 0);
        std::promise<void> launchEnded;
        std::thread app([listener, peer, ended = launchEnded.get_future()]() mutable {
            const int connection = ::accept(listener, nullptr, nullptr);
            if (peer == QLatin1String("unread")) {
                std::this_thread::sleep_for(std::chrono::milliseconds(200));
                ::close(connection);
                return;
            }
            QByteArray got;
            char buffer[256];
            for (ssize_t n; !SingleInstance::complete(got) && (n = ::read(connection, buffer, sizeof buffer)) > 0;) {
                got.append(buffer, n);
            }
            const QByteArray word = peer == QLatin1String("ok")     ? SingleInstance::acknowledgement
                                    : peer == QLatin1String("busy")  ? SingleInstance::busy
                                    : peer == QLatin1String("other") ? QByteArray("no\n")
                                    : peer == QLatin1String("cut")   ? QByteArray("bu")
                                                                     : QByteArray();
            if (!word.isEmpty() && ::write(connection, word.constData(), size_t(word.size())) < 0) {
                got.clear();
            }
            if (peer == QLatin1String("nothing")) {
                ended.wait_for(std::chrono::seconds(5));
            }
            ::close(connection);
        });
        SingleInstance launch(folder());
        const SingleInstance::Attempt result = launch.forwardToRunning({QStringLiteral("veltrune://pair")}, 500);
        launchEnded.set_value();
        app.join();
        ::close(listener);
        QCOMPARE(int(result), attempt);
    }

    // The folder or the socket goes under the running app: it listens again where later
    // launches look, and stays the only holder.
    void theAppListensAgainWhenItsFolderGoes_data() {
        QTest::addColumn<QString>("change");
        QTest::addRow("folder removed") << QStringLiteral("folder removed");
        QTest::addRow("folder renamed") << QStringLiteral("folder renamed");
        QTest::addRow("socket removed") << QStringLiteral("socket removed");
        QTest::addRow("socket replaced by a file") << QStringLiteral("socket replaced");
    }
    void theAppListensAgainWhenItsFolderGoes() {
        QFETCH(QString, change);
        SingleInstance holder(folder());
        QVERIFY(holder.listen());
        QSignalSpy received(&holder, &SingleInstance::received);
        const QString socket = holder.socketPath();
        if (change == QLatin1String("folder removed")) {
            QVERIFY(QDir(privateFolder()).removeRecursively());
        } else if (change == QLatin1String("folder renamed")) {
            QVERIFY(QDir().rename(privateFolder(), m_dir->filePath(QStringLiteral("moved"))));
        } else {
            QVERIFY(QFile::remove(socket));
            if (change == QLatin1String("socket replaced")) {
                QFile file(socket);
                QVERIFY(file.open(QIODevice::WriteOnly));
            }
        }
        QTRY_VERIFY(QFileInfo(socket).exists() && !QFileInfo(socket).isFile());
        QVERIFY(holder.holdsClaim());
        QCOMPARE(SingleInstance(folder()).claim(), SingleInstance::Claim::taken);
        QVERIFY(aLaunchIsTaken({QStringLiteral("veltrune://after")}));
        QTRY_COMPARE(received.count(), 1);
    }

    // The folder goes and no fresh one can be had at once (something else stands in its place):
    // the app keeps its claim meanwhile, so that no launch runs beside it, and claims the fresh
    // folder once one can be made.
    void theAppKeepsItsClaimUntilAFreshFolderIsHeld_data() {
        QTest::addColumn<QString>("inThePlace");
        QTest::addRow("a file") << QStringLiteral("file");
        QTest::addRow("a link") << QStringLiteral("link");
    }
    void theAppKeepsItsClaimUntilAFreshFolderIsHeld() {
        QFETCH(QString, inThePlace);
        SingleInstance holder(folder());
        QVERIFY(holder.listen());
        QSignalSpy received(&holder, &SingleInstance::received);
        QVERIFY(QDir(privateFolder()).removeRecursively());
        if (inThePlace == QLatin1String("file")) {
            QFile file(privateFolder());
            QVERIFY(file.open(QIODevice::WriteOnly));
        } else {
            QVERIFY(QDir().mkdir(m_dir->filePath(QStringLiteral("elsewhere"))));
            QVERIFY(QFile::link(m_dir->filePath(QStringLiteral("elsewhere")), privateFolder()));
        }
        QTest::qWait(300);
        QVERIFY(holder.holdsClaim());
        QCOMPARE(SingleInstance::holderInThisProcess(), &holder);
        QCOMPARE(SingleInstance(folder()).claim(), SingleInstance::Claim::unavailable);
        QVERIFY(QFile::remove(privateFolder()));
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(holder.socketPath()).exists() && holder.listening(), 6000);
        QVERIFY(holder.holdsClaim());
        QCOMPARE(SingleInstance(folder()).claim(), SingleInstance::Claim::taken);
        QVERIFY(aLaunchIsTaken({QStringLiteral("veltrune://after")}));
        QTRY_COMPARE(received.count(), 1);
    }

    // Listening fails once the claim is held (an app of before the lock answered on the socket
    // then): the holder keeps trying, and later launches reach it once it listens.
    void aHolderThatCouldNotListenTriesAgain() {
        SingleInstance holder(folder());
        QCOMPARE(holder.claim(), SingleInstance::Claim::holder);
        const int listener = listenAt(QFile::encodeName(holder.socketPath()));
        QVERIFY(listener >= 0);
        QTest::ignoreMessage(QtWarningMsg, "cannot listen for later launches: an app answers on the socket");
        QVERIFY(!holder.listen());
        ::close(listener);
        QSignalSpy received(&holder, &SingleInstance::received);
        QTRY_VERIFY_WITH_TIMEOUT(holder.listening(), 6000);
        QVERIFY(aLaunchIsTaken({QStringLiteral("veltrune://after")}));
        QTRY_COMPARE(received.count(), 1);
    }

    // Whenever the running app turns a launch away it says "busy" before it closes: only an app
    // from before that word closes without one, and then it has taken the arguments.
    void aLaunchTurnedAwayHearsBusy_data() {
        QTest::addColumn<QString>("launch");
        QTest::addRow("too slow") << QStringLiteral("slow");
        QTest::addRow("too long") << QStringLiteral("long");
        QTest::addRow("not heard") << QStringLiteral("refused");
    }
    void aLaunchTurnedAwayHearsBusy() {
        QFETCH(QString, launch);
        const bool refused = launch == QLatin1String("refused");
        SingleInstance first(folder(), [refused](qintptr) { return !refused; });
        QVERIFY(first.listen());
        QSignalSpy received(&first, &SingleInstance::received);
        if (launch == QLatin1String("slow")) {
            QTest::ignoreMessage(QtWarningMsg, "a launch took too long to send its arguments; ignored");
        } else if (launch == QLatin1String("long")) {
            QTest::ignoreMessage(QtWarningMsg, "a launch sent more than its arguments; ignored");
        } else {
            QTest::ignoreMessage(QtWarningMsg, "a launch of another user was refused");
        }
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        QVERIFY(fd >= 0);
        const auto closeFd = qScopeGuard([fd] { ::close(fd); });
        sockaddr_un address {};
        address.sun_family = AF_UNIX;
        const QByteArray path = QFile::encodeName(first.socketPath());
        std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
        QCOMPARE(::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        const QByteArray message = launch == QLatin1String("long") ? QByteArray(200 * 1024, 'x')
                                                                   : QByteArray("veltrune://pair", 15);
        // Sends what it can and reads what comes, serving the app, until the app has closed.
        QByteArray heard;
        qsizetype sent = 0;
        QElapsedTimer clock;
        clock.start();
        for (;;) {
            QVERIFY(clock.elapsed() < 10000);
            if (sent < message.size()) {
                const ssize_t count = ::send(fd, message.constData() + sent, size_t(message.size() - sent), MSG_NOSIGNAL);
                if (count > 0) {
                    sent += count;
                } else if (errno != EAGAIN) {
                    sent = message.size();
                }
            }
            char buffer[64];
            const ssize_t count = ::recv(fd, buffer, sizeof buffer, 0);
            if (count > 0) {
                heard.append(buffer, count);
            } else if (count == 0 || errno != EAGAIN) {
                break;
            }
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        }
        QCOMPARE(heard, SingleInstance::busy);
        QCOMPARE(received.count(), 0);
    }

    // An app whose folder went before it noticed, and another app runs in the new one: the
    // first one's quit leaves the other's socket alone.
    void aQuitLeavesAnotherAppsSocketAlone() {
        auto first = std::make_unique<SingleInstance>(folder());
        QVERIFY(first->listen());
        QVERIFY(QDir(privateFolder()).removeRecursively());
        SingleInstance second(folder());
        QVERIFY(second.listen());
        QSignalSpy received(&second, &SingleInstance::received);
        struct stat before {};
        QCOMPARE(::stat(QFile::encodeName(second.socketPath()).constData(), &before), 0);
        first.reset();
        struct stat after {};
        QCOMPARE(::stat(QFile::encodeName(second.socketPath()).constData(), &after), 0);
        QCOMPARE(after.st_ino, before.st_ino);
        auto launch = launchBeside({QStringLiteral("veltrune://second")});
        QVERIFY(finished(launch));
        QVERIFY(launch.get());
        QCOMPARE(received.count(), 1);
    }

    // Whatever stands under the socket's name when the app starts, it listens there; a
    // folder's contents are kept.
    void somethingInTheSocketsPlaceIsReplaced_data() {
        QTest::addColumn<QString>("kind");
        QTest::addRow("an empty folder") << QStringLiteral("empty folder");
        QTest::addRow("a folder with a file") << QStringLiteral("folder");
        QTest::addRow("a file") << QStringLiteral("file");
    }
    void somethingInTheSocketsPlaceIsReplaced() {
        QFETCH(QString, kind);
        QVERIFY(QDir().mkdir(privateFolder()));
        const QString socket = QDir(privateFolder()).filePath(QStringLiteral("app.sock"));
        if (kind == QLatin1String("file")) {
            QFile file(socket);
            QVERIFY(file.open(QIODevice::WriteOnly));
        } else {
            QVERIFY(QDir().mkdir(socket));
            if (kind == QLatin1String("folder")) {
                QFile file(socket + QStringLiteral("/kept"));
                QVERIFY(file.open(QIODevice::WriteOnly));
            }
        }
        SingleInstance holder(folder());
        QVERIFY(holder.listen());
        QSignalSpy received(&holder, &SingleInstance::received);
        auto launch = launchBeside({QStringLiteral("veltrune://pair")});
        QVERIFY(finished(launch));
        QVERIFY(launch.get());
        QCOMPARE(received.count(), 1);
        if (kind == QLatin1String("folder")) {
            const QStringList aside = QDir(privateFolder()).entryList({QStringLiteral("app.sock.*")}, QDir::Dirs);
            QCOMPARE(aside.size(), 1);
            QVERIFY(QFileInfo::exists(QDir(privateFolder()).filePath(aside.first() + QStringLiteral("/kept"))));
        }
    }

    // Without a private runtime folder every launch finds the temporary folder's private one:
    // one holder, and later launches hand over to it.
    void withoutAPrivateRuntimeTheTemporaryFolderIsShared_data() {
        QTest::addColumn<QString>("runtime");
        QTest::addRow("unset") << QStringLiteral("unset");
        QTest::addRow("open to others") << QStringLiteral("open");
        QTest::addRow("another user's") << QStringLiteral("foreign");
        QTest::addRow("too long for a socket") << QStringLiteral("long");
    }
    void withoutAPrivateRuntimeTheTemporaryFolderIsShared() {
        QFETCH(QString, runtime);
        PrivateFolder::Places places;
        places.runtimeDirectory = m_dir->path();
        places.temporaryDirectory = m_temporary->path();
        const QByteArray runtimeName = QFile::encodeName(m_dir->path());
        if (runtime == QLatin1String("unset")) {
            places.runtimeDirectory = QString();
        } else if (runtime == QLatin1String("open")) {
            QCOMPARE(::chmod(runtimeName.constData(), 0755), 0);
        } else if (runtime == QLatin1String("foreign")) {
            if (::geteuid() != 0) {
                QSKIP("giving a folder to another user needs root");
            }
            QCOMPARE(::chown(runtimeName.constData(), 65534, 65534), 0);
        } else {
            QString deep = m_dir->path();
            while (deep.size() < 100) {
                deep += QStringLiteral("/deeper");
                QVERIFY(QDir().mkdir(deep));
            }
            places.runtimeDirectory = deep;
        }
        const PrivateFolder shared(places);
        SingleInstance holder(shared);
        QVERIFY(holder.listen());
        QVERIFY(holder.socketPath().startsWith(m_temporary->path() + QStringLiteral("/runtime-")));
        QSignalSpy received(&holder, &SingleInstance::received);
        auto launch = std::async(std::launch::async, [shared] {
            SingleInstance later(shared);
            return later.claim() == SingleInstance::Claim::taken &&
                   later.handOver({QStringLiteral("veltrune://shared")}, 5000) == SingleInstance::HandOver::taken;
        });
        QVERIFY(finished(launch));
        QVERIFY(launch.get());
        QCOMPARE(received.count(), 1);
        QCOMPARE(::chown(runtimeName.constData(), ::geteuid(), ::getegid()), 0);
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
        auto launch = launchBeside({QStringLiteral("x")}, 2000, true);
        QVERIFY(finished(launch));
        QVERIFY(launch.get());
        QCOMPARE(received.count(), 1);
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
            const int listener = listenAt(path);
            if (listener < 0) {
                return;
            }
            const int peer = ::accept(listener, nullptr, nullptr);
            char buffer[1024];
            for (ssize_t n; !SingleInstance::complete(got) && (n = ::read(peer, buffer, sizeof buffer)) > 0;) {
                got.append(buffer, n);
            }
            if (::write(peer, SingleInstance::acknowledgement.constData(), size_t(SingleInstance::acknowledgement.size())) < 0) {
                got.clear();
            }
            ::close(peer);
            ::close(listener);
        });
        SingleInstance later(folder());
        QCOMPARE(later.claim(), SingleInstance::Claim::taken);
        const QStringList arguments{QStringLiteral("veltrune://verify-email?token=late")};
        const SingleInstance::HandOver handed = later.handOver(arguments, 5000);
        late.join();
        QCOMPARE(handed, SingleInstance::HandOver::taken);
        QCOMPARE(SingleInstance::decode(got), arguments);
    }

    void handOverGivesUpAfterItsTime() {
        SingleInstance holder(folder());
        QCOMPARE(holder.claim(), SingleInstance::Claim::holder);
        SingleInstance later(folder());
        QElapsedTimer clock;
        clock.start();
        QCOMPARE(later.handOver({QStringLiteral("x")}, 300), SingleInstance::HandOver::unanswered);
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
        // Closed while the launches served, taken in the same turn, are still within their time:
        // at the peer time-out those would have been turned away too.
        QTRY_COMPARE_WITH_TIMEOUT(closed(), extra, 10000);
        QCOMPARE(first.openConnections(), SingleInstance::maximumConnections);
    }

    // What the peers have sent and not yet finished is held only up to a shared budget.
    void bufferedBytesStayWithinTheBudget() {
        SingleInstance first(folder());
        QVERIFY(first.listen());
        QSignalSpy received(&first, &SingleInstance::received);
        std::vector<std::unique_ptr<QLocalSocket>> sockets;
        // Each message is within the per-launch limit and not yet ended; together they are far
        // past the budget.
        QByteArray message = SingleInstance::encode(QStringList(15, QString(8 * 1024, QLatin1Char('a'))));
        message.chop(1);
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
        QVERIFY(second.forwardToRunning({QStringLiteral("veltrune://pair")}, 300) != SingleInstance::Attempt::taken);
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

    // No private folder can be had (the temporary folder's one is another user's): no claim,
    // and the problem names that folder.
    void noPrivateFolderGivesNoClaim() {
        if (::geteuid() != 0) {
            QSKIP("giving a folder to another user needs root");
        }
        PrivateFolder::Places places;
        places.runtimeDirectory = QString();
        places.temporaryDirectory = m_temporary->path();
        const PrivateFolder nowhere(places);
        const QByteArray planted = QFile::encodeName(nowhere.fallbackBase());
        QCOMPARE(::mkdir(planted.constData(), 0700), 0);
        QCOMPARE(::chown(planted.constData(), 65534, 65534), 0);
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^no single-instance lock: ")));
        SingleInstance instance(nowhere);
        QCOMPARE(instance.claim(), SingleInstance::Claim::unavailable);
        QVERIFY(instance.problem());
        QCOMPARE(instance.problem()->fault, PrivateFolderProblem::Fault::otherOwner);
        QCOMPARE(instance.problem()->path, nowhere.fallbackBase());
        QCOMPARE(instance.problem()->fallbackReason, QStringLiteral("XDG_RUNTIME_DIR is not set"));
        QVERIFY(!instance.holdsClaim());
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^no single-instance lock: ")));
        QVERIFY(!instance.listen());
    }

    // What stands in the private folder's place is checked on the descriptor that is locked: a
    // real folder of the user's, not a link.
    void aFolderThatIsNotPrivateIsNotClaimed_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("fault");
        QTest::addRow("a link") << QStringLiteral("a link") << int(PrivateFolderProblem::Fault::link);
        QTest::addRow("a file") << QStringLiteral("a file") << int(PrivateFolderProblem::Fault::notFolder);
        QTest::addRow("of another user") << QStringLiteral("of another user")
                                         << int(PrivateFolderProblem::Fault::otherOwner);
    }
    void aFolderThatIsNotPrivateIsNotClaimed() {
        QFETCH(QString, kind);
        QFETCH(int, fault);
        const QString path = privateFolder();
        const QByteArray name = QFile::encodeName(path);
        if (kind == QLatin1String("a link")) {
            QCOMPARE(::mkdir(QFile::encodeName(m_dir->filePath(QStringLiteral("real"))).constData(), 0700), 0);
            QVERIFY(QFile::link(m_dir->filePath(QStringLiteral("real")), path));
        } else if (kind == QLatin1String("a file")) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
        } else {
            if (::geteuid() != 0) {
                QSKIP("giving a folder to another user needs root");
            }
            QCOMPARE(::mkdir(name.constData(), 0700), 0);
            QCOMPARE(::chown(name.constData(), 65534, 65534), 0);
        }
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^no single-instance lock: ")));
        SingleInstance instance(folder());
        QCOMPARE(instance.claim(), SingleInstance::Claim::unavailable);
        QCOMPARE(int(instance.problem()->fault), fault);
        QCOMPARE(instance.problem()->path, path);
        QCOMPARE(instance.folderPath(), path);
        QVERIFY(!instance.holdsClaim());
        QVERIFY(!QFileInfo::exists(m_dir->filePath(QStringLiteral("real/app.sock"))));
    }

    // The running app answers a whole message once it has taken it, and closes.
    void theRunningAppAnswersOnceItHasTheArguments() {
        SingleInstance first(folder());
        QVERIFY(first.listen());
        QSignalSpy received(&first, &SingleInstance::received);
        QLocalSocket socket;
        QVERIFY(sendAllButTheEnd(socket, first.socketPath(), {QStringLiteral("veltrune://pair")}));
        QTest::qWait(100);
        // Not yet ended: not taken, no answer.
        QCOMPARE(received.count(), 0);
        QCOMPARE(socket.bytesAvailable(), 0);
        socket.write(QByteArray(1, SingleInstance::messageEnd));
        socket.flush();
        QTRY_COMPARE(received.count(), 1);
        QTRY_COMPARE(socket.state(), QLocalSocket::UnconnectedState);
        QCOMPARE(socket.readAll(), SingleInstance::acknowledgement);
    }

    // A launch that goes before its message has ended hands over nothing.
    void aMessageWithoutItsEndIsNotTaken() {
        SingleInstance first(folder());
        QVERIFY(first.listen());
        QSignalSpy received(&first, &SingleInstance::received);
        QTest::ignoreMessage(QtWarningMsg, "a launch ended before sending all its arguments; ignored");
        QLocalSocket socket;
        socket.connectToServer(first.socketPath());
        QVERIFY(socket.waitForConnected(2000));
        socket.write(QByteArray("veltrune://cut\0", 15));
        socket.flush();
        socket.disconnectFromServer();
        QTest::qWait(300);
        QCOMPARE(first.openConnections(), 0);
        QCOMPARE(received.count(), 0);
    }

    void answers_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("answer");
        QTest::addRow("nothing yet") << QByteArray() << int(SingleInstance::Answer::incomplete);
        QTest::addRow("begun") << QByteArray("o") << int(SingleInstance::Answer::incomplete);
        QTest::addRow("whole") << QByteArray("ok\n") << int(SingleInstance::Answer::taken);
        QTest::addRow("more") << QByteArray("ok\nok\n") << int(SingleInstance::Answer::wrong);
        QTest::addRow("other") << QByteArray("no\n") << int(SingleInstance::Answer::wrong);
        QTest::addRow("a NUL") << QByteArray("\0", 1) << int(SingleInstance::Answer::wrong);
    }
    void answers() {
        QFETCH(QByteArray, bytes);
        QFETCH(int, answer);
        QCOMPARE(int(SingleInstance::answer(bytes)), answer);
    }

    void encodedMessagesEndOnce() {
        const QStringList arguments{QStringLiteral("a"), QString(), QStringLiteral("\u00e9")};
        const QByteArray message = SingleInstance::encode(arguments);
        QVERIFY(SingleInstance::complete(message));
        QVERIFY(!SingleInstance::complete(message.left(message.size() - 1)));
        QCOMPARE(message.count(SingleInstance::messageEnd), 1);
        QVERIFY(message.endsWith(SingleInstance::messageEnd));
        // Nothing after the end counts.
        QCOMPARE(SingleInstance::decode(message + QByteArray("b\0", 2)), arguments);
    }

    void limits_data() {
        QTest::addColumn<QStringList>("sent");
        QTest::addColumn<QStringList>("kept");
        QTest::addColumn<QString>("warning");
        const QString big(8 * 1024 + 1, QLatin1Char('a'));
        const QString edge(8 * 1024, QLatin1Char('b'));
        QStringList many;
        for (int i = 0; i < 20; ++i) {
            many.append(QString::number(i));
        }
        QTest::addRow("none") << QStringList{} << QStringList{} << QString();
        QTest::addRow("8 KiB kept") << QStringList{edge} << QStringList{edge} << QString();
        QTest::addRow("over 8 KiB dropped") << QStringList{QStringLiteral("a"), big, QStringLiteral("b")}
                                            << QStringList{QStringLiteral("a"), QStringLiteral("b")}
                                            << QStringLiteral("an argument longer than 8 KiB was dropped");
        QTest::addRow("past the 16th dropped") << many << many.mid(0, 16)
                                               << QStringLiteral("arguments past the 16th were dropped");
        QTest::addRow("empty argument kept") << QStringList{QString()} << QStringList{QString()} << QString();
        QTest::addRow("an argument with a NUL dropped")
            << QStringList{QStringLiteral("a"), QString(QStringLiteral("b")) + QChar(0) + QStringLiteral("c")}
            << QStringList{QStringLiteral("a")} << QStringLiteral("an argument holding a NUL character was dropped");
    }
    void limits() {
        QFETCH(QStringList, sent);
        QFETCH(QStringList, kept);
        QFETCH(QString, warning);
        QTest::failOnWarning(QRegularExpression(QStringLiteral("^(?!an argument|arguments past).*")));
        if (!warning.isEmpty()) {
            QTest::ignoreMessage(QtWarningMsg, qPrintable(warning));
        }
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
    // A socket listening at `path`, as an app would; -1 when it cannot be made.
    static int listenAt(const QByteArray& path) {
        const int listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address {};
        address.sun_family = AF_UNIX;
        std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
        if (::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(listener, 4) != 0) {
            ::close(listener);
            return -1;
        }
        return listener;
    }
    // A launch connected to `path` that has sent its message but for the end byte.
    static bool sendAllButTheEnd(QLocalSocket& socket, const QString& path, const QStringList& arguments) {
        socket.connectToServer(path);
        if (!socket.waitForConnected(2000)) {
            return false;
        }
        const QByteArray message = SingleInstance::encode(arguments);
        socket.write(message.left(message.size() - 1));
        return socket.flush();
    }

    // A later launch in a thread of its own, so that this thread goes on serving the running app.
    // `once`: a single attempt (forwardToRunning) instead of the hand-over with its retries.
    // True when the arguments were taken.
    std::future<bool> launchBeside(const QStringList& arguments, int budgetMs = 5000, bool once = false) const {
        return std::async(std::launch::async, [folder = folder(), arguments, budgetMs, once] {
            SingleInstance launch(folder);
            return once ? launch.forwardToRunning(arguments, budgetMs) == SingleInstance::Attempt::taken
                        : launch.handOver(arguments, budgetMs) == SingleInstance::HandOver::taken;
        });
    }
    // Whether a later launch, with its retries, has its arguments taken, serving this thread's
    // app meanwhile.
    bool aLaunchIsTaken(const QStringList& arguments) const {
        auto launch = launchBeside(arguments);
        return finished(launch) && launch.get();
    }
    // How one try of a later launch ends, in a thread of its own.
    std::future<SingleInstance::Attempt> attemptBeside(const QStringList& arguments, int timeoutMs) const {
        return std::async(std::launch::async, [folder = folder(), arguments, timeoutMs] {
            SingleInstance launch(folder);
            return launch.forwardToRunning(arguments, timeoutMs);
        });
    }
    // How a later launch's hand-over ends, in a thread of its own.
    std::future<SingleInstance::HandOver> handOverBeside(const QStringList& arguments, int budgetMs = 5000) const {
        return std::async(std::launch::async, [folder = folder(), arguments, budgetMs] {
            SingleInstance launch(folder);
            return launch.handOver(arguments, budgetMs);
        });
    }
    // Serves events until the launch has ended.
    template<typename T>
    static bool finished(std::future<T>& launch) {
        QElapsedTimer clock;
        clock.start();
        while (launch.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready) {
            if (clock.elapsed() > 15000) {
                return false;
            }
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        }
        return true;
    }

    // The private folder in this test's runtime folder, with a temporary folder of its own.
    PrivateFolder folder() const {
        PrivateFolder::Places places;
        places.runtimeDirectory = m_dir->path();
        places.temporaryDirectory = m_temporary->path();
        return PrivateFolder(places);
    }
    QString privateFolder() const { return m_dir->filePath(QStringLiteral("veltrune")); }

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<QTemporaryDir> m_temporary;
};

QTEST_GUILESS_MAIN(SingleInstanceTest)
#include "tst_SingleInstance.moc"
