/*
 * Paints a provider's logo into a fixed square: the installed app's icon from a ProviderAppIcons
 * finder when one is found, else the provider's drawn vector mark. The icon is asked for again on
 * every paint and on every showsAppIcon or cornerRadius call. So once the finder finds the app,
 * the logo switches to the app's icon on the next paint. Drawing goes to an offscreen image, which
 * a rounded mask then trims.
 */
#include "VeltruneSetup/components/ProviderLogoView.h"

#include "VeltruneSetup/components/BrandVectorMark.h"
#include "VeltruneSetup/components/ProviderAppIcons.h"
#include "VeltruneSetup/components/VTAccessibility.h"
#include "VeltruneSetup/components/VTPaint.h"

#include <QPainter>

#include <cmath>

namespace veltrune {

ProviderLogoView::ProviderLogoView(ProviderID id, qreal size, QWidget* parent)
    : ProviderLogoView(id, size, ProviderAppIcons::shared(), parent) {}

ProviderLogoView::ProviderLogoView(ProviderID id, qreal size, ProviderAppIcons& icons, QWidget* parent)
    : QWidget(parent), m_id(id), m_size(size), m_icons(&icons) {
    setObjectName(QStringLiteral("ProviderLogoView"));
    hideFromAccessibility(this);
    // Rounded up so a fractional size is never cut: 20.5 points give a 21 by 21 widget.
    const int side = int(std::ceil(size));
    setFixedSize(side, side);
}

std::optional<QIcon> ProviderLogoView::appIcon() const {
    return m_icons->image(m_id);
}

bool ProviderLogoView::showsAppIcon() const {
    return appIcon().has_value();
}

qreal ProviderLogoView::cornerRadius() const {
    // A 40-point logo has a radius of 8.8 with the app icon and 10.8 with the drawn mark;
    // paintEvent uses the same factors.
    return m_size * (showsAppIcon() ? 0.22 : 0.27);
}

QSize ProviderLogoView::sizeHint() const {
    const int side = int(std::ceil(m_size));
    return QSize(side, side);
}

void ProviderLogoView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF square(0, 0, m_size, m_size);
    const std::optional<QIcon> icon = appIcon();
    // The corners are cut by painting through a mask: a clip path would leave them jagged.
    const qreal dpr = devicePixelRatioF();
    // Sized in device pixels so the mask's edge stays smooth on high-density screens: 40 points at
    // ratio 2 give 80 by 80.
    QImage layer(QSize(int(std::ceil(m_size * dpr)), int(std::ceil(m_size * dpr))), QImage::Format_ARGB32_Premultiplied);
    layer.setDevicePixelRatio(dpr);
    layer.fill(Qt::transparent);
    {
        QPainter p(&layer);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        if (icon) {
            // Fitted by its aspect ratio, centred.
            const QPixmap pixmap = icon->pixmap(QSize(int(std::ceil(m_size)), int(std::ceil(m_size))), dpr);
            // A 64 by 32 icon in a 40-point square becomes 40 by 20, placed from y 10 so that it
            // sits centred.
            QSizeF fitted = QSizeF(pixmap.deviceIndependentSize()).scaled(square.size(), Qt::KeepAspectRatio);
            const QRectF target(square.center().x() - fitted.width() / 2, square.center().y() - fitted.height() / 2,
                                fitted.width(), fitted.height());
            p.drawPixmap(target, pixmap, QRectF(pixmap.rect()));
        } else {
            BrandVectorMark::paint(p, BrandVectorMark::markFor(m_id), square);
        }
        // DestinationIn keeps the layer only where the mask is opaque, so the black fill decides
        // which pixels stay and its colour never shows.
        p.setCompositionMode(QPainter::CompositionMode_DestinationIn);
        QImage mask(layer.size(), QImage::Format_ARGB32_Premultiplied);
        mask.setDevicePixelRatio(dpr);
        mask.fill(Qt::transparent);
        {
            QPainter m(&mask);
            m.setRenderHint(QPainter::Antialiasing);
            m.fillPath(continuousRoundedRect(square, m_size * (icon ? 0.22 : 0.27)), Qt::black);
        }
        p.drawImage(QPointF(0, 0), mask);
    }
    painter.drawImage(QPointF(0, 0), layer);
}

} // namespace veltrune
