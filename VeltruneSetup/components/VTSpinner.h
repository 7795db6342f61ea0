#pragma once

#include "VeltruneSetup/components/AppTheme.h"

#include <QWidget>

class QVariantAnimation;

namespace veltrune {

// An indeterminate progress spinner: a ring of fading spokes that turns while it is on screen
// (and stands still when animations are off). Decoration: hidden from assistive technology; the
// text beside it speaks.
class VTSpinner : public QWidget {
    Q_OBJECT
public:
    enum class Size { small, regular };

    explicit VTSpinner(Size size = Size::small, QWidget* parent = nullptr);

    void setColor(const ThemeColor& color);
    bool isSpinning() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Size m_size;
    ThemeColor m_color;
    QVariantAnimation* m_animation;
    int m_phase = 0;
};

} // namespace veltrune
