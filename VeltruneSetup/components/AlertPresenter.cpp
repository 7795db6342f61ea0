/*
 * Shows alerts through one process-wide presenter: current() returns an installed presenter, or
 * else a message-box presenter held in a function-local static, and ask() turns any presenter's
 * callback-based present() into an awaitable task. MessageBoxAlertPresenter builds one
 * self-deleting QMessageBox per alert and maps each AlertButton role onto a box role. It picks the
 * escape and default buttons and opens the box without blocking. When the box finishes, the
 * clicked button's position in the alert's button list becomes the choice.
 */
#include "VeltruneSetup/components/AlertPresenter.h"

#include "VeltruneSetup/components/VTAccessibility.h"

#include <QMessageBox>
#include <QPointer>
#include <QPushButton>

#include <QCoroFuture>
#include <QFutureInterface>
#include <QPromise>

#include <algorithm>
#include <memory>

namespace veltrune {

namespace {

// Not owned here; install() only stores the pointer, so whoever installs a presenter must install
// nullptr again before destroying it.
AlertPresenter* installedPresenter = nullptr;

// Normal buttons, and any value outside the enum, take AcceptRole.
QMessageBox::ButtonRole buttonRole(AlertButton::Role role) {
    switch (role) {
    case AlertButton::Role::cancel:
        return QMessageBox::RejectRole;
    case AlertButton::Role::destructive:
        return QMessageBox::DestructiveRole;
    case AlertButton::Role::normal:
        break;
    }
    return QMessageBox::AcceptRole;
}

} // namespace

AlertPresenter& AlertPresenter::current() {
    static MessageBoxAlertPresenter boxes;
    return installedPresenter ? *installedPresenter : boxes;
}

void AlertPresenter::install(AlertPresenter* presenter) {
    installedPresenter = presenter;
}

QCoro::Task<int> AlertPresenter::ask(QWidget* parent, Alert alert) {
    auto promise = std::make_shared<QPromise<int>>();
    QFuture<int> future = promise->future();
    promise->start();
    // When `parent` goes first, `done` never runs and the last holder of the promise ends it
    // without a result.
    present(parent, alert, [promise](int choice) {
        promise->addResult(choice);
        promise->finish();
    });
    // Drops this frame's copy so that, if the presenter discards `done` without calling it, the
    // future can still finish; otherwise the await would never end.
    promise.reset();
    co_await future;
    // A future finished without a result means `done` never ran, which maps to dismissed.
    co_return future.resultCount() > 0 ? future.result() : dismissed;
}

void MessageBoxAlertPresenter::present(QWidget* parent, const Alert& alert, std::function<void(int)> done) {
    auto* box = new QMessageBox(alert.style == Alert::Style::warning ? QMessageBox::Warning : QMessageBox::NoIcon,
                                QString(), alert.message, QMessageBox::NoButton, parent ? parent->window() : nullptr);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(parent ? Qt::WindowModal : Qt::ApplicationModal);
    box->setInformativeText(alert.informativeText);

    // A copy, so the fallback OK is added without changing the caller's alert; a choice of 0 then
    // means that OK.
    QList<AlertButton> buttons = alert.buttons;
    if (buttons.isEmpty()) {
        buttons.append(AlertButton{QStringLiteral("OK"), AlertButton::Role::normal, true});
    }
    // An alert that can destroy something opens on its cancel button, so that a Return typed
    // ahead cancels; only without one does a default button take Return.
    const bool destructive = std::any_of(buttons.begin(), buttons.end(), [](const AlertButton& button) {
        return button.role == AlertButton::Role::destructive;
    });
    QList<QAbstractButton*> made;
    QPushButton* cancel = nullptr;
    QPushButton* preferred = nullptr;
    for (const AlertButton& button : buttons) {
        QPushButton* push = box->addButton(button.title, buttonRole(button.role));
        push->setAccessibleName(button.title);
        if (button.role == AlertButton::Role::cancel) {
            box->setEscapeButton(push);
            cancel = push;
        }
        // With a destructive button present, a destructive default is skipped: buttons [Delete
        // (destructive, default), Cancel (cancel)] end with Cancel as the default.
        if (button.isDefault && !(destructive && button.role == AlertButton::Role::destructive)) {
            preferred = push;
        }
        made.append(push);
    }
    if (destructive && cancel) {
        preferred = cancel;
    }
    if (preferred) {
        box->setDefaultButton(preferred);
    }
    // The icon is decoration: the message says it all.
    if (auto* icon = box->findChild<QWidget*>(QStringLiteral("qt_msgboxex_icon_label"))) {
        hideFromAccessibility(icon);
    }

    // The shared flag lets `done` run at most once for this box, even if finished is delivered
    // more than once.
    auto answered = std::make_shared<bool>(false);
    QObject::connect(box, &QMessageBox::finished, box, [box, made, done, answered](int) {
        if (*answered) {
            return;
        }
        *answered = true;
        // A clicked button not in `made`, or no button at all, gives -1 and is reported as
        // dismissed.
        const int index = static_cast<int>(made.indexOf(box->clickedButton()));
        if (done) {
            done(index >= 0 ? index : AlertPresenter::dismissed);
        }
    });
    // open() shows the box and returns at once; the answer arrives only through finished.
    box->open();
    if (preferred) {
        // Focus is set after the box is shown, so the preferred button holds the keyboard focus.
        preferred->setFocus(Qt::OtherFocusReason);
    }
}

} // namespace veltrune
