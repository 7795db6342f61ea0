#pragma once

#include "VeltruneSetup/components/ViewTasks.h"

#include <QPointer>
#include <QUrl>
#include <QWidget>

namespace veltrune {

class AppRouter;
class AtmosphereBackground;
class IdentityHolder;
class LaunchView;
class SetupStore;
class SignedOutSheet;
class VTStepUpHost;
class VTToastHost;

// The content of the app's window: the atmosphere background behind, and by the store's phase the
// launch view, the wizard or the dashboard (a new screen on each phase change, no animation);
// the toasts and the step-up sheet of the whole window; the signed-out sheet while the store
// holds a notice (a new notice, a new sheet). It owns the app's one long task: the store's
// start-up, then its refresh loop, from when it is first shown until the view goes. Links go to the store at
// once, also while launching; each activation after launching refreshes.
class RootView : public QWidget {
    Q_OBJECT
public:
    RootView(SetupStore& store, AppRouter& router, QWidget* parent = nullptr);
    ~RootView() override;

    // Hands an incoming "veltrune:" link to the store.
    void handleIncoming(const QUrl& url);
    // Whether the store is still acting on a link it was handed (its request not yet answered).
    bool actingOnLinks() const { return m_linksInHand > 0; }

    QWidget* currentScreen() const;
    SignedOutSheet* signedOutSheet() const;
    // The start-up task's stop token (for tests).
    CancelToken lifetimeToken() const { return m_tasks.token(); }

Q_SIGNALS:
    // The store has acted on every link it was handed.
    void linksActedOn();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Starts the start-up task, once: after the first frame has been painted and shown, so the
    // launch view is on screen before the store's work begins (or a moment after the first show
    // at the latest).
    void startUp();
    void sync();
    void becameActive();
    static QCoro::Task<void> startThenRefresh(QPointer<SetupStore> store, CancelToken stop);
    static QCoro::Task<void> actOn(QPointer<RootView> self, QPointer<SetupStore> store, QUrl url);

    SetupStore& m_store;
    AppRouter& m_router;
    AtmosphereBackground* m_background;
    IdentityHolder* m_screens;
    VTToastHost* m_toasts;
    VTStepUpHost* m_stepUp;
    QPointer<SignedOutSheet> m_signedOut;
    ViewTasks m_tasks;
    bool m_startRequested = false;
    bool m_started = false;
    int m_linksInHand = 0;
};

} // namespace veltrune
