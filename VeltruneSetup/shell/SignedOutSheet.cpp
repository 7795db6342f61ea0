/*
 * Shows a signed-out notice as a window-modal dialog the user cannot dismiss. Close requests,
 * Escape and reject() all do nothing, and Return or Enter click "Sign in", which calls the store's
 * signInAgain(). The dialog keeps its own copy of the notice so that its owner can compare ids and
 * remove it when the store's notice changes.
 */
#include "VeltruneSetup/shell/SignedOutSheet.h"

#include "VeltruneSetup/components/AppTheme.h"
#include "VeltruneSetup/components/VTAccessibility.h"
#include "VeltruneSetup/components/VTButton.h"
#include "VeltruneSetup/components/VTSymbolView.h"
#include "VeltruneSetup/components/VTText.h"
#include "hosted/store/SetupStore.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QVBoxLayout>

namespace veltrune {

SignedOutSheet::SignedOutSheet(SetupStore& store, SignedOutNotice notice, QWidget* parent)
    : QDialog(parent), m_store(store), m_notice(std::move(notice)) {
    setObjectName(QStringLiteral("signedOutSheet"));
    setWindowTitle(m_notice.title);
    setAccessibleName(m_notice.title);
    // Read with the title as the sheet opens (the focus goes to "Sign in"), so the reason is
    // heard, not only seen.
    setAccessibleDescription(m_notice.message);
    // Blocks only the parent window, not the whole application.
    setWindowModality(Qt::WindowModal);
    // No close button is shown; a close that still arrives is ignored in closeEvent().
    setWindowFlag(Qt::WindowCloseButtonHint, false);
    setFixedWidth(380);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 24, 24, 24);
    layout->setSpacing(16);

    auto* symbol = new VTSymbolView(QStringLiteral("person.crop.circle.badge.exclamationmark"), 36, AppTheme::statusWarning());
    layout->addWidget(symbol, 0, Qt::AlignHCenter);

    auto* title = new VTText(m_notice.title, TextStyle::title2);
    title->setObjectName(QStringLiteral("signedOutTitleText"));
    title->setStyle(TextStyle::title2, FontWeight::semibold);
    title->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    makeAccessibilityElement(title, QAccessible::Heading);
    layout->addWidget(title);

    auto* message = new VTText(m_notice.message, TextStyle::body);
    message->setObjectName(QStringLiteral("signedOutMessageText"));
    message->setColor(AppTheme::muted());
    message->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    layout->addWidget(message);

    auto* signIn = new VTButton(QStringLiteral("Sign in"), VTButton::Style::borderedProminent, VTButton::ControlSize::large);
    signIn->setObjectName(QStringLiteral("signInButton"));
    signIn->setAccessibleName(QStringLiteral("Sign in"));
    layout->addWidget(signIn, 0, Qt::AlignHCenter);
    // The sheet does not close itself here; it goes when its owner removes it after the notice
    // changes.
    connect(signIn, &QAbstractButton::clicked, this, [this] { m_store.signInAgain(); });
    m_signIn = signIn;
    signIn->setFocus();
}

void SignedOutSheet::keyPressEvent(QKeyEvent* event) {
    // Both keys click the button, so they take the same sign-in path as a mouse press.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        m_signIn->click();
        return;
    }
    // Swallowed here rather than passed to QDialog, which would map it to reject().
    if (event->key() == Qt::Key_Escape) {
        return;
    }
    QDialog::keyPressEvent(event);
}

void SignedOutSheet::reject() {
    // Escape does not dismiss the sheet; only "Sign in" leads out.
}

// Ignoring the event keeps the dialog open on any close request from the window system.
void SignedOutSheet::closeEvent(QCloseEvent* event) {
    event->ignore();
}

void SignedOutSheet::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // Fills the whole dialog with the theme's resolved background colour.
    painter.fillRect(rect(), AppTheme::background().resolved());
}

} // namespace veltrune
