#include "VeltruneSetup/components/VTField.h"

#include "VeltruneSetup/components/AppTheme.h"
#include "VeltruneSetup/components/UiEnv.h"
#include "VeltruneSetup/components/VTButton.h"
#include "VeltruneSetup/components/VTFieldFrame.h"
#include "VeltruneSetup/components/VTText.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QVBoxLayout>

namespace veltrune {

namespace {

Qt::InputMethodHints hintsFor(std::optional<TextContentType> type, bool secure) {
    Qt::InputMethodHints hints = Qt::ImhNone;
    if (secure) hints |= Qt::ImhSensitiveData | Qt::ImhNoPredictiveText | Qt::ImhNoAutoUppercase;
    if (!type) return hints;
    switch (*type) {
    case TextContentType::username:
        return hints | Qt::ImhNoAutoUppercase | Qt::ImhNoPredictiveText;
    case TextContentType::password:
    case TextContentType::newPassword:
        return hints | Qt::ImhSensitiveData | Qt::ImhNoPredictiveText | Qt::ImhNoAutoUppercase | Qt::ImhHiddenText;
    case TextContentType::emailAddress:
        return hints | Qt::ImhEmailCharactersOnly | Qt::ImhNoAutoUppercase | Qt::ImhNoPredictiveText;
    case TextContentType::name:
        return hints;
    case TextContentType::oneTimeCode:
        return hints | Qt::ImhDigitsOnly | Qt::ImhSensitiveData | Qt::ImhNoPredictiveText;
    }
    return hints;
}

} // namespace

VTField::VTField(const QString& title, const QString& prompt, const std::optional<QString>& hint, bool secure,
                 std::optional<TextContentType> contentType, QWidget* parent)
    : QWidget(parent), m_secure(secure), m_title(new VTText(title, TextStyle::subheadline)), m_row(new VTFieldFrame),
      m_input(new QLineEdit) {
    setObjectName(QStringLiteral("VTField"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);

    m_title->setObjectName(QStringLiteral("fieldTitleText"));
    m_title->setStyle(TextStyle::subheadline, FontWeight::medium);
    m_title->setColor(AppTheme::muted());
    column->addWidget(m_title);

    auto* row = new QHBoxLayout(m_row);
    row->setContentsMargins(12, 0, 12, 0);
    row->setSpacing(8);
    m_row->setMinimumHeight(36);
    m_input->setObjectName(QStringLiteral("fieldLineEdit"));
    m_input->setFrame(false);
    m_input->setPlaceholderText(prompt);
    m_input->setFont(vtFont(TextStyle::body));
    m_input->setAccessibleName(title);
    m_input->setInputMethodHints(hintsFor(contentType, secure));
    m_input->setEchoMode(secure ? QLineEdit::Password : QLineEdit::Normal);
    row->addWidget(m_input, 1);
    if (secure) {
        m_reveal = new VTButton({}, VTButton::Style::plain);
        m_reveal->setObjectName(QStringLiteral("revealButton"));
        m_reveal->setFocusPolicy(Qt::TabFocus);
        m_reveal->setForegroundColor(AppTheme::muted());
        row->addWidget(m_reveal);
        connect(m_reveal, &QAbstractButton::clicked, this, &VTField::toggleReveal);
    }
    column->addWidget(m_row);

    if (hint) {
        m_hint = new VTText(*hint, TextStyle::footnote);
        m_hint->setObjectName(QStringLiteral("fieldHintText"));
        m_hint->setColor(AppTheme::muted());
        column->addWidget(m_hint);
    }

    connect(m_input, &QLineEdit::textChanged, this, &VTField::textChanged);
    connect(&UiEnv::current(), &UiEnv::colorSchemeChanged, this, &VTField::applyPalette);
    applyPalette();
    m_reveals = true;
    toggleReveal();
}

QString VTField::text() const {
    return m_input->text();
}

void VTField::setText(const QString& text) {
    if (text != m_input->text()) {
        m_input->setText(text);
    }
}

bool VTField::isMasked() const {
    return m_input->echoMode() != QLineEdit::Normal;
}

void VTField::toggleReveal() {
    if (!m_secure) return;
    m_reveals = !m_reveals;
    m_input->setEchoMode(m_reveals ? QLineEdit::Normal : QLineEdit::Password);
    const QString label = m_reveals ? QStringLiteral("Hide password") : QStringLiteral("Show password");
    m_reveal->setSymbol(m_reveals ? QStringLiteral("eye.slash") : QStringLiteral("eye"));
    m_reveal->setToolTip(label);
    m_reveal->setSpokenLabel(label);
}

void VTField::applyPalette() {
    QPalette palette = m_input->palette();
    palette.setColor(QPalette::Base, Qt::transparent);
    palette.setColor(QPalette::Text, AppTheme::label().resolved());
    palette.setColor(QPalette::PlaceholderText, AppTheme::muted().resolved(0.7));
    palette.setColor(QPalette::Highlight, AppTheme::accent().resolved(0.35));
    palette.setColor(QPalette::HighlightedText, AppTheme::label().resolved());
    m_input->setPalette(palette);
}

} // namespace veltrune
