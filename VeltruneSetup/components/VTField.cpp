/*
 * Builds a titled single-line text field: a title text, a VTFieldFrame row holding a
 * PromptLineEdit and, for secure fields, a reveal button, then an optional hint text, stacked in
 * one column. The constructor forwards the input's textChanged as the field's own signal and
 * re-runs applyPalette whenever the colour scheme changes. Input-method hints come from hintsFor,
 * which combines the secure flag with the content type. For a secure field, toggleReveal changes
 * the echo mode and the button's symbol, tooltip and spoken label together, so they always agree.
 */
#include "VeltruneSetup/components/VTField.h"

#include "VeltruneSetup/components/AppTheme.h"
#include "VeltruneSetup/components/UiEnv.h"
#include "VeltruneSetup/components/VTButton.h"
#include "VeltruneSetup/components/VTFieldFrame.h"
#include "VeltruneSetup/components/VTText.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QVBoxLayout>

namespace veltrune {

namespace {

// Merges the secure flag's hints with those of the content type, and since the flags are ORed, a
// flag named twice does no harm. password and newPassword add hidden text even when secure is
// false, while name adds nothing. For example, emailAddress with secure false gives email
// characters only, no auto-uppercase and no predictive text.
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
    // Reached only for a value outside the enumerators, and it keeps just the secure hints.
    return hints;
}

// The field's input. Its prompt is drawn where Qt draws a placeholder, as Qt draws it, but is no
// placeholder: screen readers are given a placeholder as the field's description, and an example
// ("Alex Morgan") describes nothing.
class PromptLineEdit : public QLineEdit {
public:
    QString prompt;

protected:
    void paintEvent(QPaintEvent* event) override {
        QLineEdit::paintEvent(event);
        // The prompt is painted over Qt's own painting, and only while the input holds no text.
        if (prompt.isEmpty() || !text().isEmpty()) return;
        QStyleOptionFrame panel;
        initStyleOption(&panel);
        const QRect contents =
            style()->subElementRect(QStyle::SE_LineEditContents, &panel, this).marginsRemoved(textMargins());
        const QFontMetrics metrics = fontMetrics();
        const int lineHeight = qMax(metrics.boundingRect(prompt).height(), metrics.height());
        const QRect line(contents.x() + 2, contents.y() + (contents.height() - lineHeight + 1) / 2, contents.width() - 4,
                         lineHeight);
        // The alignment is mirrored to the prompt's own direction, and the prompt is elided at its
        // end to fit the line.
        const Qt::LayoutDirection direction = prompt.isRightToLeft() ? Qt::RightToLeft : Qt::LeftToRight;
        QPainter painter(this);
        painter.setClipRect(contents);
        painter.setLayoutDirection(direction);
        painter.setPen(palette().placeholderText().color());
        painter.drawText(line, int(QStyle::visualAlignment(direction, alignment())),
                         metrics.elidedText(prompt, Qt::ElideRight, line.width()));
    }
};

} // namespace

VTField::VTField(const QString& title, const QString& prompt, const std::optional<QString>& hint, bool secure,
                 std::optional<TextContentType> contentType, QWidget* parent)
    : QWidget(parent), m_secure(secure), m_title(new VTText(title, TextStyle::subheadline)), m_row(new VTFieldFrame),
      m_input(new PromptLineEdit) {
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
    setPrompt(prompt);
    m_input->setFont(vtFont(TextStyle::body));
    // The title becomes the input's accessible name, so it is spoken even though the title text is
    // a separate widget.
    m_input->setAccessibleName(title);
    // The hint under the field ("At least 10 characters") is what describes it.
    if (hint) m_input->setAccessibleDescription(*hint);
    m_input->setInputMethodHints(hintsFor(contentType, secure));
    m_input->setEchoMode(secure ? QLineEdit::Password : QLineEdit::Normal);
    row->addWidget(m_input, 1);
    if (secure) {
        m_reveal = new VTButton({}, VTButton::Style::plain);
        m_reveal->setObjectName(QStringLiteral("revealButton"));
        // Tab can reach the button, but a click does not take the focus from the input, so
        // VTFieldFrame keeps its focused border.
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
    // Starting from true, the toggle below leaves a secure field masked, with the eye symbol and
    // the Show password label. A non-secure field returns early, so its m_reveals stays true.
    m_reveals = true;
    toggleReveal();
}

QString VTField::text() const {
    return m_input->text();
}

void VTField::setText(const QString& text) {
    // An equal string is not set again, so the input's cursor, selection and undo history are left
    // as they are.
    if (text != m_input->text()) {
        m_input->setText(text);
    }
}

QString VTField::prompt() const {
    // The cast holds because the constructor always creates m_input as a PromptLineEdit.
    return static_cast<const PromptLineEdit*>(m_input)->prompt;
}

void VTField::setPrompt(const QString& prompt) {
    auto* input = static_cast<PromptLineEdit*>(m_input);
    if (input->prompt != prompt) {
        input->prompt = prompt;
        // Repaints only on a change, since the prompt is drawn in the input's own paintEvent.
        input->update();
    }
}

bool VTField::isMasked() const {
    return m_input->echoMode() != QLineEdit::Normal;
}

void VTField::toggleReveal() {
    // A non-secure field has no reveal button, so this must return before m_reveal is touched.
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
    // A transparent base lets the frame's rounded background show through the input.
    palette.setColor(QPalette::Base, Qt::transparent);
    palette.setColor(QPalette::Text, AppTheme::label().resolved());
    // This role is the colour PromptLineEdit paints the prompt in.
    palette.setColor(QPalette::PlaceholderText, AppTheme::muted().resolved(0.7));
    palette.setColor(QPalette::Highlight, AppTheme::accent().resolved(0.35));
    palette.setColor(QPalette::HighlightedText, AppTheme::label().resolved());
    m_input->setPalette(palette);
}

} // namespace veltrune
