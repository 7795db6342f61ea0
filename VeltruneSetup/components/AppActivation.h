#pragma once

#include <QObject>

namespace veltrune {

// The application became active (its window came to the front). Screens that re-check
// something on activation listen to becameActive() of the shared instance; the shell feeds it
// from the application's state, tests emit it directly.
class AppActivation : public QObject {
    Q_OBJECT
public:
    // The one instance the app and the screens share.
    static AppActivation& shared();

    // Emits becameActive(); for the application-state hook and for tests.
    void notifyBecameActive() { Q_EMIT becameActive(); }
    // Emits becameActive() whenever the application's state turns active (the shell calls it once).
    void followApplicationState();

Q_SIGNALS:
    void becameActive();

private:
    bool m_following = false;
};

} // namespace veltrune
