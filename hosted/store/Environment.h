#pragma once

#include "hosted/client/CancelToken.h"

#include <QDateTime>
#include <QString>
#include <QUrl>

#include <QCoroTask>

#include <cstdint>
#include <functional>
#include <memory>

namespace veltrune {

class AgentControlling;
class HostedAPI;
class KeyValueStore;
class LoginItemControlling;
class PasskeyAuthenticating;
class ReleaseChecking;
class RuntimeInstalling;
class TerminalLauncher;

// Everything outside the setup store that it talks to. The app builds exactly one; tests
// build one from fakes. The store receives it once and never replaces it.
struct Environment {
    // Waits `seconds`; throws Cancelled when the token fires before or during the wait.
    using Sleep = std::function<QCoro::Task<void>(double seconds, CancelToken token)>;

    // Every request to the hosted service.
    std::shared_ptr<HostedAPI> api;
    // The local agent service: its commands, health probe and jobs.
    std::shared_ptr<AgentControlling> agent;
    // The store's few persisted texts and flags (the same store the hosted client holds).
    std::shared_ptr<KeyValueStore> defaults;
    std::shared_ptr<PasskeyAuthenticating> passkeys;
    // Whether the app opens at login.
    std::shared_ptr<LoginItemControlling> loginItem;
    // The newest release of the app.
    std::shared_ptr<ReleaseChecking> releases;
    // The agent service that ships with the app.
    std::shared_ptr<RuntimeInstalling> runtime;
    // Offers to move the app to where it belongs; true means it is moving and start-up stops.
    // Main thread.
    std::function<QCoro::Task<bool>()> relocate = [] { return noRelocation(); };
    // This computer's name: sent with sign-ins, shown until a machine record is loaded, and the
    // argument of "enroll".
    QString macName = QStringLiteral("This Mac");
    // The app's own version.
    QString appVersion = QStringLiteral("0.0.0");
    // The store's only clock.
    std::function<QDateTime()> now = [] { return QDateTime::currentDateTimeUtc(); };
    // The store's only timer.
    Sleep sleep = [](double seconds, CancelToken token) { return defaultSleep(seconds, std::move(token)); };
    // Hands a link to the desktop's default handler. Main thread.
    std::function<void(const QUrl&)> openURL = [](const QUrl&) {};
    // Whether the store polls by itself (the e-mail confirmation, the pairing code of the phone
    // step). True in the app.
    bool autoPoll = false;

    // Runs a sign-in command in a terminal window (in place of a script file that the
    // desktop opens).
    std::shared_ptr<TerminalLauncher> terminal;

    // The default sleep's duration: `seconds` times 10^9 in double precision, truncated
    // toward zero. What is not a finite positive product counts as 0; a product of 2^64 or
    // more is the largest count.
    static std::uint64_t sleepNanoseconds(double seconds);
    // Suspends the calling task for sleepNanoseconds(seconds) on the event loop; throws
    // Cancelled when the token fires first (or has fired already).
    static QCoro::Task<void> defaultSleep(double seconds, CancelToken token);
    static QCoro::Task<bool> noRelocation();
};

} // namespace veltrune
