#pragma once

#include <QEasingCurve>
#include <QWidget>

class QGraphicsOpacityEffect;
class QPropertyAnimation;

namespace veltrune {

class VTSpinner;
class VTText;

// What the window shows while the store starts: the brand mark, then, after 0.3 seconds, a small
// spinner with "Starting Veltrune…", or "Setting up Veltrune on this Mac…" while the store sets up
// the agent service, fading in. The label follows setSettingUp() in place. The view has the focus
// from its first moment and is spoken as its status; a change to setting up is announced.
class LaunchView : public QWidget {
    Q_OBJECT
public:
    // How long the brand mark stands alone.
    static constexpr double revealDelaySeconds = 0.3;

    explicit LaunchView(bool settingUp, QWidget* parent = nullptr);

    void setSettingUp(bool settingUp);
    bool isRevealed() const { return m_revealed; }
    QString statusText() const;

    static QString statusText(bool settingUp);

    struct Animation {
        int durationMs;
        QEasingCurve::Type curve;
        bool operator==(const Animation&) const = default;
    };
    // How the spinner and its text fade in: ease-out over 0.2 s, linear over 0.12 s under
    // reduce motion.
    static Animation revealAnimation(bool reduceMotion);

private:
    void reveal();

    bool m_settingUp;
    bool m_revealed = false;
    QWidget* m_status;
    VTSpinner* m_spinner;
    VTText* m_label;
    QGraphicsOpacityEffect* m_opacity;
    QPropertyAnimation* m_fade;
};

} // namespace veltrune
