#pragma once

#include <QList>
#include <QPointer>
#include <QString>

#include <QCoroTask>

#include <functional>

class QWidget;

namespace veltrune {

// One button of an alert.
struct AlertButton {
    enum class Role { normal, cancel, destructive };

    QString title;
    Role role = Role::normal;
    // Return chooses it.
    bool isDefault = false;

    bool operator==(const AlertButton&) const = default;
};

// A modal question or notice over a window: a message, an optional informative text and its
// buttons in order (none: a single "OK").
struct Alert {
    enum class Style { informational, warning };

    QString message;
    QString informativeText;
    QList<AlertButton> buttons;
    Style style = Style::informational;

    bool operator==(const Alert&) const = default;
};

// Shows alerts without blocking the event loop. The app uses window-modal message boxes; tests
// install a recording presenter and answer by hand. One presenter is current at a time.
class AlertPresenter {
public:
    // What the person chose: the index of a button in Alert::buttons, or `dismissed` (Escape or
    // the window closed without a cancel-role button to stand for it).
    static constexpr int dismissed = -1;

    virtual ~AlertPresenter() = default;

    // Shows `alert` over `parent`'s window and returns at once. `done` is called once with the
    // choice, unless `parent` is destroyed first (then never). Escape chooses the cancel-role
    // button when there is one.
    virtual void present(QWidget* parent, const Alert& alert, std::function<void(int choice)> done) = 0;

    // present() as a task: the choice, or `dismissed` when `parent` went away.
    QCoro::Task<int> ask(QWidget* parent, Alert alert);

    // The presenter in use: a message-box one until another is installed.
    static AlertPresenter& current();
    // Makes `presenter` current (nullptr: back to the message boxes). The caller keeps ownership.
    static void install(AlertPresenter* presenter);
};

// Window-modal QMessageBoxes opened with open().
class MessageBoxAlertPresenter final : public AlertPresenter {
public:
    void present(QWidget* parent, const Alert& alert, std::function<void(int choice)> done) override;
};

} // namespace veltrune
