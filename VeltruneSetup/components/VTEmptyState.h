#pragma once

#include <QWidget>

#include <functional>
#include <optional>

namespace veltrune {

class VTButton;
class VTText;

// The centred placeholder of an empty list: a large muted symbol, the title, an optional message
// (at most three lines) and, when both a title and an action are given, a prominent button. At
// most 420 points wide with 24 points of margin, centred in the width it gets. Without a button it
// is one element that speaks its texts; with one, it is a group named by its texts (which are not
// read again) holding the button, reachable on its own. The symbol is decoration.
class VTEmptyState : public QWidget {
    Q_OBJECT
public:
    VTEmptyState(const QString& symbol, const QString& title, const std::optional<QString>& message = std::nullopt,
                 const std::optional<QString>& actionTitle = std::nullopt, std::function<void()> action = {},
                 QWidget* parent = nullptr);

    VTText* titleText() const { return m_title; }
    VTText* messageText() const { return m_message; }
    VTButton* actionButton() const { return m_button; }
    QWidget* column() const { return m_column; }

private:
    VTText* m_title;
    VTText* m_message = nullptr;
    VTButton* m_button = nullptr;
    QWidget* m_column;
};

} // namespace veltrune
