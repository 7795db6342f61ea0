#include "VeltruneSetup/components/AlertPresenter.h"

#include <QMessageBox>
#include <QPointer>
#include <QPushButton>

#include <QCoroFuture>
#include <QFutureInterface>
#include <QPromise>

#include <memory>

namespace veltrune {

namespace {

AlertPresenter* installedPresenter = nullptr;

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
    promise.reset();
    co_await future;
    co_return future.resultCount() > 0 ? future.result() : dismissed;
}

void MessageBoxAlertPresenter::present(QWidget* parent, const Alert& alert, std::function<void(int)> done) {
    auto* box = new QMessageBox(alert.style == Alert::Style::warning ? QMessageBox::Warning : QMessageBox::NoIcon,
                                QString(), alert.message, QMessageBox::NoButton, parent ? parent->window() : nullptr);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(parent ? Qt::WindowModal : Qt::ApplicationModal);
    box->setInformativeText(alert.informativeText);

    QList<AlertButton> buttons = alert.buttons;
    if (buttons.isEmpty()) {
        buttons.append(AlertButton{QStringLiteral("OK"), AlertButton::Role::normal, true});
    }
    QList<QAbstractButton*> made;
    for (const AlertButton& button : buttons) {
        QPushButton* push = box->addButton(button.title, buttonRole(button.role));
        push->setAccessibleName(button.title);
        if (button.isDefault) {
            box->setDefaultButton(push);
        }
        if (button.role == AlertButton::Role::cancel) {
            box->setEscapeButton(push);
        }
        made.append(push);
    }

    auto answered = std::make_shared<bool>(false);
    QObject::connect(box, &QMessageBox::finished, box, [box, made, done, answered](int) {
        if (*answered) {
            return;
        }
        *answered = true;
        const int index = static_cast<int>(made.indexOf(box->clickedButton()));
        if (done) {
            done(index >= 0 ? index : AlertPresenter::dismissed);
        }
    });
    box->open();
}

} // namespace veltrune
