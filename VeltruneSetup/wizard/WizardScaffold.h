#pragma once

#include <QWidget>

#include <functional>
#include <optional>

class QHBoxLayout;
class QLineEdit;
class QScrollArea;
class QVBoxLayout;

namespace veltrune {

class VTText;
class WizardPrimaryButton;

// The frame of one wizard step: a scrolling column (the title, the optional subtitle and the
// content, 24 points apart) at most 640 points wide and pinned to the leading edge, a hairline,
// and a footer bar that stays at the bottom while the content scrolls above it.
//
// Return is the step's default action: Return in the window (the primary button's shortcut) or
// one that no focused control takes clicks the footer's WizardPrimaryButton when it is enabled.
// A field with its own submit keeps its Return through submitOnReturn().
class WizardScaffold : public QWidget {
    Q_OBJECT
public:
    static constexpr int maxColumnWidth = 640;

    explicit WizardScaffold(const QString& title, const std::optional<QString>& subtitle = std::nullopt,
                            QWidget* parent = nullptr);

    void setTitle(const QString& title);
    void setSubtitle(const std::optional<QString>& subtitle);

    // Appends a child of the content column, 24 points below the one before.
    void addContent(QWidget* widget);
    // Appends a child of the footer bar, 12 points after the one before.
    void addFooter(QWidget* widget);
    // A flexible space in the footer: what follows goes to the trailing edge.
    void addFooterStretch();

    VTText* titleText() const { return m_title; }
    VTText* subtitleText() const { return m_subtitle; }
    QScrollArea* scrollArea() const { return m_scroll; }
    QWidget* column() const { return m_column; }
    QWidget* footerBar() const { return m_footer; }
    // The footer's primary button, if it has one.
    WizardPrimaryButton* primaryButton() const;

    // Makes Return in `field` call `submit` and go no further (the default action stays out).
    static void submitOnReturn(QLineEdit* field, std::function<void()> submit);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    VTText* m_title;
    VTText* m_subtitle;
    QScrollArea* m_scroll;
    QWidget* m_column;
    QVBoxLayout* m_content;
    QWidget* m_footer;
    QHBoxLayout* m_footerLayout;
};

} // namespace veltrune
