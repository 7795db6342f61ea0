/*
 * Draws an 8 × 8 dot whose opacity follows a looping 0-to-1 animation through a cosine. The
 * ViewLifecycle callbacks start the animation on appearance, unless reduce motion is on, and stop
 * it on disappearance. currentOpacity returns 1 whenever the dot is not dimmed or the animation is
 * not running, so a stopped dot is drawn at full opacity. setOpacityScale multiplies every frame's
 * opacity.
 */
#include "VeltruneSetup/components/VTPulseDot.h"

#include "VeltruneSetup/components/UiEnv.h"
#include "VeltruneSetup/components/VTAccessibility.h"
#include "VeltruneSetup/components/ViewLifecycle.h"

#include <QPainter>
#include <QVariantAnimation>

#include <cmath>

namespace veltrune {

VTPulseDot::VTPulseDot(const ThemeColor& color, QWidget* parent)
    : QWidget(parent), m_color(color), m_animation(new QVariantAnimation(this)) {
    hideFromAccessibility(this);
    setFixedSize(8, 8);
    // One breath: out to half opacity and back, easing in and out each way.
    m_animation->setStartValue(0.0);
    m_animation->setEndValue(1.0);
    m_animation->setDuration(1600);
    m_animation->setLoopCount(-1);
    connect(m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        m_phase = value.toDouble();
        update();
    });
    new ViewLifecycle(
        this,
        [this] {
            // Reduce motion is read again at every appearance, and it stops dimming from being
            // switched on. It never switches m_dimmed back off.
            if (UiEnv::current().reduceMotion()) return;
            m_dimmed = true;
            // With animations disabled the dot is marked dimmed but nothing runs, so it still
            // draws at full opacity.
            if (UiEnv::current().animationsEnabled()) m_animation->start();
        },
        [this] { m_animation->stop(); });
}

void VTPulseDot::setColor(const ThemeColor& color) {
    m_color = color;
    update();
}

void VTPulseDot::setOpacityScale(qreal scale) {
    m_scale = scale;
    update();
}

qreal VTPulseDot::currentOpacity() const {
    if (!m_dimmed || m_animation->state() != QAbstractAnimation::Running) {
        return 1.0;
    }
    // 1 at the start of a breath, 0.5 halfway, back to 1 at its end.
    return 0.75 + 0.25 * std::cos(2.0 * M_PI * m_phase);
}

QSize VTPulseDot::sizeHint() const {
    return QSize(8, 8);
}

void VTPulseDot::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The scale multiplies the breathing opacity. Example: scale 0.5 at the halfway point of a
    // breath draws at 0.25.
    painter.setOpacity(currentOpacity() * m_scale);
    painter.setPen(Qt::NoPen);
    painter.setBrush(m_color.resolved());
    painter.drawEllipse(QRectF(0, 0, 8, 8));
}

} // namespace veltrune
