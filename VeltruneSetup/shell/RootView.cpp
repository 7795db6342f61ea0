/*
 * Picks the window's screen from the store's phase on every store change, and starts the store
 * once the first frame is on screen. The background's first paint, seen by an event filter, or
 * else a timer after the first show, calls startUp(). startUp() runs startThenRefresh() as the
 * view's long task. Incoming links run as separate tasks counted in m_linksInHand. sync() also
 * keeps the toasts and the signed-out sheet in step with the store.
 */
#include "VeltruneSetup/shell/RootView.h"

#include "VeltruneSetup/components/AppActivation.h"
#include "VeltruneSetup/components/AtmosphereBackground.h"
#include "VeltruneSetup/components/IdentityHolder.h"
#include "VeltruneSetup/components/VTToastHost.h"
#include "VeltruneSetup/dashboard/AppRouter.h"
#include "VeltruneSetup/dashboard/DashboardView.h"
#include "VeltruneSetup/panels/VTStepUpHost.h"
#include "VeltruneSetup/shell/LaunchView.h"
#include "VeltruneSetup/shell/SignedOutSheet.h"
#include "VeltruneSetup/wizard/WizardView.h"
#include "hosted/store/SetupStore.h"

#include <QTimer>
#include <QVBoxLayout>

#include <exception>

namespace veltrune {

namespace {

// The fallback delay from the first show to start-up, used when no paint of the background
// arrives.
constexpr int startAtTheLatestMs = 200;

// Gives each phase its own key for the holder, so a phase change brings a new screen; an
// out-of-range value counts as launching.
QString phaseIdentity(AppPhase phase) {
    switch (phase) {
    case AppPhase::launching:
        return QStringLiteral("launching");
    case AppPhase::setup:
        return QStringLiteral("setup");
    case AppPhase::dashboard:
        return QStringLiteral("dashboard");
    }
    return QStringLiteral("launching");
}

} // namespace

RootView::RootView(SetupStore& store, AppRouter& router, QWidget* parent)
    : QWidget(parent), m_store(store), m_router(router) {
    setObjectName(QStringLiteral("rootView"));
    // The backdrop is decoration, so it lies behind the screens rather than holding them: what
    // it held would be hidden from assistive technology with it.
    m_background = new AtmosphereBackground(this);
    m_background->lower();
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_screens = new IdentityHolder;
    m_screens->setObjectName(QStringLiteral("phaseHolder"));
    layout->addWidget(m_screens);

    m_toasts = new VTToastHost(
        this, [this] { return m_store.toast(); },
        [this](std::optional<VTToastMessage> value) {
            // The host clears the toast by passing no value; only that reaches the store, which
            // owns the toast.
            if (!value) {
                m_store.clearToast();
            }
        });
    m_stepUp = new VTStepUpHost(m_store, this);

    connect(&m_store, &SetupStore::changed, this, &RootView::sync);
    connect(&AppActivation::shared(), &AppActivation::becameActive, this, &RootView::becameActive);
    // Builds the first screen here, before any change signal has come.
    sync();

    m_background->installEventFilter(this);
}

void RootView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    m_background->setGeometry(rect());
}

void RootView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (m_startRequested) {
        return;
    }
    m_startRequested = true;
    // A window that never gets painted (mapped off screen) still starts, a moment later.
    QTimer::singleShot(startAtTheLatestMs, this, &RootView::startUp);
}

bool RootView::eventFilter(QObject* watched, QEvent* event) {
    // Every paint before start-up queues a call; startUp() runs its body only once and then
    // removes this filter.
    if (watched == m_background && event->type() == QEvent::Paint && !m_started) {
        // On a timer: the frame is finished and shown first, and what the window system queued
        // with it is handled, before the store's work (the keychain, the first requests) begins.
        QTimer::singleShot(0, this, &RootView::startUp);
    }
    return QWidget::eventFilter(watched, event);
}

void RootView::startUp() {
    if (m_started) {
        return;
    }
    m_started = true;
    m_background->removeEventFilter(this);
    m_tasks.start("start-up and refresh loop", [this](CancelToken stop) {
        return startThenRefresh(QPointer<SetupStore>(&m_store), stop);
    });
}

RootView::~RootView() {
    m_tasks.stop();
    delete m_signedOut;
}

SignedOutSheet* RootView::signedOutSheet() const {
    return m_signedOut.data();
}

QWidget* RootView::currentScreen() const {
    return m_screens->current();
}

QCoro::Task<void> RootView::startThenRefresh(QPointer<SetupStore> store, CancelToken stop) {
    if (!store) {
        co_return;
    }
    co_await store->start();
    // The store may be destroyed while the task is suspended, so the pointer is checked again; a
    // stop during start-up keeps the refresh loop from starting.
    if (!store || stop.isCancelled()) {
        co_return;
    }
    co_await store->runRefreshLoop(stop);
}

void RootView::handleIncoming(const QUrl& url) {
    // Counted before the task starts, so actingOnLinks() is true at once. With two links the count
    // is 2, and only the second to finish brings it to 0 and emits linksActedOn().
    ++m_linksInHand;
    launchTask(actOn(QPointer<RootView>(this), QPointer<SetupStore>(&m_store), url), "incoming link");
}

QCoro::Task<void> RootView::actOn(QPointer<RootView> self, QPointer<SetupStore> store, QUrl url) {
    // Counted down however the store's work ends, failing too.
    std::exception_ptr failure;
    try {
        if (store) {
            co_await store->handleIncoming(url);
        }
    } catch (...) {
        failure = std::current_exception();
    }
    // The view may have gone during the await; its count then went with it.
    if (self && --self->m_linksInHand == 0) {
        Q_EMIT self->linksActedOn();
    }
    if (failure) {
        // Rethrown after the count so that the task's runner still sees the failure.
        std::rethrow_exception(failure);
    }
}

void RootView::becameActive() {
    // Nothing is refreshed until start-up has left the launching phase.
    if (m_store.phase() == AppPhase::launching) {
        return;
    }
    launchTask(m_store.refresh(), "refresh on activation");
}

void RootView::sync() {
    const AppPhase phase = m_store.phase();
    m_screens->hold(phaseIdentity(phase), [this, phase]() -> QWidget* {
        switch (phase) {
        case AppPhase::launching:
            return new LaunchView(m_store.isBusy(StoreActivity::setUpMac));
        case AppPhase::setup:
            return new WizardView(m_store);
        case AppPhase::dashboard:
            return new DashboardView(m_store, m_router);
        }
        return nullptr;
    });
    // A launch view kept across syncs gets the current setting-up state in place.
    if (auto* launch = qobject_cast<LaunchView*>(m_screens->current())) {
        launch->setSettingUp(m_store.isBusy(StoreActivity::setUpMac));
    }
    m_toasts->sync();

    const std::optional<SignedOutNotice>& notice = m_store.signedOutNotice();
    // If the notice clears or changes from A to B, the sheet for A goes, and B then gets a fresh
    // sheet below.
    if (m_signedOut && (!notice || m_signedOut->notice().id != notice->id)) {
        // The sheet cannot be closed by the person: it goes with its notice.
        delete m_signedOut;
    }
    if (notice && !m_signedOut) {
        m_signedOut = new SignedOutSheet(m_store, *notice, this);
        m_signedOut->open();
    }
}

} // namespace veltrune
