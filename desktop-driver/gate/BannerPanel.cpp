/*
 * Draws the banner's window by hand: the widget is translucent, so only the rounded shape painted
 * in paintEvent is visible, and the border setters repaint at once so pulses and colour changes
 * show on the next frame.
 */
#include "desktop-driver/gate/BannerPanel.h"

#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>

namespace veltrune::driver {

namespace {

const QColor background(28, 28, 30, 240);

} // namespace

BannerPanel::BannerPanel() : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
    setAttribute(Qt::WA_ShowWithoutActivating);
    // Without this the corners outside the rounded shape would be filled instead of showing what
    // lies behind the window.
    setAttribute(Qt::WA_TranslucentBackground);
    setFocusPolicy(Qt::ClickFocus);
    setWindowTitle(QStringLiteral("Veltrune"));
}

void BannerPanel::setBorderColor(const QColor& color) {
    m_borderColor = color;
    update();
}

void BannerPanel::setBorderWidth(qreal width) {
    m_borderWidth = width;
    update();
}

void BannerPanel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The pen is centred on the path, so insetting by half its width keeps the whole stroke inside
    // the widget: a width of 2 insets 1 pixel on each side.
    const qreal inset = m_borderWidth / 2.0;
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()).adjusted(inset, inset, -inset, -inset), cornerRadius, cornerRadius);
    painter.fillPath(shape, background);
    painter.setPen(QPen(m_borderColor, m_borderWidth));
    painter.drawPath(shape);
}

void BannerPanel::keyPressEvent(QKeyEvent* event) {
    // Return and Enter are consumed only when an action is set; every other key, and Return with
    // no action, goes on to QWidget.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && m_onReturn) {
        event->accept();
        m_onReturn();
        return;
    }
    QWidget::keyPressEvent(event);
}

} // namespace veltrune::driver
