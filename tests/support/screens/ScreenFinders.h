#pragma once

#include <QAbstractButton>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QWidget>

namespace veltrune::test {

// The one widget below `root` (root included) of type T whose objectName is `name`; nullptr when
// there is none, and a test failure when there are several.
template <typename T = QWidget>
T* byObjectName(QWidget* root, const QString& name);

// Widgets below `root` (root included) whose accessible name is `name`.
QList<QWidget*> allByAccessibleName(QWidget* root, const QString& name);
// The one widget whose accessible name is `name`, preferring one a person can see; nullptr when
// there is none.
QWidget* byAccessibleName(QWidget* root, const QString& name);
// A button by its accessible name or its text; nullptr when there is none.
QAbstractButton* button(QWidget* root, const QString& nameOrText);

// Whether a person could see `widget`: it and every parent up to its window are visible.
bool isShown(const QWidget* widget);
// The texts a person sees below `root`: labels, VTText and buttons that are shown, in tree order.
QStringList shownTexts(QWidget* root);
// Whether `text` is among shownTexts(root).
bool showsText(QWidget* root, const QString& text);

// A person's click: fails the test when the widget is hidden or disabled (then nothing happens).
void click(QWidget* widget);
// Focuses `widget` and types `text` into it key by key.
void typeText(QWidget* widget, const QString& text);
// Sends one key to `widget` (the focus widget of its window when `widget` is null).
void pressKey(QWidget* widget, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);

// ---- template ------------------------------------------------------------------------------

namespace detail {
void reportSeveral(const QString& name, qsizetype count);
}

template <typename T>
T* byObjectName(QWidget* root, const QString& name) {
    QList<T*> found = root->findChildren<T*>(name);
    if (auto* self = dynamic_cast<T*>(root); self && root->objectName() == name) {
        found.prepend(self);
    }
    if (found.size() > 1) {
        detail::reportSeveral(name, found.size());
    }
    return found.isEmpty() ? nullptr : found.first();
}

} // namespace veltrune::test
