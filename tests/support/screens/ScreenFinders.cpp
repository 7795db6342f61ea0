/*
 * Finds widgets in a screen the way a person would pick them out, and drives them as a person
 * would. Every search runs over root and all of its descendants in findChildren order. Where
 * several widgets match, the finders return the first shown one and fall back to the first hidden
 * one. click, typeText and pressKey each process pending events before returning, so the screen
 * has reacted by the time the test looks again.
 */
#include "tests/support/screens/ScreenFinders.h"

#include "VeltruneSetup/components/VTText.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

namespace veltrune::test {

namespace detail {
void reportSeveral(const QString& name, qsizetype count) {
    // qFail only records the failure; byObjectName still returns its first match.
    QTest::qFail(qPrintable(QStringLiteral("%1 widgets are named \"%2\"").arg(count).arg(name)), __FILE__, __LINE__);
}
} // namespace detail

namespace {

QList<QWidget*> withRoot(QWidget* root) {
    // Root comes first, because findChildren (recursive) leaves out the widget it is called on.
    QList<QWidget*> all{root};
    all.append(root->findChildren<QWidget*>());
    return all;
}

} // namespace

QList<QWidget*> allByAccessibleName(QWidget* root, const QString& name) {
    QList<QWidget*> found;
    for (QWidget* widget : withRoot(root)) {
        if (widget->accessibleName() == name) {
            found.append(widget);
        }
    }
    return found;
}

QWidget* byAccessibleName(QWidget* root, const QString& name) {
    const QList<QWidget*> found = allByAccessibleName(root, name);
    for (QWidget* widget : found) {
        if (isShown(widget)) {
            return widget;
        }
    }
    // When no match is shown, the first hidden one is returned so the test can still inspect it;
    // nullptr only when nothing matches.
    return found.isEmpty() ? nullptr : found.first();
}

QAbstractButton* button(QWidget* root, const QString& nameOrText) {
    QAbstractButton* hidden = nullptr;
    for (QWidget* widget : withRoot(root)) {
        auto* candidate = qobject_cast<QAbstractButton*>(widget);
        // A match on either the accessible name or the visible text is enough.
        if (!candidate || (candidate->accessibleName() != nameOrText && candidate->text() != nameOrText)) {
            continue;
        }
        if (isShown(candidate)) {
            return candidate;
        }
        // Only the first hidden match is kept, since a later shown match wins anyway.
        hidden = hidden ? hidden : candidate;
    }
    return hidden;
}

bool isShown(const QWidget* widget) {
    // isVisible is true only when the widget and all its ancestors are shown; null counts as not
    // shown.
    return widget && widget->isVisible();
}

QStringList shownTexts(QWidget* root) {
    QStringList texts;
    for (QWidget* widget : withRoot(root)) {
        if (!isShown(widget)) {
            continue;
        }
        // Each widget adds at most one text, from the first of these casts that succeeds.
        if (auto* label = qobject_cast<QLabel*>(widget)) {
            texts.append(label->text());
        } else if (auto* text = qobject_cast<VTText*>(widget)) {
            texts.append(text->text());
        } else if (auto* push = qobject_cast<QAbstractButton*>(widget)) {
            texts.append(push->text());
        }
    }
    // Drops empty texts, such as those of buttons that show only an icon.
    texts.removeAll(QString());
    return texts;
}

bool showsText(QWidget* root, const QString& text) {
    return shownTexts(root).contains(text);
}

void click(QWidget* widget) {
    if (!widget) {
        QTest::qFail("click: no widget", __FILE__, __LINE__);
        return;
    }
    // The message names the widget by its accessible name, or by its objectName when that is
    // empty, and reports hidden before disabled.
    if (!isShown(widget) || !widget->isEnabled()) {
        QTest::qFail(qPrintable(QStringLiteral("click: \"%1\" is %2")
                                    .arg(widget->accessibleName().isEmpty() ? widget->objectName() : widget->accessibleName(),
                                         isShown(widget) ? QStringLiteral("disabled") : QStringLiteral("hidden"))),
                     __FILE__, __LINE__);
        return;
    }
    if (auto* push = qobject_cast<QAbstractButton*>(widget)) {
        // Buttons are clicked through click(), which emits clicked without any mouse events; other
        // widgets get a left click at their centre.
        push->click();
    } else {
        QTest::mouseClick(widget, Qt::LeftButton, Qt::NoModifier, widget->rect().center());
    }
    QApplication::processEvents();
}

void typeText(QWidget* widget, const QString& text) {
    if (!widget) {
        QTest::qFail("typeText: no widget", __FILE__, __LINE__);
        return;
    }
    // Focuses first, as clicking into a field would, so that focus-dependent behaviour matches
    // real typing.
    widget->setFocus(Qt::OtherFocusReason);
    QTest::keyClicks(widget, text);
    QApplication::processEvents();
}

void pressKey(QWidget* widget, Qt::Key key, Qt::KeyboardModifiers modifiers) {
    // A null widget means the application's current focus widget.
    QWidget* target = widget ? widget : QApplication::focusWidget();
    if (!target) {
        QTest::qFail("pressKey: nothing has the focus", __FILE__, __LINE__);
        return;
    }
    QTest::keyClick(target, key, modifiers);
    QApplication::processEvents();
}

} // namespace veltrune::test
