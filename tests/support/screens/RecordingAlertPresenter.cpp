/*
 * Stands in for the app's alert presenter in screen tests. While it lives it is the installed
 * presenter, each present call is recorded with its completion, and nothing is answered until the
 * test calls choose or dismiss. An alert counts as open while it is unanswered and, when it was
 * given a parent, while that parent still exists; choose, dismiss and last all act on the newest
 * such alert.
 */
#include "tests/support/screens/RecordingAlertPresenter.h"

#include <QTest>

namespace veltrune::test {

RecordingAlertPresenter::RecordingAlertPresenter() {
    AlertPresenter::install(this);
}

RecordingAlertPresenter::~RecordingAlertPresenter() {
    AlertPresenter::install(nullptr);
}

void RecordingAlertPresenter::present(QWidget* parent, const Alert& alert, std::function<void(int)> done) {
    // hadParent is kept apart because a null QPointer cannot tell "no parent" from "parent
    // deleted".
    m_shown.append(Shown{alert, QPointer<QWidget>(parent), parent != nullptr, std::move(done), false});
}

int RecordingAlertPresenter::newestOpen() const {
    // Walks back from the newest; with an empty list the start is -1 (qsizetype is signed), so the
    // loop never runs.
    for (auto i = m_shown.size() - 1; i >= 0; --i) {
        const Shown& shown = m_shown[i];
        if (!shown.answered && (!shown.hadParent || shown.parent)) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

QList<Alert> RecordingAlertPresenter::open() const {
    QList<Alert> alerts;
    for (const Shown& shown : m_shown) {
        if (!shown.answered && (!shown.hadParent || shown.parent)) {
            alerts.append(shown.alert);
        }
    }
    return alerts;
}

Alert RecordingAlertPresenter::last() const {
    const int index = newestOpen();
    if (index < 0) {
        // qFail only records the failure and returns, so the caller goes on with an empty Alert.
        QTest::qFail("no alert is open", __FILE__, __LINE__);
        return {};
    }
    return m_shown[index].alert;
}

bool RecordingAlertPresenter::choose(const QString& title) {
    const int index = newestOpen();
    if (index < 0) {
        return false;
    }
    Shown& shown = m_shown[index];
    for (int button = 0; button < shown.alert.buttons.size(); ++button) {
        if (shown.alert.buttons[button].title == title) {
            // Marked answered before done runs, so an alert that the completion opens becomes the
            // newest open one and this one cannot be answered twice.
            shown.answered = true;
            if (shown.done) {
                shown.done(button);
            }
            return true;
        }
    }
    // An alert without buttons is answered by "OK" with index 0.
    if (shown.alert.buttons.isEmpty() && title == QStringLiteral("OK")) {
        shown.answered = true;
        if (shown.done) {
            shown.done(0);
        }
        return true;
    }
    return false;
}

bool RecordingAlertPresenter::dismiss() {
    const int index = newestOpen();
    if (index < 0) {
        return false;
    }
    Shown& shown = m_shown[index];
    shown.answered = true;
    // The first cancel-role button is used, or dismissed when there is none.
    int choice = AlertPresenter::dismissed;
    for (int button = 0; button < shown.alert.buttons.size(); ++button) {
        if (shown.alert.buttons[button].role == AlertButton::Role::cancel) {
            choice = button;
            break;
        }
    }
    if (shown.done) {
        shown.done(choice);
    }
    return true;
}

} // namespace veltrune::test
