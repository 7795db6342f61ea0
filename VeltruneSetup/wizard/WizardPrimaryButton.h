#pragma once

#include <QAbstractButton>

#include <functional>

namespace veltrune {

class VTSpinner;

// A wizard step's main button: accent-filled, large, the step's default action (Return, through
// the WizardScaffold, while focus is in a field or on no button: a focused button takes Return
// itself). While busy it shows a small spinner before its title; the title keeps at
// least 96 points of width, centred in it. It takes no press while busy or not enabled; a press
// calls the action once. The step sets title, busy and enabled from its sync().
class WizardPrimaryButton : public QAbstractButton {
    Q_OBJECT
public:
    static constexpr int minimumTitleWidth = 96;

    WizardPrimaryButton(const QString& title, std::function<void()> action, QWidget* parent = nullptr);

    QString title() const { return text(); }
    void setTitle(const QString& title);

    bool isBusy() const { return m_busy; }
    void setBusy(bool busy);
    // Whether the step allows the action (the button is enabled only when ready and not busy).
    bool isReady() const { return m_ready; }
    void setReady(bool ready);
    // The three at once, as a step's sync() has them.
    void setState(const QString& title, bool busy, bool ready);

    VTSpinner* spinner() const { return m_spinner; }
    // Where the title is drawn.
    QRect titleRect() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void applyEnabled();
    void placeSpinner();
    QFont titleFont() const;
    int titleWidth() const;

    std::function<void()> m_action;
    bool m_busy = false;
    bool m_ready = true;
    bool m_hovered = false;
    VTSpinner* m_spinner;
};

} // namespace veltrune
