/*
 * Builds the placeholder once, in the constructor. Equal stretches on both sides centre a column
 * capped at 420, which stacks the icon, the title, an optional message and an optional button. The
 * accessible name joins the title and message. Whether a button was made decides if the widget is
 * one element or hides its texts beside the button.
 */
#include "VeltruneSetup/components/VTEmptyState.h"

#include "VeltruneSetup/components/AppTheme.h"
#include "VeltruneSetup/components/VTAccessibility.h"
#include "VeltruneSetup/components/VTButton.h"
#include "VeltruneSetup/components/VTSymbolView.h"
#include "VeltruneSetup/components/VTText.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace veltrune {

VTEmptyState::VTEmptyState(const QString& symbol, const QString& title, const std::optional<QString>& message,
                           const std::optional<QString>& actionTitle, std::function<void()> action, QWidget* parent)
    : QWidget(parent), m_title(new VTText(title, TextStyle::headline)), m_column(new QWidget) {
    setObjectName(QStringLiteral("VTEmptyState"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Maximum);
    auto* outer = new QHBoxLayout(this);
    outer->setContentsMargins(24, 24, 24, 24);
    outer->addStretch(1);
    // Stretch 100 against 1 on each side gives the column nearly all the width up to its 420 cap.
    // Beyond the cap, the two stretches split the rest equally and centre it.
    outer->addWidget(m_column, 100);
    outer->addStretch(1);
    m_column->setMaximumWidth(420);

    auto* column = new QVBoxLayout(m_column);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    auto* icon = new VTSymbolView(symbol, 32, AppTheme::muted());
    hideFromAccessibility(icon);
    column->addWidget(icon, 0, Qt::AlignHCenter);
    m_title->setObjectName(QStringLiteral("emptyTitleText"));
    m_title->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    column->addWidget(m_title);
    QStringList spoken{title};
    if (message) {
        m_message = new VTText(*message, TextStyle::subheadline);
        m_message->setObjectName(QStringLiteral("emptyMessageText"));
        m_message->setColor(AppTheme::muted());
        m_message->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
        m_message->setMaxLines(3);
        column->addWidget(m_message);
        spoken << *message;
    }
    // Both are needed: a title with an empty std::function, or an action without a title, makes no
    // button and falls to the single-element branch.
    if (actionTitle && action) {
        m_button = new VTButton(*actionTitle, VTButton::Style::borderedProminent, VTButton::ControlSize::large);
        m_button->setObjectName(QStringLiteral("emptyActionButton"));
        // The std::function is copied into the lambda, so it lives as long as the connection.
        connect(m_button, &QAbstractButton::clicked, this, [action] { action(); });
        column->addSpacing(4);
        column->addWidget(m_button, 0, Qt::AlignHCenter);
        // One element speaks the title and the message; its action stays a button of its own,
        // so the texts are not read a second time.
        hideFromAccessibility(m_title);
        if (m_message) hideFromAccessibility(m_message);
    } else {
        makeAccessibilityElement(this, QAccessible::StaticText);
    }
    // Example: title "No devices" and message "Pair one" give "No devices, Pair one".
    setAccessibleName(spoken.join(QStringLiteral(", ")));
}

} // namespace veltrune
