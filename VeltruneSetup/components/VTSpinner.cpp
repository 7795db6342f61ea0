/*
 * Draws an indeterminate spinner: eight spokes around the centre, each fading with its distance
 * behind a moving head. A looping QVariantAnimation counts from 0 to 8 over 800 ms. Its
 * valueChanged handler turns that value into a phase index and repaints only when the index
 * changes, which is ten steps a second rather than every animation frame. A ViewLifecycle helper
 * starts the animation from its first callback, but only when animations are enabled, and stops it
 * from its second. isSpinning simply reports whether the animation is running.
 */
#include "VeltruneSetup/components/VTSpinner.h"

#include "VeltruneSetup/components/UiEnv.h"
#include "VeltruneSetup/components/VTAccessibility.h"
#include "VeltruneSetup/components/ViewLifecycle.h"

#include <QPainter>
#include <QVariantAnimation>

#include <cmath>

namespace veltrune {

namespace {
constexpr int spokes = 8;
}

VTSpinner::VTSpinner(Size size, QWidget* parent)
    : QWidget(parent), m_size(size), m_color(AppTheme::muted()), m_animation(new QVariantAnimation(this)) {
    hideFromAccessibility(this);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    m_animation->setStartValue(0);
    m_animation->setEndValue(spokes);
    m_animation->setDuration(800);
    m_animation->setLoopCount(-1);
    connect(m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        // The modulo maps the end value 8 back to 0, so the last moment of a loop shows the same
        // phase as its start.
        const int phase = value.toInt() % spokes;
        if (phase != m_phase) {
            m_phase = phase;
            update();
        }
    });
    // With animations disabled the animation never starts, so m_phase stays 0 and the spokes paint
    // once, standing still.
    new ViewLifecycle(
        this,
        [this] {
            if (UiEnv::current().animationsEnabled()) m_animation->start();
        },
        [this] { m_animation->stop(); });
}

void VTSpinner::setColor(const ThemeColor& color) {
    m_color = color;
    update();
}

bool VTSpinner::isSpinning() const {
    return m_animation->state() == QAbstractAnimation::Running;
}

QSize VTSpinner::sizeHint() const {
    return m_size == Size::small ? QSize(16, 16) : QSize(20, 20);
}

void VTSpinner::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal side = qMin(width(), height());
    const QPointF centre(width() / 2.0, height() / 2.0);
    const qreal outer = side / 2.0 - 1;
    const qreal inner = outer * 0.45;
    QColor color = m_color.resolved();
    // The pen width scales with the side: 16 / 9 ≈ 1.78 for the small size and 20 / 9 ≈ 2.22 for
    // the regular one, never below 1.5.
    QPen pen(color, qMax<qreal>(1.5, side / 9.0), Qt::SolidLine, Qt::RoundCap);
    for (int i = 0; i < spokes; ++i) {
        // How many steps spoke i trails the head at m_phase; e.g. phase 2, spoke 5: (2 - 5 + 8) %
        // 8 = 5.
        const int age = (m_phase - i + spokes) % spokes;
        QColor c = color;
        // Opacity falls linearly from the colour's own alpha at age 0 to 20 % of it at age 7; age
        // 5 gives 1 - 0.8 × 5 / 7 ≈ 0.43.
        c.setAlphaF(color.alphaF() * float(1.0 - 0.8 * age / double(spokes - 1)));
        pen.setColor(c);
        painter.setPen(pen);
        // The quarter-turn offset puts spoke 0 straight up, and rising indices go clockwise
        // because Qt's y axis points down.
        const double angle = 2 * M_PI * i / spokes - M_PI / 2;
        const QPointF dir(std::cos(angle), std::sin(angle));
        painter.drawLine(centre + dir * inner, centre + dir * outer);
    }
}

} // namespace veltrune
