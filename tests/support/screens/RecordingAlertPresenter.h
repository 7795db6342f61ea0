#pragma once

#include "VeltruneSetup/components/AlertPresenter.h"

#include <QList>
#include <QPointer>
#include <QWidget>

#include <functional>

namespace veltrune::test {

// Records every alert and keeps it open until the test answers it. Installed while it lives.
class RecordingAlertPresenter final : public AlertPresenter {
public:
    struct Shown {
        Alert alert;
        QPointer<QWidget> parent;
        bool hadParent = false;
        std::function<void(int)> done;
        bool answered = false;
    };

    RecordingAlertPresenter();
    ~RecordingAlertPresenter() override;

    void present(QWidget* parent, const Alert& alert, std::function<void(int)> done) override;

    // Every alert shown so far, answered ones included.
    const QList<Shown>& shown() const { return m_shown; }
    // The alerts still open whose parent still lives.
    QList<Alert> open() const;
    // The newest open alert; fails the test (and returns an empty alert) when none is open.
    Alert last() const;

    // Answers the newest open alert with the button titled `title`; false when there is no open
    // alert or no such button.
    bool choose(const QString& title);
    // Answers the newest open alert as dismissed (Escape).
    bool dismiss();

private:
    int newestOpen() const;
    QList<Shown> m_shown;
};

} // namespace veltrune::test
