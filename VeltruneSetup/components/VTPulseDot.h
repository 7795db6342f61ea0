#pragma once

#include "VeltruneSetup/components/AppTheme.h"

#include <QWidget>

class QVariantAnimation;

namespace veltrune {

// An 8-point dot that breathes between full and half opacity (0.8 s each way) while it is on
// screen; with reduce motion on (read when it appears) it stays still at full opacity.
// Decoration: its container speaks for it.
class VTPulseDot : public QWidget {
    Q_OBJECT
public:
    explicit VTPulseDot(const ThemeColor& color, QWidget* parent = nullptr);

    void setColor(const ThemeColor& color);
    ThemeColor color() const { return m_color; }
    // Whether the dot has started breathing (stays true once set; false under reduce motion).
    bool isDimmed() const { return m_dimmed; }
    // The opacity the dot is drawn at right now.
    qreal currentOpacity() const;
    // Scales the whole drawing, for containers that dim themselves.
    void setOpacityScale(qreal scale);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    ThemeColor m_color;
    QVariantAnimation* m_animation;
    bool m_dimmed = false;
    qreal m_phase = 0;
    qreal m_scale = 1.0;
};

} // namespace veltrune
