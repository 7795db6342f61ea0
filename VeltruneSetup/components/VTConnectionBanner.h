#pragma once

#include "VeltruneSetup/components/AppTheme.h"

#include "hosted/status/VTRole.h"
#include "hosted/store/ConnectionState.h"

#include <QEasingCurve>
#include <QWidget>

#include <optional>

class QGraphicsOpacityEffect;

namespace veltrune {

class VTSymbolView;
class VTText;

// The thin full-width banner that says whether the hosted service can be reached: offline
// (neutral), unreachable (warning), and "Back online" (success) for 2 seconds after the connection
// returns from offline or unreachable. Nothing (and no space) otherwise. The banner's reset is never
// cancelled: a second return within those 2 seconds still ends with the first one's reset. One
// element spoken as its text.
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

private:
    void refresh();

    ConnectionState m_state;
    ConnectionState m_previous = ConnectionState::unknown;
    bool m_showsRecovery = false;
    bool m_appeared = false;
    std::optional<Banner> m_shown;
    VTSymbolView* m_symbol;
    VTText* m_text;
    QGraphicsOpacityEffect* m_opacity;
};

} // namespace veltrune
