/*
 * Decides once, from the identifier string, which of three kinds a logo is. For a known provider
 * the widget adds a child ProviderLogoView that does the drawing, and paintEvent draws nothing.
 * For the other two kinds, paintEvent draws a rounded tile with a symbol, and the symbol and both
 * colours are chosen from the kind. The widget's size is fixed at the requested size, rounded up.
 */
#include "VeltruneSetup/components/VTProviderLogo.h"

#include "VeltruneSetup/components/AppTheme.h"
#include "VeltruneSetup/components/ProviderAppIcons.h"
#include "VeltruneSetup/components/ProviderLogoView.h"
#include "VeltruneSetup/components/VTAccessibility.h"
#include "VeltruneSetup/components/VTPaint.h"
#include "VeltruneSetup/components/VTRoleColors.h"
#include "VeltruneSetup/components/VTSymbol.h"

#include <QPainter>

#include <cmath>

namespace veltrune {

VTProviderLogo::VTProviderLogo(const QString& providerId, qreal size, QWidget* parent)
    : VTProviderLogo(providerId, size, ProviderAppIcons::shared(), parent) {}

VTProviderLogo::VTProviderLogo(const QString& providerId, qreal size, ProviderAppIcons& icons, QWidget* parent)
    : QWidget(parent), m_kind(kindFor(providerId)), m_size(size) {
    setObjectName(QStringLiteral("VTProviderLogo"));
    hideFromAccessibility(this);
    // Rounded up to whole points for the widget's size, while drawing still uses the exact size.
    // Example: 28.5 gives a 29 × 29 widget.
    const int side = int(std::ceil(size));
    setFixedSize(side, side);
    if (const auto id = providerIdFromRawValue(providerId)) {
        m_logo = new ProviderLogoView(*id, size, icons, this);
    }
}

VTProviderLogo::Kind VTProviderLogo::kindFor(const QString& providerId) {
    // Known identifiers are checked first, so an identifier that parses as a known provider is
    // known even if it carries one of the prefixes.
    if (providerIdFromRawValue(providerId)) return Kind::known;
    // startsWith compares case-sensitively by default, so "ACP:" is unknown.
    if (providerId.startsWith(QLatin1String("acp:")) || providerId.startsWith(QLatin1String("ext:"))) return Kind::extension;
    return Kind::unknown;
}

QString VTProviderLogo::symbol() const {
    switch (m_kind) {
    case Kind::extension: return QStringLiteral("puzzlepiece.extension");
    case Kind::unknown: return QStringLiteral("arrow.up.circle");
    // A known logo has no symbol; paintEvent returns before asking for one.
    case Kind::known: return {};
    }
    return {};
}

QColor VTProviderLogo::symbolColor() const {
    // The colours are resolved on each call, so a repaint after an appearance change picks up the
    // new ones.
    return m_kind == Kind::extension ? AppTheme::accentText().resolved() : AppTheme::statusNeutral().resolved();
}

QColor VTProviderLogo::tileColor() const {
    return m_kind == Kind::extension ? tint(VTRole::info) : AppTheme::toolRowBackground().resolved();
}

QSize VTProviderLogo::sizeHint() const {
    const int side = int(std::ceil(m_size));
    return QSize(side, side);
}

void VTProviderLogo::paintEvent(QPaintEvent*) {
    if (m_kind == Kind::known) return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF square(0, 0, m_size, m_size);
    // The tile's corner radius is 24% of its size.
    painter.fillPath(continuousRoundedRect(square, m_size * 0.24), tileColor());
    // The symbol at half the size, medium weight.
    const qreal glyph = m_size * 0.5 * 1.15;
    VTSymbol::paint(painter, QRectF(square.center().x() - glyph / 2, square.center().y() - glyph / 2, glyph, glyph), symbol(),
                    symbolColor(), FontWeight::medium);
}

} // namespace veltrune
