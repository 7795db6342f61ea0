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

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace veltrune
