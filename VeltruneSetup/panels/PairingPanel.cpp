/*
 * Builds the pairing panel: an optional have/need-app segment picker, four cards of which sync()
 * shows exactly one, and an error slot. Every store change runs sync(). sync() picks the card
 * through pairingCard(), fills the connected title, refreshes the code card and sets the error,
 * with a new code as its fix. Focus after a press is steered through FocusKeeper leads, so the
 * keyboard lands on whatever replaces the card it was on. Leaving the screen, or destruction while
 * on screen, hands the pairing code back to the store.
 */
#include "VeltruneSetup/panels/PairingPanel.h"

#include "VeltruneSetup/components/AppTheme.h"
#include "VeltruneSetup/components/FocusKeeper.h"
#include "VeltruneSetup/components/UiEnv.h"
#include "VeltruneSetup/components/VTAccessibility.h"
#include "VeltruneSetup/components/VTAnnounce.h"
#include "VeltruneSetup/components/VTButton.h"
#include "VeltruneSetup/components/VTCard.h"
#include "VeltruneSetup/components/VTCopyButton.h"
#include "VeltruneSetup/components/VTCountdown.h"
#include "VeltruneSetup/components/VTErrorSlot.h"
#include "VeltruneSetup/components/VTFieldFrame.h"
#include "VeltruneSetup/components/VTFocusRing.h"
#include "VeltruneSetup/components/VTIconTile.h"
#include "VeltruneSetup/components/VTPaint.h"
#include "VeltruneSetup/components/VTQRCode.h"
#include "VeltruneSetup/components/VTRadioGroup.h"
#include "VeltruneSetup/components/VTSpinner.h"
#include "VeltruneSetup/components/VTSymbolView.h"
#include "VeltruneSetup/components/VTText.h"
#include "VeltruneSetup/components/ViewLifecycle.h"
#include "VeltruneSetup/components/ViewTasks.h"

#include "hosted/local/VeltruneLinks.h"
#include "hosted/store/SetupStore.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace veltrune {

namespace {

// Shared by the visible line and its announcement, so what is heard matches what is shown.
const QString scannedText = QStringLiteral("Code scanned. Finish signing in on your phone.");

// One segment: the chosen one drawn raised on the surface colour. A radio button for screen
// readers, whose actions do what a click does.
class Segment : public QAbstractButton {
public:
    // Checkable and auto-exclusive within one parent, the segments behave as a pair of radio
    // buttons; only Tab gives them focus.
    explicit Segment(const QString& title) {
        setText(title);
        setAccessibleName(title);
        makeAccessibleChoice(this, QAccessible::RadioButton);
        setCheckable(true);
        setAutoExclusive(true);
        setFocusPolicy(Qt::TabFocus);
        setCursor(Qt::PointingHandCursor);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        VTFocusRing::setShape(this, 6, QMargins(1, 1, 1, 1));
    }
    QSize sizeHint() const override {
        const QFontMetrics metrics(vtFont(TextStyle::callout, FontWeight::medium));
        // The text width plus 12 on each side: text 100 wide gives 124 by 26.
        return QSize(metrics.horizontalAdvance(text()) + 24, 26);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        if (isChecked()) {
            // Inset by one so the one-pixel stroke drawn inside stays within the widget.
            const QRectF bounds = QRectF(rect()).adjusted(1, 1, -1, -1);
            painter.fillPath(continuousRoundedRect(bounds, 6), AppTheme::surface().resolved());
            strokeInside(painter, bounds, 6, AppTheme::separator().resolved(), 1);
        }
        // The chosen segment's text is semibold in the label colour; the other is medium and
        // muted.
        painter.setFont(vtFont(TextStyle::callout, isChecked() ? FontWeight::semibold : FontWeight::medium));
        painter.setPen(isChecked() ? AppTheme::label().resolved() : AppTheme::muted().resolved());
        painter.drawText(rect(), Qt::AlignCenter, text());
    }
};

// Without a colour, VTText keeps its own default.
VTText* text(const QString& value, TextStyle style, const std::optional<ThemeColor>& color = std::nullopt) {
    auto* label = new VTText(value, style);
    if (color) {
        label->setColor(*color);
    }
    return label;
}

// A card whose content may wrap: the card's own top alignment would hold it to the height it has
// at its widest.
VTCard* makeCard(QWidget* content) {
    auto* card = new VTCard(16);
    card->contentLayout()->setAlignment(Qt::Alignment());
    // A preferred vertical policy lets the content take the height its wrapped text needs.
    content->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    card->addWidget(content);
    return card;
}

// "host/path" as a person types it.
QString typedAddress(const QUrl& url) {
    // Trailing slashes are dropped, as are scheme, query and fragment: host h with path /x/ reads
    // "h/x".
    QString path = url.path();
    while (path.endsWith(QLatin1Char('/'))) {
        path.chop(1);
    }
    return url.host() + path;
}

} // namespace

PairingPanel::PairingPanel(SetupStore& store, bool showsDownload, QWidget* parent)
    : QWidget(parent), m_store(store), m_showsDownload(showsDownload), m_error(new VTErrorSlot) {
    setObjectName(QStringLiteral("pairingPanel"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);

    // Without the download choice there is no picker: m_picker stays null and setNeedsApp always
    // ends up false.
    if (showsDownload) {
        // The segments sit in a field's rounded frame.
        m_picker = new VTFieldFrame;
        m_picker->setObjectName(QStringLiteral("phonePicker"));
        m_picker->setAccessibleName(QStringLiteral("Phone"));
        m_picker->setMaximumWidth(320);
        auto* segments = new QHBoxLayout(m_picker);
        segments->setContentsMargins(2, 2, 2, 2);
        segments->setSpacing(2);
        auto* have = new Segment(QStringLiteral("I have the app"));
        auto* need = new Segment(QStringLiteral("I need the app"));
        have->setObjectName(QStringLiteral("haveAppSegment"));
        need->setObjectName(QStringLiteral("needAppSegment"));
        // The have-app segment starts checked.
        have->setChecked(true);
        segments->addWidget(have);
        segments->addWidget(need);
        makeRadioGroup({have, need});
        connect(have, &QAbstractButton::clicked, this, [this] { setNeedsApp(false); });
        connect(need, &QAbstractButton::clicked, this, [this] { setNeedsApp(true); });
        column->addWidget(m_picker, 0, Qt::AlignLeft);
    }

    // All four cards are built once and hidden; sync() then only toggles which one shows.
    m_startCard = buildStartCard();
    m_connectedCard = buildConnectedCard();
    m_codeCard = buildCodeCard();
    m_downloadCard = buildDownloadCard();
    for (QWidget* card : {m_startCard, m_connectedCard, m_codeCard, m_downloadCard}) {
        card->hide();
        column->addWidget(card);
    }
    m_error->setObjectName(QStringLiteral("pairingErrorSlot"));
    column->addWidget(m_error);
    // The stretch keeps the cards at the top when the panel is taller than its content.
    column->addStretch(1);

    // Leaving the screen hands the code back; minimising is not leaving.
    m_lifecycle = new ViewLifecycle(
        this, [this] { sync(); },
        [this] {
            // Reset so that a scanned code is announced again once the panel is back on screen.
            m_scannedInView = false;
            m_store.hidePairing();
        });
    // Store changes rerun sync(); the first call shows the card for the current state.
    connect(&m_store, &SetupStore::changed, this, &PairingPanel::sync);
    sync();
}

PairingPanel::~PairingPanel() {
    // A panel destroyed while still on screen also hands the code back.
    if (m_lifecycle->isOnScreen()) {
        m_store.hidePairing();
    }
}

void PairingPanel::setNeedsApp(bool needsApp) {
    // The need-app choice only counts when the download card exists.
    m_needsApp = needsApp && m_showsDownload;
    if (m_picker) {
        const QString segment =
            m_needsApp ? QStringLiteral("needAppSegment") : QStringLiteral("haveAppSegment");
        // Checks the matching segment so that a call from elsewhere keeps the picker in step;
        // after a click, the segment is already checked.
        if (auto* chosen = m_picker->findChild<QAbstractButton*>(segment)) {
            chosen->setChecked(true);
        }
    }
    sync();
}

void PairingPanel::leadToCodeCard(QWidget* opener) {
    // The code itself once it is there, spoken. While it is on its way (perhaps after the person
    // confirmed it's them) the focus waits for it, so that a key pressed meanwhile (the Return
    // after a confirmation code) presses nothing on the card. Without a code (the request failed)
    // the card's first control, or the card that came back in its place.
    FocusKeeper::lead(
        opener, this,
        [this]() -> QWidget* {
            // The code card is not showing, so focus goes to whichever card took its place, or
            // waits when none shows.
            if (!m_codeCard->isVisible()) {
                for (QWidget* card : {m_startCard, m_connectedCard}) {
                    if (card->isVisible()) return FocusKeeper::firstControlIn(card);
                }
                return nullptr;
            }
            if (m_qrCode->isVisible()) return m_qrCode;
            // An error with the placeholder still up means the request failed, so focus goes to
            // the card's first control instead of waiting.
            if (m_placeholder->isVisible() && !m_store.pairing().link && !m_error->copy()) return nullptr;
            return FocusKeeper::firstControlIn(m_codeCard);
        },
        [this] {
            // The spoken name follows what shows: the code's description, or the placeholder's
            // "Preparing" name.
            return m_qrCode->isVisible() ? m_qrCode->accessibleName() : m_placeholder->accessibleName();
        });
}

void PairingPanel::leadFromCodeCard(QWidget* control) {
    // While the card shows, the control keeps its place: it comes back as it was, or the copy
    // button made for a new link takes it. When the card goes by itself (the phone paired, the
    // code handed back elsewhere), the focus goes where the card in its place leads.
    QPointer<QWidget> self(control);
    // The QPointer tells whether the control itself was deleted, as happens to the copy button
    // when the link changes.
    FocusKeeper::lead(control, this, [this, self]() -> QWidget* {
        if (m_codeCard->isHidden()) return afterCodeCard();
        if (self) return self;
        // A deleted control's place goes to the current copy button, or to the card's first
        // control when there is no link.
        return m_copyButton ? static_cast<QWidget*>(m_copyButton) : FocusKeeper::firstControlIn(m_codeCard);
    });
}

QWidget* PairingPanel::afterCodeCard() const {
    if (m_connectedCard->isVisible()) {
        // m_nextWhenConnected is a guarded pointer; while it is unset or gone, the connected
        // card's own first control takes focus.
        return m_nextWhenConnected ? m_nextWhenConnected.data() : FocusKeeper::firstControlIn(m_connectedCard);
    }
    if (m_startCard->isVisible()) return FocusKeeper::firstControlIn(m_startCard);
    return nullptr;
}

void PairingPanel::showPairing() {
    // The store's task starts without being awaited here; the string names it.
    launchTask(m_store.showPairing(), "show pairing code");
}

QWidget* PairingPanel::buildStartCard() {
    auto* content = new QWidget;
    auto* row = new QHBoxLayout(content);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    row->addWidget(new VTIconTile(QStringLiteral("qrcode"), VTRole::info), 0, Qt::AlignVCenter);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(text(QStringLiteral("Sign in on a phone"), TextStyle::headline));
    texts->addWidget(text(QStringLiteral("Show a one-time code and scan it with your phone."),
                          TextStyle::body, AppTheme::muted()));
    row->addLayout(texts, 1);
    // The tooltip names Ctrl+Shift+P; no shortcut is bound in this panel.
    auto* show = new VTButton(QStringLiteral("Show pairing code"), VTButton::Style::borderedProminent);
    show->setObjectName(QStringLiteral("showPairingButton"));
    show->setToolTip(QStringLiteral("Show Pairing Code (Ctrl+Shift+P)"));
    connect(show, &QAbstractButton::clicked, this, &PairingPanel::showPairing);
    // Pressing this button moves focus onto the code once it arrives.
    leadToCodeCard(show);
    row->addWidget(show, 0, Qt::AlignVCenter);
    VTCard* card = makeCard(content);
    card->setObjectName(QStringLiteral("startCard"));
    return card;
}

QWidget* PairingPanel::buildConnectedCard() {
    auto* content = new QWidget;
    auto* row = new QHBoxLayout(content);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    auto* checkmark = new VTSymbolView(QStringLiteral("checkmark.circle.fill"), 28, AppTheme::statusSuccess());
    checkmark->setObjectName(QStringLiteral("connectedCheckmark"));
    row->addWidget(checkmark, 0, Qt::AlignVCenter);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    // Filled with the device's name in sync(); semibold sets it above the muted subtitle.
    m_connectedTitle = text(QString(), TextStyle::title3);
    m_connectedTitle->setObjectName(QStringLiteral("connectedTitleText"));
    m_connectedTitle->setStyle(TextStyle::title3, FontWeight::semibold);
    texts->addWidget(m_connectedTitle);
    auto* subtitle = text(QStringLiteral("It can now use this Mac."), TextStyle::body, AppTheme::muted());
    texts->addWidget(subtitle);
    row->addLayout(texts, 1);
    // One element: the card speaks both lines as its name (set in sync()); the lines themselves
    // and the checkmark stay out of the tree, so nothing is heard twice. The button stays a
    // button of its own.
    for (QWidget* part : std::initializer_list<QWidget*>{checkmark, m_connectedTitle, subtitle}) {
        hideFromAccessibility(part);
    }
    auto* again = new VTButton(QStringLiteral("Pair another phone"), VTButton::Style::bordered);
    again->setObjectName(QStringLiteral("pairAnotherButton"));
    connect(again, &QAbstractButton::clicked, this, &PairingPanel::showPairing);
    // "Pair another phone" leads to the code card just like the start card's button.
    leadToCodeCard(again);
    row->addWidget(again, 0, Qt::AlignVCenter);
    VTCard* card = makeCard(content);
    card->setObjectName(QStringLiteral("connectedCard"));
    return card;
}

QWidget* PairingPanel::buildCodeCard() {
    auto* content = new QWidget;
    auto* row = new QHBoxLayout(content);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(24);

    // Empty until syncCodeCard() gives it the store's link.
    m_qrCode =
        new VTQRCode(QString(), 196, QStringLiteral("Pairing code. Scan it with your phone's camera."));
    m_qrCode->setObjectName(QStringLiteral("pairingQRCode"));
    // A stop of its own: the code is what the card is for, and a key pressed on it presses nothing.
    m_qrCode->setFocusPolicy(Qt::TabFocus);
    // If the code goes away while it has focus, the focus follows leadFromCodeCard's rules.
    leadFromCodeCard(m_qrCode);
    row->addWidget(m_qrCode, 0, Qt::AlignTop);
    m_placeholder = new QWidget;
    m_placeholder->setObjectName(QStringLiteral("pairingPlaceholder"));
    // Holds the code's place with a spinner until a link arrives.
    m_placeholder->setFixedSize(220, 220);
    m_placeholder->setAccessibleName(QStringLiteral("Preparing a pairing code"));
    auto* placeholderLayout = new QVBoxLayout(m_placeholder);
    placeholderLayout->addWidget(new VTSpinner(VTSpinner::Size::regular), 0, Qt::AlignCenter);
    row->addWidget(m_placeholder, 0, Qt::AlignTop);

    auto* side = new QVBoxLayout;
    side->setSpacing(12);
    side->addWidget(text(QStringLiteral("Open the Camera or Veltrune on your phone and scan this code."),
                         TextStyle::headline));

    m_scannedLine = new QWidget;
    m_scannedLine->setObjectName(QStringLiteral("scannedLine"));
    // The accessible name carries the whole sentence, so the line is read as one piece of text.
    m_scannedLine->setAccessibleName(scannedText);
    makeAccessibilityElement(m_scannedLine, QAccessible::StaticText);
    auto* scanned = new QHBoxLayout(m_scannedLine);
    scanned->setContentsMargins(0, 0, 0, 0);
    scanned->setSpacing(6);
    scanned->addWidget(new VTSymbolView(QStringLiteral("iphone.radiowaves.left.and.right"),
                                        symbolPixelSize(vtFont(TextStyle::body)), AppTheme::statusInfo()),
                       0, Qt::AlignVCenter);
    scanned->addWidget(text(scannedText, TextStyle::body, AppTheme::statusInfo()), 1);
    side->addWidget(m_scannedLine);

    m_waitingLine = new QWidget;
    m_waitingLine->setObjectName(QStringLiteral("waitingLine"));
    m_waitingLine->setAccessibleName(QStringLiteral("Waiting for your phone\u2026"));
    makeAccessibilityElement(m_waitingLine, QAccessible::StaticText);
    auto* waiting = new QHBoxLayout(m_waitingLine);
    waiting->setContentsMargins(0, 0, 0, 0);
    waiting->setSpacing(8);
    waiting->addWidget(new VTSpinner(VTSpinner::Size::small), 0, Qt::AlignVCenter);
    waiting->addWidget(
        text(QStringLiteral("Waiting for your phone\u2026"), TextStyle::body, AppTheme::muted()), 1);
    side->addWidget(m_waitingLine);

    // Starts with no end time; syncCodeCard() sets it from the store's expiry.
    m_countdown = new VTCountdown(QDateTime(), VTCountdown::Style::clock, QStringLiteral("Code expires in"));
    m_countdown->setObjectName(QStringLiteral("pairingCountdown"));
    side->addWidget(m_countdown);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    // An empty holder, filled by syncCodeCard() with a copy button for each new link.
    m_copyPlace = new QWidget;
    auto* copyLayout = new QHBoxLayout(m_copyPlace);
    copyLayout->setContentsMargins(0, 0, 0, 0);
    buttons->addWidget(m_copyPlace);
    auto* hide = new VTButton(QStringLiteral("Hide"), VTButton::Style::bordered);
    hide->setObjectName(QStringLiteral("hideButton"));
    // The store hides the code; the following sync() brings back the start or connected card.
    connect(hide, &QAbstractButton::clicked, this, [this] { m_store.hidePairing(); });
    // The card that comes back in its place.
    FocusKeeper::lead(hide, this, [this]() -> QWidget* {
        for (QWidget* card : {m_startCard, m_connectedCard}) {
            if (card->isVisible()) return FocusKeeper::firstControlIn(card);
        }
        return nullptr;
    });
    buttons->addWidget(hide);
    buttons->addStretch(1);
    side->addLayout(buttons);

    const QUrl webApp = VeltruneLinks::webApp();
    auto* web = new QHBoxLayout;
    web->setSpacing(4);
    web->addWidget(text(QStringLiteral("Or use the web:"), TextStyle::footnote, AppTheme::muted()), 0,
                   Qt::AlignVCenter);
    // The link's text is the web app's host alone.
    auto* link = new VTButton(webApp.host(), VTButton::Style::link);
    link->setObjectName(QStringLiteral("webAppLink"));
    link->setTextStyle(TextStyle::footnote);
    connect(link, &QAbstractButton::clicked, this, [webApp] { UiEnv::current().openUrl(webApp); });
    // The web link keeps focus while the card shows, and follows the card's replacement when it
    // goes.
    leadFromCodeCard(link);
    web->addWidget(link, 0, Qt::AlignVCenter);
    web->addStretch(1);
    side->addLayout(web);
    side->addStretch(1);
    row->addLayout(side, 1);

    VTCard* card = makeCard(content);
    card->setObjectName(QStringLiteral("codeCard"));
    return card;
}

QWidget* PairingPanel::buildDownloadCard() {
    auto* content = new QWidget;
    auto* row = new QHBoxLayout(content);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(24);
    const QUrl download = VeltruneLinks::download();
    // A fixed download code, independent of the pairing state.
    auto* code = new VTQRCode(download.toString(), 160,
                              QStringLiteral("Download link. Scan it with your phone's camera."));
    code->setObjectName(QStringLiteral("downloadQRCode"));
    row->addWidget(code, 0, Qt::AlignTop);

    auto* side = new QVBoxLayout;
    side->setSpacing(12);
    side->addWidget(text(QStringLiteral("Get Veltrune for your phone"), TextStyle::headline));
    // typedAddress gives the download address in the form a person would type it.
    side->addWidget(text(QStringLiteral("Scan this with your phone's camera, or open ") +
                             typedAddress(download) +
                             QStringLiteral(" on it. Then come back to \u201cI have the app\u201d."),
                         TextStyle::body, AppTheme::muted()));
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    auto* iphone = new VTButton(QStringLiteral("Download for iPhone"), VTButton::Style::bordered);
    iphone->setObjectName(QStringLiteral("downloadIPhoneButton"));
    iphone->setSymbol(QStringLiteral("apple.logo"));
    connect(iphone, &QAbstractButton::clicked, this,
            [] { UiEnv::current().openUrl(VeltruneLinks::downloadIPhone()); });
    auto* android = new VTButton(QStringLiteral("Download for Android"), VTButton::Style::bordered);
    android->setObjectName(QStringLiteral("downloadAndroidButton"));
    android->setSymbol(QStringLiteral("candybarphone"));
    connect(android, &QAbstractButton::clicked, this,
            [] { UiEnv::current().openUrl(VeltruneLinks::downloadAndroid()); });
    buttons->addWidget(iphone);
    buttons->addWidget(android);
    buttons->addStretch(1);
    side->addLayout(buttons);
    side->addStretch(1);
    row->addLayout(side, 1);

    VTCard* card = makeCard(content);
    card->setObjectName(QStringLiteral("downloadCard"));
    return card;
}

void PairingPanel::sync() {
    const PairingState& pairing = m_store.pairing();
    // The chosen card is kept in m_card, and each card's visibility follows it so that exactly one
    // shows.
    m_card = pairingCard(m_needsApp, pairing);
    m_startCard->setVisible(m_card == PairingCard::start);
    m_connectedCard->setVisible(m_card == PairingCard::connected);
    m_codeCard->setVisible(m_card == PairingCard::code);
    m_downloadCard->setVisible(m_card == PairingCard::download);

    // Without a paired device the title keeps its last text, but the connected card is hidden
    // then.
    if (pairing.connectedDevice) {
        const QString title = *pairing.connectedDevice + QStringLiteral(" connected");
        m_connectedTitle->setText(title);
        const QString spoken = title + QStringLiteral(". It can now use this Mac.");
        // Set only when it differs, so an unchanged name is not reset on every store update.
        if (m_connectedCard->accessibleName() != spoken) {
            m_connectedCard->setAccessibleName(spoken);
        }
    }
    // The code card is refreshed even while hidden; inView only gates its announcements.
    syncCodeCard(m_card == PairingCard::code);

    // The error's fix asks the store for a new code.
    m_error->setError(m_store.error(StoreArea::pairing), [this] { showPairing(); });
}

void PairingPanel::syncCodeCard(bool inView) {
    const PairingState& pairing = m_store.pairing();
    const bool hasLink = pairing.link.has_value();
    // The text is set only when the link changed, so an unchanged code is left as it is.
    if (hasLink && m_qrCode->text() != *pairing.link) {
        m_qrCode->setText(*pairing.link);
    }
    // A code arriving while the keyboard is on its card is spoken: the code is no control. The
    // window's own focus counts: the code may come as a sheet over it (confirming it's you)
    // closes, before the window is back at the front.
    const QWidget* focus = window()->focusWidget();
    // The placeholder is still visible here because visibility is updated afterwards, so this
    // matches only the switch from spinner to code while focus sits on the card.
    if (hasLink && inView && m_placeholder->isVisible() && focus && m_codeCard->isAncestorOf(focus)) {
        VTAnnounce::post(m_qrCode->accessibleName(), AnnouncementPriority::medium);
    }
    m_qrCode->setVisible(hasLink);
    m_placeholder->setVisible(!hasLink);

    m_scannedLine->setVisible(pairing.scanned);
    m_waitingLine->setVisible(!pairing.scanned);
    // Spoken each time the scanned line comes into view, not once per code.
    const bool scannedInView = inView && pairing.scanned && m_lifecycle && m_lifecycle->isOnScreen();
    // Only the false-to-true edge speaks, so a code that stays scanned across syncs is announced
    // once per view.
    if (scannedInView && !m_scannedInView) {
        VTAnnounce::post(scannedText, AnnouncementPriority::medium);
    }
    m_scannedInView = scannedInView;

    // With no expiry, the countdown keeps its last end time but is hidden.
    if (pairing.expiresAt) {
        m_countdown->setUntil(*pairing.expiresAt);
    }
    m_countdown->setVisible(pairing.expiresAt.has_value());

    // A new button for a new link: the copy button keeps the text it was made with.
    if (pairing.link != m_copiedLink) {
        m_copiedLink = pairing.link;
        // Deleting the button may take away the focus; leadFromCodeCard's lead for it then passes
        // focus on.
        delete m_copyButton;
        m_copyButton = nullptr;
        if (pairing.link) {
            m_copyButton = new VTCopyButton(*pairing.link, QStringLiteral("Copy pairing link"), false);
            m_copyButton->setObjectName(QStringLiteral("copyLinkButton"));
            // Each new copy button gets a focus lead of its own.
            leadFromCodeCard(m_copyButton);
            m_copyPlace->layout()->addWidget(m_copyButton);
        }
    }
    // With no link, the holder is hidden and takes no space.
    m_copyPlace->setVisible(hasLink);
}

} // namespace veltrune
