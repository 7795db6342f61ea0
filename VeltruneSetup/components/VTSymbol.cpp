/*
 * Maps design symbol names to bundled SVG icons and renders them as tinted pixmaps. A static table
 * turns each name into a resource file name, and an unknown name falls back to one fixed file. The
 * raw SVG text is read once per resource and cached. Each render copies that text, substitutes the
 * colour and a weight-dependent stroke width, rasterises it at device pixels, and stores the
 * result in QPixmapCache under the name, colour, pixel size and weight. paint derives the square
 * side from the rect and the pixel ratio from the painter, so callers deal only in logical sizes.
 */
#include "VeltruneSetup/components/VTSymbol.h"

#include <QFile>
#include <QHash>
#include <QPainter>
#include <QPixmapCache>
#include <QSvgRenderer>

#include <cmath>

namespace veltrune::VTSymbol {

namespace {

// Design symbol name -> icon file (without ".svg") in resources/symbols.
const QHash<QString, QString>& table() {
    // Several design names share one file (e.g. "iphone" and "candybarphone" both give
    // "smartphone"), so the mapping cannot be inverted; a name listed twice would keep only one
    // file.
    static const QHash<QString, QString> map{
        {QStringLiteral("android"), QStringLiteral("bot")},
        {QStringLiteral("apple.logo"), QStringLiteral("apple")},
        {QStringLiteral("arrow.clockwise"), QStringLiteral("rotate-cw")},
        {QStringLiteral("arrow.down.circle"), QStringLiteral("circle-arrow-down")},
        {QStringLiteral("arrow.triangle.2.circlepath"), QStringLiteral("refresh-cw")},
        {QStringLiteral("arrow.up.circle"), QStringLiteral("circle-arrow-up")},
        {QStringLiteral("battery.75"), QStringLiteral("battery-medium")},
        {QStringLiteral("bell"), QStringLiteral("bell")},
        {QStringLiteral("bolt.batteryblock"), QStringLiteral("battery-charging")},
        {QStringLiteral("bubble.left.and.bubble.right"), QStringLiteral("messages-square")},
        {QStringLiteral("candybarphone"), QStringLiteral("smartphone")},
        {QStringLiteral("checkmark"), QStringLiteral("check")},
        {QStringLiteral("checkmark.circle"), QStringLiteral("circle-check")},
        {QStringLiteral("checkmark.circle.fill"), QStringLiteral("circle-check-big")},
        {QStringLiteral("checkmark.seal"), QStringLiteral("badge-check")},
        {QStringLiteral("checkmark.shield"), QStringLiteral("shield-check")},
        {QStringLiteral("chevron.left"), QStringLiteral("chevron-left")},
        {QStringLiteral("circle.fill"), QStringLiteral("circle")},
        {QStringLiteral("clock.badge.xmark"), QStringLiteral("clock-alert")},
        {QStringLiteral("cpu"), QStringLiteral("cpu")},
        {QStringLiteral("cup.and.saucer"), QStringLiteral("coffee")},
        {QStringLiteral("desktopcomputer"), QStringLiteral("monitor")},
        {QStringLiteral("doc.on.doc"), QStringLiteral("copy")},
        {QStringLiteral("ellipsis"), QStringLiteral("ellipsis")},
        {QStringLiteral("envelope"), QStringLiteral("mail")},
        {QStringLiteral("exclamationmark.icloud"), QStringLiteral("cloud-alert")},
        {QStringLiteral("exclamationmark.shield"), QStringLiteral("shield-alert")},
        {QStringLiteral("exclamationmark.triangle"), QStringLiteral("triangle-alert")},
        {QStringLiteral("eye"), QStringLiteral("eye")},
        {QStringLiteral("eye.slash"), QStringLiteral("eye-off")},
        {QStringLiteral("folder"), QStringLiteral("folder")},
        {QStringLiteral("folder.badge.minus"), QStringLiteral("folder-minus")},
        {QStringLiteral("folder.badge.plus"), QStringLiteral("folder-plus")},
        {QStringLiteral("gearshape.2"), QStringLiteral("settings")},
        {QStringLiteral("hand.raised"), QStringLiteral("hand")},
        {QStringLiteral("hand.wave"), QStringLiteral("hand")},
        {QStringLiteral("hourglass"), QStringLiteral("hourglass")},
        {QStringLiteral("info.circle"), QStringLiteral("info")},
        {QStringLiteral("internaldrive"), QStringLiteral("hard-drive")},
        {QStringLiteral("iphone"), QStringLiteral("smartphone")},
        {QStringLiteral("iphone.and.arrow.forward"), QStringLiteral("smartphone")},
        {QStringLiteral("iphone.radiowaves.left.and.right"), QStringLiteral("smartphone-nfc")},
        {QStringLiteral("key"), QStringLiteral("key")},
        {QStringLiteral("key.horizontal"), QStringLiteral("key-round")},
        {QStringLiteral("laptopcomputer.and.iphone"), QStringLiteral("laptop")},
        {QStringLiteral("lifepreserver"), QStringLiteral("life-buoy")},
        {QStringLiteral("list.number"), QStringLiteral("list-ordered")},
        {QStringLiteral("lock.rotation"), QStringLiteral("rotate-ccw-key")},
        {QStringLiteral("lock.shield"), QStringLiteral("shield")},
        {QStringLiteral("macwindow"), QStringLiteral("app-window")},
        {QStringLiteral("memorychip"), QStringLiteral("memory-stick")},
        {QStringLiteral("minus.circle"), QStringLiteral("circle-minus")},
        {QStringLiteral("moon.zzz"), QStringLiteral("moon-star")},
        {QStringLiteral("paperplane"), QStringLiteral("send")},
        {QStringLiteral("pause.circle"), QStringLiteral("circle-pause")},
        {QStringLiteral("pencil"), QStringLiteral("pencil")},
        {QStringLiteral("person.badge.key"), QStringLiteral("user-key")},
        {QStringLiteral("person.crop.circle"), QStringLiteral("circle-user-round")},
        {QStringLiteral("person.crop.circle.badge.exclamationmark"), QStringLiteral("user-round-x")},
        {QStringLiteral("play.circle"), QStringLiteral("circle-play")},
        {QStringLiteral("power"), QStringLiteral("power")},
        {QStringLiteral("powerplug"), QStringLiteral("plug")},
        {QStringLiteral("puzzlepiece.extension"), QStringLiteral("puzzle")},
        {QStringLiteral("qrcode"), QStringLiteral("qr-code")},
        {QStringLiteral("qrcode.viewfinder"), QStringLiteral("scan-qr-code")},
        {QStringLiteral("questionmark.circle"), QStringLiteral("circle-question-mark")},
        {QStringLiteral("rectangle.portrait.and.arrow.right"), QStringLiteral("log-out")},
        {QStringLiteral("server.rack"), QStringLiteral("server")},
        {QStringLiteral("stop.circle"), QStringLiteral("circle-stop")},
        {QStringLiteral("terminal"), QStringLiteral("terminal")},
        {QStringLiteral("thermometer.medium"), QStringLiteral("thermometer")},
        {QStringLiteral("timer"), QStringLiteral("timer")},
        {QStringLiteral("wifi.slash"), QStringLiteral("wifi-off")},
        {QStringLiteral("wrench.and.screwdriver"), QStringLiteral("wrench")},
        {QStringLiteral("xmark.circle"), QStringLiteral("circle-x")},
        {QStringLiteral("xmark.octagon"), QStringLiteral("octagon-x")},
    };
    // The function-local static is built on the first call and reused by every later lookup.
    return map;
}

// The file used for any name absent from the table, by resourcePath and fallbackResourcePath
// alike.
const QString fallbackFile = QStringLiteral("circle-dashed");

QString pathOf(const QString& file) {
    // E.g. "check" becomes ":/symbols/check.svg", a path into the Qt resource system.
    return QStringLiteral(":/symbols/") + file + QStringLiteral(".svg");
}

qreal strokeWidth(FontWeight weight) {
    switch (weight) {
    case FontWeight::regular:
        return 2.0;
    case FontWeight::medium:
        return 2.25;
    case FontWeight::semibold:
        return 2.5;
    case FontWeight::bold:
        return 2.75;
    case FontWeight::heavy:
    case FontWeight::black:
        return 3.0;
    }
    // Any weight not handled above gets the regular width.
    return 2.0;
}

// The icon's SVG text with its stroke colour and width filled in.
QByteArray tintedSource(const QString& resource, const QColor& color, FontWeight weight) {
    // Raw files are kept per resource path for the life of the process; a file that fails to open
    // is stored as empty and not read again.
    static QHash<QString, QByteArray> sources;
    auto it = sources.find(resource);
    if (it == sources.end()) {
        QFile file(resource);
        QByteArray data;
        if (file.open(QIODevice::ReadOnly)) {
            data = file.readAll();
        }
        it = sources.insert(resource, data);
    }
    // A copy, so the substitutions below leave the cached source untouched.
    QByteArray svg = *it;
    // The colour goes in without alpha (HexRgb); pixmap applies the alpha as painter opacity
    // instead.
    svg.replace("currentColor", color.name(QColor::HexRgb).toLatin1());
    // Only an exact stroke-width="2" attribute is rewritten; e.g. semibold turns it into
    // stroke-width="2.5", and regular leaves "2".
    svg.replace("stroke-width=\"2\"", "stroke-width=\"" + QByteArray::number(strokeWidth(weight)) + "\"");
    return svg;
}

} // namespace

bool isKnown(const QString& name) {
    return table().contains(name);
}

QStringList knownNames() {
    QStringList names = table().keys();
    // Hash keys come in no fixed order; sorting makes the list the same on every run.
    names.sort();
    return names;
}

QString resourcePath(const QString& name) {
    const auto it = table().constFind(name);
    // An unknown name resolves to the fallback path rather than an empty one, so rendering always
    // has a file to load.
    return pathOf(it == table().cend() ? fallbackFile : *it);
}

QString fallbackResourcePath() {
    return pathOf(fallbackFile);
}

QPixmap pixmap(const QString& name, qreal size, const QColor& color, qreal devicePixelRatio,
               FontWeight weight) {
    // Rendered in device pixels, at least 1: size 16 at ratio 1.5 gives 24 pixels, and a size of 0
    // or less gives 1.
    const int pixels = qMax(1, int(std::ceil(size * devicePixelRatio)));
    // The colour is keyed with its alpha (HexArgb), alongside the pixel count and the weight, so
    // renderings that differ in any of these get separate entries.
    const QString key = QStringLiteral("vtsymbol|%1|%2|%3|%4")
                            .arg(name, color.name(QColor::HexArgb))
                            .arg(pixels)
                            .arg(int(weight));
    QPixmap cached;
    // QPixmapCache may evict entries; a missing one is just rendered again below.
    if (QPixmapCache::find(key, &cached)) {
        return cached;
    }
    QImage image(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
    // The image starts fully transparent, so whatever the SVG leaves undrawn stays clear.
    image.fill(Qt::transparent);
    {
        // The inner scope destroys the painter, which ends painting, before the image is turned
        // into a pixmap.
        QSvgRenderer renderer(tintedSource(resourcePath(name), color, weight));
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        // The substituted hex colour carries no alpha, so the colour's alpha is applied here as
        // painter opacity.
        painter.setOpacity(color.alphaF());
        // The SVG is scaled to fill the whole square of device pixels.
        renderer.render(&painter, QRectF(0, 0, pixels, pixels));
    }
    QPixmap result = QPixmap::fromImage(std::move(image));
    // The ratio brings the pixmap's logical size back to about `size`: 24 pixels / 1.5 = 16.
    result.setDevicePixelRatio(devicePixelRatio);
    QPixmapCache::insert(key, result);
    return result;
}

void paint(QPainter& painter, const QRectF& rect, const QString& name, const QColor& color,
           FontWeight weight) {
    const qreal side = qMin(rect.width(), rect.height());
    // An empty or inverted rect draws nothing.
    if (side <= 0) {
        return;
    }
    // QPainter::device() is null for an inactive painter; a ratio of 1 is used then.
    const qreal dpr = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    const QPixmap image = pixmap(name, side, color, dpr, weight);
    // A square of the shorter side, centred in rect: a 30×20 rect at the origin gives a 20×20
    // target at (5, 0).
    const QRectF target(rect.center().x() - side / 2, rect.center().y() - side / 2, side, side);
    // The source is the pixmap's full pixel rect, so the high-resolution image is scaled into the
    // logical target.
    painter.drawPixmap(target, image, QRectF(image.rect()));
}

} // namespace veltrune::VTSymbol
