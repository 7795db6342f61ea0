#pragma once

#include <QWidget>

namespace veltrune {

// The window backdrop: the background token with two soft glows of the accent colours. Clicks
// pass through it to the content in front; it is decoration, hidden from assistive technology.
// Soft radial gradients stand in for the blurred circles.
class AtmosphereBackground : public QWidget {
    Q_OBJECT
public:
    explicit AtmosphereBackground(QWidget* parent = nullptr);

    // How strong a glow of `radius` blurred over `blur` is at `distance` from its centre, from 1
    // (inside) to 0: half at the radius, falling smoothly to exactly 0 at radius + 1.5 × blur.
    static qreal glowStrength(qreal distance, qreal radius, qreal blur);

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace veltrune
