/*
 * Builds the widgets for each content of the Telegram section: the connected and not-connected
 * rows, the checking and unavailable lines, and a link attempt's content chosen by its state. Each
 * builder returns a new widget that the caller places. Buttons act only through the section's
 * callbacks, which their click handlers capture by value. Object names give tests and the
 * section's focus handling a stable handle on each piece. Controls that need an address appear
 * only when one is given.
 */
#include "VeltruneSetup/dashboard/TelegramSectionViews.h"

#include "VeltruneSetup/components/AppTheme.h"
#include "VeltruneSetup/components/Typography.h"
#include "VeltruneSetup/components/UiEnv.h"
#include "VeltruneSetup/components/VTButton.h"
#include "VeltruneSetup/components/VTCopyButton.h"
#include "VeltruneSetup/components/VTCountdown.h"
#include "VeltruneSetup/components/VTPendingLabel.h"
#include "VeltruneSetup/components/VTQRCode.h"
#include "VeltruneSetup/components/VTText.h"
#include "VeltruneSetup/dashboard/TelegramSectionContent.h"
#include "hosted/format/VTTime.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace veltrune {

namespace {

// Translucent, so the section's card shows through; the root of every composite content starts
// here.
QWidget* bare() {
    auto* widget = new QWidget;
    widget->setAttribute(Qt::WA_TranslucentBackground);
    return widget;
}

// Wrapping lets long muted sentences break inside the row instead of widening it.
VTText* mutedText(const QString& text, TextStyle style = TextStyle::subheadline) {
    auto* label = new VTText(text, style);
    label->setColor(AppTheme::muted());
    label->setWrap(true);
    return label;
}

// The accessible name repeats the visible title, so assistive tools announce the same words the
// button shows.
VTButton* namedButton(const QString& title, VTButton::Style style, const QString& objectName) {
    auto* button = new VTButton(title, style);
    button->setObjectName(objectName);
    button->setAccessibleName(title);
    return button;
}

// Text a person can select and copy, in the label colour of the current appearance.
class SelectableText : public QLabel {
public:
    // The whole text is the accessible name, so it is read out exactly as shown.
    SelectableText(const QString& text, const FontSpec& face) : QLabel(text) {
        setFont(vtFont(face));
        setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        setAccessibleName(text);
        applyPalette();
        // The label is the connection's context, so the connection ends with it. Colours are
        // resolved only when applyPalette runs, so each appearance change needs a new pass.
        QObject::connect(&UiEnv::current(), &UiEnv::colorSchemeChanged, this, [this] { applyPalette(); });
    }

private:
    void applyPalette() {
        QPalette palette = this->palette();
        // Both colour roles are set, so selectable text keeps the label colour.
        palette.setColor(QPalette::WindowText, AppTheme::label().resolved());
        palette.setColor(QPalette::Text, AppTheme::label().resolved());
        setPalette(palette);
    }
};

// The code to compare with Telegram's, on a light accent fill.
class VerificationBox : public QWidget {
public:
    explicit VerificationBox(const QString& code) {
        setObjectName(QStringLiteral("verificationBox"));
        auto* layout = new QHBoxLayout(this);
        layout->setContentsMargins(12, 12, 12, 12);
        layout->setSpacing(12);
        auto* value = new VTText(code);
        value->setObjectName(QStringLiteral("verificationCode"));
        value->setFontSpec(FontSpec{TextStyle::title2, FontWeight::semibold, true, false});
        // Tracking spaces out the code's characters, and turning off wrapping keeps the whole code
        // on one line for comparison.
        value->setTracking(2);
        value->setWrap(false);
        layout->addWidget(value, 0, Qt::AlignVCenter);
        auto* hint = new VTText(QStringLiteral("Must match the code in Telegram"), TextStyle::body);
        hint->setColor(AppTheme::muted());
        layout->addWidget(hint, 0, Qt::AlignVCenter);
        // The prefix and the code are joined into one accessible name, so the code is read even
        // though it sits in its own label.
        setAccessibleName(QStringLiteral("Verification code ") + code);
    }

protected:
    // Paints only the rounded fill with corner radius 8; the child labels draw the code and hint
    // over it.
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()), 8, 8);
        painter.fillPath(shape, AppTheme::accent().resolved(0.08));
    }
};

// Without a link, neither the QR code nor Open and Copy appear, leaving the instructions, Cancel
// and, when the expiry parses, the countdown.
QWidget* pendingContent(const TelegramPairing& pairing, const std::optional<QUrl>& link,
                        const TelegramSectionCallbacks& callbacks) {
    auto* content = bare();
    content->setObjectName(QStringLiteral("telegramPendingContent"));
    auto* row = new QHBoxLayout(content);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(24);
    if (link) {
        // The QR code and the copy button both use the fully encoded string, so what is scanned
        // matches what is copied.
        auto* code = new VTQRCode(link->toString(QUrl::FullyEncoded), 132,
                                  QStringLiteral("Telegram link. Scan it with your phone."));
        code->setObjectName(QStringLiteral("telegramQRCode"));
        row->addWidget(code, 0, Qt::AlignVCenter);
    }
    auto* column = new QVBoxLayout;
    column->setSpacing(8);
    column->addWidget(new VTText(QStringLiteral("1. Open the bot and press Start"), TextStyle::headline));
    column->addWidget(mutedText(
        QStringLiteral("Scan with your phone, or open Telegram on this Mac. You'll approve it here next.")));
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    if (link) {
        auto* open = namedButton(QStringLiteral("Open Telegram"), VTButton::Style::borderedProminent,
                                 QStringLiteral("openTelegramButton"));
        // The handler holds its own copy of the callback and the address, and uses the button as
        // context, so the connection goes when the button is destroyed.
        QObject::connect(open, &QAbstractButton::clicked, open,
                         [open = callbacks.open, url = *link] { open(url); });
        buttons->addWidget(open);
        auto* copy = new VTCopyButton(link->toString(QUrl::FullyEncoded), QStringLiteral("Copy link"), false);
        copy->setObjectName(QStringLiteral("copyLinkButton"));
        buttons->addWidget(copy);
    }
    auto* cancel =
        namedButton(QStringLiteral("Cancel"), VTButton::Style::plain, QStringLiteral("cancelLinkButton"));
    // Cancel on a pending link goes through decide(false), the same call as "This isn't me".
    QObject::connect(cancel, &QAbstractButton::clicked, cancel,
                     [decide = callbacks.decide] { decide(false); });
    buttons->addWidget(cancel);
    buttons->addStretch(1);
    column->addLayout(buttons);
    // When expiresAt does not parse, the countdown is simply left out and the rest still shows.
    if (const auto expiry = VTTime::parse(pairing.expiresAt)) {
        auto* countdown = new VTCountdown(*expiry, VTCountdown::Style::words, QStringLiteral("Expires in"));
        countdown->setObjectName(QStringLiteral("expiryCountdown"));
        column->addWidget(countdown);
    }
    // Stretch factor 1 gives the column the width left beside the QR code.
    row->addLayout(column, 1);
    row->setAlignment(column, Qt::AlignVCenter);
    return content;
}

// The identity comes in as its own argument; pairing() passes the pairing's claimed identity once
// approval is chosen.
QWidget* approvalContent(const TelegramPairing& pairing, const TelegramIdentity& identity,
                         const TelegramSectionCallbacks& callbacks) {
    auto* content = bare();
    content->setObjectName(QStringLiteral("telegramApprovalContent"));
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    column->addWidget(new VTText(QStringLiteral("2. Is this your Telegram account?"), TextStyle::headline));
    auto* account =
        new SelectableText(TelegramSectionContent::accountLine(identity), FontSpec{TextStyle::title3});
    account->setObjectName(QStringLiteral("claimedAccountLine"));
    column->addWidget(account);
    column->addWidget(mutedText(QStringLiteral("Telegram ID: ") + identity.id, TextStyle::caption));
    // Left alignment keeps the box at its own width instead of spanning the column.
    column->addWidget(new VerificationBox(pairing.verification), 0, Qt::AlignLeft);
    column->addWidget(
        mutedText(QStringLiteral("Approving lets this Telegram account reach your computers and chats, "
                                 "send prompts and answer requests.")));
    auto* buttons = new QHBoxLayout;
    auto* approve = namedButton(QStringLiteral("Approve connection"), VTButton::Style::borderedProminent,
                                QStringLiteral("approveButton"));
    QObject::connect(approve, &QAbstractButton::clicked, approve,
                     [decide = callbacks.decide] { decide(true); });
    auto* reject = namedButton(QStringLiteral("This isn't me"), VTButton::Style::bordered,
                               QStringLiteral("rejectButton"));
    // The danger colour marks the rejecting choice apart from Approve.
    reject->setForegroundColor(AppTheme::statusDanger());
    QObject::connect(reject, &QAbstractButton::clicked, reject,
                     [decide = callbacks.decide] { decide(false); });
    buttons->addWidget(approve);
    buttons->addWidget(reject);
    buttons->addStretch(1);
    column->addLayout(buttons);
    return content;
}

// Serves both ended states: only the message differs, and "Create a new link" starts over through
// the connect callback.
QWidget* endedContent(bool expired, const TelegramSectionCallbacks& callbacks) {
    auto* content = bare();
    content->setObjectName(QStringLiteral("telegramEndedContent"));
    auto* row = new QHBoxLayout(content);
    row->setContentsMargins(0, 0, 0, 0);
    auto* text =
        new VTText(expired ? QStringLiteral("This link expired.") : QStringLiteral("Connection cancelled."));
    text->setColor(AppTheme::muted());
    row->addWidget(text, 0, Qt::AlignVCenter);
    row->addStretch(1);
    auto* again = namedButton(QStringLiteral("Create a new link"), VTButton::Style::plain,
                              QStringLiteral("newLinkButton"));
    QObject::connect(again, &QAbstractButton::clicked, again, [connect = callbacks.connect] { connect(); });
    row->addWidget(again, 0, Qt::AlignVCenter);
    return content;
}

// Shared by the "Checking Telegram…" and "Waiting for Telegram…" lines, each with its own object
// name.
QWidget* pendingLabel(const QString& text, const QString& objectName) {
    auto* label = new VTPendingLabel(text);
    label->setObjectName(objectName);
    return label;
}

} // namespace

namespace TelegramSectionViews {

// Open Telegram is offered only when a bot address is given; Disconnect always is.
QWidget* connectedRow(const TelegramConnection::Connection& linked, const std::optional<QUrl>& botLink,
                      const TelegramSectionCallbacks& callbacks) {
    auto* content = bare();
    content->setObjectName(QStringLiteral("telegramConnectedRow"));
    auto* row = new QHBoxLayout(content);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto* account = new SelectableText(TelegramSectionContent::accountLine(linked.identity),
                                       FontSpec{TextStyle::body, FontWeight::semibold});
    account->setObjectName(QStringLiteral("linkedAccountLine"));
    texts->addWidget(account);
    texts->addWidget(
        mutedText(QStringLiteral("Can reach your computers and chats, send prompts and answer requests."),
                  TextStyle::footnote));
    row->addLayout(texts, 1);
    if (botLink) {
        auto* open = namedButton(QStringLiteral("Open Telegram"), VTButton::Style::bordered,
                                 QStringLiteral("openTelegramButton"));
        QObject::connect(open, &QAbstractButton::clicked, open,
                         [open = callbacks.open, url = *botLink] { open(url); });
        row->addWidget(open, 0, Qt::AlignVCenter);
    }
    auto* disconnect = namedButton(QStringLiteral("Disconnect…"), VTButton::Style::bordered,
                                   QStringLiteral("disconnectButton"));
    disconnect->setForegroundColor(AppTheme::statusDanger());
    // The button calls askToDisconnect rather than disconnecting, so the section decides how the
    // disconnect is confirmed.
    QObject::connect(disconnect, &QAbstractButton::clicked, disconnect,
                     [ask = callbacks.askToDisconnect] { ask(); });
    row->addWidget(disconnect, 0, Qt::AlignVCenter);
    return content;
}

QWidget* notConnectedRow(const TelegramSectionCallbacks& callbacks) {
    auto* content = bare();
    content->setObjectName(QStringLiteral("telegramNotConnectedRow"));
    auto* row = new QHBoxLayout(content);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(
        mutedText(QStringLiteral("Connect your Telegram account, then approve it here. What you send the "
                                 "bot passes through Telegram.")),
        1, Qt::AlignVCenter);
    auto* connect = namedButton(QStringLiteral("Connect Telegram"), VTButton::Style::borderedProminent,
                                QStringLiteral("connectTelegramButton"));
    // The not-connected row has a single action, and it calls the same connect callback as "Create
    // a new link".
    QObject::connect(connect, &QAbstractButton::clicked, connect, [start = callbacks.connect] { start(); });
    row->addWidget(connect, 0, Qt::AlignVCenter);
    return content;
}

QWidget* checking() {
    return pendingLabel(QStringLiteral("Checking Telegram…"), QStringLiteral("checkingTelegramLabel"));
}

QWidget* unavailable() {
    auto* text = mutedText(QStringLiteral("Telegram isn't available on Veltrune right now."));
    text->setObjectName(QStringLiteral("telegramUnavailableText"));
    return text;
}

// The state is mapped once through pairingContent, so the views and the section agree on which
// case applies.
QWidget* pairing(const TelegramPairing& pairing, const std::optional<QUrl>& link,
                 const TelegramSectionCallbacks& callbacks) {
    switch (TelegramSectionContent::pairingContent(pairing)) {
    case TelegramPairingContent::pending:
        return pendingContent(pairing, link, callbacks);
    case TelegramPairingContent::waiting:
        return pendingLabel(QStringLiteral("Waiting for Telegram…"),
                            QStringLiteral("waitingForTelegramLabel"));
    case TelegramPairingContent::approval:
        // The dereference holds because pairingContent chooses approval only when the identity is
        // present.
        return approvalContent(pairing, *pairing.identity, callbacks);
    case TelegramPairingContent::expired:
        return endedContent(true, callbacks);
    case TelegramPairingContent::cancelled:
        // Cancelled breaks out to the return below, so every path through the switch returns a
        // widget.
        break;
    }
    return endedContent(false, callbacks);
}

} // namespace TelegramSectionViews

} // namespace veltrune
