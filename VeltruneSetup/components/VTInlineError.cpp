/*
 * Builds an error or informational card: a warning or info symbol, a semibold title, an optional
 * muted body, and an actions row holding a fix button and a Details toggle when either applies.
 * The details label exists only when the copy has a code. It shows the code and the clock time of
 * the moment given, and stays hidden until toggleDetails. The first time the card is shown, its
 * title and body are posted as one announcement: high priority for errors, medium for
 * informational copy. paintEvent fills the card and strokes its edge in the tone colour, info or
 * danger.
 */
#include "VeltruneSetup/components/VTInlineError.h"

#include "VeltruneSetup/components/AppTheme.h"
#include "VeltruneSetup/components/UiEnv.h"
#include "VeltruneSetup/components/VTAnnounce.h"
#include "VeltruneSetup/components/VTButton.h"
#include "VeltruneSetup/components/VTPaint.h"
#include "VeltruneSetup/components/VTSymbolView.h"
#include "VeltruneSetup/components/VTText.h"

#include "hosted/format/VTTime.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace veltrune {

// The symbol and the tone follow copy.informational. The symbol's pixel size comes from the
// semibold body font, matching the title.
VTInlineError::VTInlineError(const ErrorCopy& copy, const std::optional<QString>& fixTitle,
                             std::function<void()> fix, const QDateTime& at, QWidget* parent)
    : QWidget(parent), m_copy(copy), m_at(at),
      m_symbol(new VTSymbolView(
          copy.informational ? QStringLiteral("info.circle") : QStringLiteral("exclamationmark.triangle"),
          symbolPixelSize(vtFont(TextStyle::body, FontWeight::semibold)), toneColor(), FontWeight::semibold)),
      m_title(new VTText(copy.title, TextStyle::body)) {
    setObjectName(QStringLiteral("VTInlineError"));
    // As tall as its wrapped texts need at the width it gets, and no taller.
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);

    auto* card = new QHBoxLayout(this);
    card->setContentsMargins(12, 12, 12, 12);
    card->setSpacing(12);
    card->addWidget(m_symbol, 0, Qt::AlignTop);

    auto* texts = new QVBoxLayout;
    texts->setSpacing(4);
    m_title->setObjectName(QStringLiteral("errorTitleText"));
    m_title->setStyle(TextStyle::body, FontWeight::semibold);
    texts->addWidget(m_title);
    if (copy.body) {
        m_body = new VTText(*copy.body, TextStyle::subheadline);
        m_body->setObjectName(QStringLiteral("errorBodyText"));
        m_body->setColor(AppTheme::muted());
        texts->addWidget(m_body);
    }

    auto* actions = new QHBoxLayout;
    actions->setContentsMargins(0, 2, 0, 0);
    actions->setSpacing(12);
    // An explicit fixTitle wins over the copy's fix. The button needs both a callback and a title,
    // so Fix::none without a fixTitle shows no button even when fix is set.
    const std::optional<QString> title = fixTitle ? fixTitle : fixTitleFor(copy.fix);
    if (fix && title) {
        m_fixButton = new VTButton(*title, VTButton::Style::bordered, VTButton::ControlSize::small);
        m_fixButton->setObjectName(QStringLiteral("fixButton"));
        connect(m_fixButton, &QAbstractButton::clicked, this, [fix] { fix(); });
        actions->addWidget(m_fixButton);
    }
    if (copy.code) {
        m_detailsButton = new VTButton(QStringLiteral("Details"), VTButton::Style::link);
        m_detailsButton->setObjectName(QStringLiteral("detailsButton"));
        m_detailsButton->setTextStyle(TextStyle::footnote);
        m_detailsButton->setSpokenLabel(QStringLiteral("Show error details"));
        connect(m_detailsButton, &QAbstractButton::clicked, this, &VTInlineError::toggleDetails);
        actions->addWidget(m_detailsButton);

        // The details text is computed once, here, from the time passed in, and not when the
        // details are opened.
        m_details = new QLabel(detailsText());
        m_details->setObjectName(QStringLiteral("detailsLabel"));
        QFont mono = vtFont(FontSpec{TextStyle::footnote, FontWeight::regular, true, false});
        m_details->setFont(mono);
        m_details->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        m_details->setVisible(false);
        actions->addWidget(m_details);
        // The palette applies only to the details label, so the scheme connection is made only
        // when that label exists.
        connect(&UiEnv::current(), &UiEnv::colorSchemeChanged, this, &VTInlineError::applyPalette);
        applyPalette();
    }
    actions->addStretch(1);
    // The actions layout was never given a parent, so when it holds no button it is deleted here
    // rather than left behind.
    if (m_fixButton || m_detailsButton) {
        texts->addLayout(actions);
    } else {
        delete actions;
    }
    card->addLayout(texts, 1);
}

std::optional<QString> VTInlineError::fixTitleFor(ErrorCopy::Fix fix) {
    switch (fix) {
    case ErrorCopy::Fix::tryAgain:
        return QStringLiteral("Try again");
    case ErrorCopy::Fix::signIn:
        return QStringLiteral("Sign in");
    case ErrorCopy::Fix::refresh:
        return QStringLiteral("Refresh");
    case ErrorCopy::Fix::update:
        return QStringLiteral("Check for updates");
    case ErrorCopy::Fix::none:
        return std::nullopt;
    }
    return std::nullopt;
}

const ThemeColor& VTInlineError::toneColor() const {
    return m_copy.informational ? AppTheme::statusInfo() : AppTheme::statusDanger();
}

QString VTInlineError::detailsText() const {
    const UiEnv& env = UiEnv::current();
    // The code and the time are joined by a middle dot. An absent code would leave only the dot
    // and the time, but the constructor calls this only when there is a code.
    return m_copy.code.value_or(QString()) + QStringLiteral(" \u00B7 ") +
           VTTime::clock(m_at, env.locale(), env.timeZone());
}

QString VTInlineError::spokenText() const {
    if (!m_copy.body || m_copy.body->isEmpty()) return m_copy.title;
    // A title without its own full stop still ends its sentence, so the two are read apart.
    const bool ends = m_copy.title.endsWith(QLatin1Char('.')) || m_copy.title.endsWith(QLatin1Char('!')) ||
                      m_copy.title.endsWith(QLatin1Char('?')) || m_copy.title.endsWith(QChar(0x2026));
    // For example, the title "Could not connect" and the body "Check the network." read as "Could
    // not connect. Check the network.". A title ending in "!" is followed by a space only.
    return m_copy.title + (ends ? QStringLiteral(" ") : QStringLiteral(". ")) + *m_copy.body;
}

void VTInlineError::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Once per card: a page that shows again, or the details opening, says nothing new.
    if (m_spoken) return;
    m_spoken = true;
    VTAnnounce::post(spokenText(),
                     m_copy.informational ? AnnouncementPriority::medium : AnnouncementPriority::high);
}

void VTInlineError::toggleDetails() {
    // Reached only through the Details button, which is created together with m_details, so both
    // pointers are set here.
    m_showsDetails = !m_showsDetails;
    m_details->setVisible(m_showsDetails);
    m_detailsButton->setTitle(m_showsDetails ? QStringLiteral("Hide details") : QStringLiteral("Details"));
    m_detailsButton->setSpokenLabel(m_showsDetails ? QStringLiteral("Hide error details")
                                                   : QStringLiteral("Show error details"));
}

void VTInlineError::applyPalette() {
    if (!m_details)
        return;
    QPalette palette = m_details->palette();
    palette.setColor(QPalette::WindowText, AppTheme::muted().resolved());
    palette.setColor(QPalette::Highlight, AppTheme::accent().resolved(0.35));
    m_details->setPalette(palette);
}

void VTInlineError::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF bounds(rect());
    // Both the fill and the border use corner radius 10. The tone is resolved with 0.08 for the
    // fill and with 0.25 for the one-point inner border.
    painter.fillPath(continuousRoundedRect(bounds, 10), toneColor().resolved(0.08));
    strokeInside(painter, bounds, 10, toneColor().resolved(0.25), 1);
}

} // namespace veltrune
