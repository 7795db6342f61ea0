#pragma once

#include "VeltruneSetup/components/AppTheme.h"

#include "hosted/status/VTRole.h"
#include "hosted/store/ConnectionState.h"

#include <QEasingCurve>
#include <QPointer>
#include <QWidget>

#include <optional>

class QGraphicsOpacityEffect;
class QPropertyAnimation;

namespace veltrune {

class VTSymbolView;
class VTText;

// The thin full-width banner that says whether the hosted service can be reached: offline
// (neutral), unreachable (warning), and "Back online" (success) for 2 seconds after the connection
// returns from offline or unreachable. Nothing (and no space) otherwise. The text wraps onto as
// many lines as it needs; a banner fades in, and fades out before it gives its room back. The
// banner's reset is never cancelled: a second return within those 2 seconds still ends with the
// first one's reset. One element spoken as its text.
class VTConnectionBanner : public QWidget {
    Q_OBJECT
public:
    explicit VTConnectionBanner(ConnectionState state, QWidget* parent = nullptr);

    // Passes the store's latest connection state.
    void setState(ConnectionState state);
    ConnectionState state() const { return m_state; }

    bool showsRecovery() const { return m_showsRecovery; }
    // What shows now: nothing, or the banner's text, symbol and tone.
    struct Banner {
        QString text;
        QString symbol;
        VTRole role;
        bool operator==(const Banner&) const = default;
    };
    std::optional<Banner> banner() const;

    struct Animation {
        int durationMs;
        QEasingCurve::Type curve;
    };
    // How changes animate: ease-in-out over 0.2 s, or linear over 0.12 s under reduce motion.
    static Animation changeAnimation(bool reduceMotion);

    static constexpr double recoverySeconds = 2.0;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void refresh();
    void present(const Banner& banner);
    void collapse();
    void fade(qreal from, qreal to, int durationMs, QEasingCurve::Type curve);
    int textWidthFor(int width) const;
    void syncHeight();

    ConnectionState m_state;
    ConnectionState m_previous = ConnectionState::unknown;
    bool m_showsRecovery = false;
    bool m_appeared = false;
    // What the state asks for, and what is drawn (the same, except while a banner fades out).
    std::optional<Banner> m_target;
    std::optional<Banner> m_shown;
    bool m_leaving = false;
    QPointer<QPropertyAnimation> m_fade;
    VTSymbolView* m_symbol;
    VTText* m_text;
    QGraphicsOpacityEffect* m_opacity;
};

} // namespace veltrune
