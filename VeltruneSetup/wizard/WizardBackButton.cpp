/*
 * Ties the back button's visibility and its action to SetupFlow::previous for the store's current
 * step and sign-in state. sync re-evaluates visibility on each store change. goBack checks again
 * before calling store.back(), so a click or shortcut that arrives when there is no previous step
 * does nothing.
 */
#include "VeltruneSetup/wizard/WizardBackButton.h"

#include "hosted/store/SetupFlow.h"
#include "hosted/store/SetupStore.h"

#include <QShortcut>

namespace veltrune {

WizardBackButton::WizardBackButton(SetupStore& store, QWidget* parent)
    : VTButton(QStringLiteral("Back"), Style::bordered, ControlSize::large, parent), m_store(store) {
    setObjectName(QStringLiteral("backButton"));
    setSymbol(QStringLiteral("chevron.left"));
    connect(this, &QAbstractButton::clicked, this, &WizardBackButton::goBack);
    for (const QKeySequence& keys : shortcuts()) {
        // Window-wide, but only while this button is shown and enabled.
        auto* shortcut = new QShortcut(keys, this, nullptr, nullptr, Qt::WindowShortcut);
        connect(shortcut, &QShortcut::activated, this, &WizardBackButton::goBack);
    }
    connect(&m_store, &SetupStore::changed, this, &WizardBackButton::sync);
    sync();
}

QList<QKeySequence> WizardBackButton::shortcuts() {
    return {QKeySequence(Qt::CTRL | Qt::Key_BracketLeft), QKeySequence(Qt::ALT | Qt::Key_Left)};
}

void WizardBackButton::sync() {
    const bool shown = SetupFlow::previous(m_store.step(), m_store.signedIn()).has_value();
    // Compares with isHidden first, so an unchanged state causes no show or hide.
    if (shown != !isHidden()) {
        setVisible(shown);
    }
}

void WizardBackButton::goBack() {
    if (!SetupFlow::previous(m_store.step(), m_store.signedIn())) {
        return;
    }
    m_store.back();
}

} // namespace veltrune
