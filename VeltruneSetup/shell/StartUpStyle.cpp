/*
 * Wraps the desktop's style so that one standard icon loads late. When the menu bar asks, without
 * a style option, for the toolbar extension button's icon, StartUpStyle returns a QIcon backed by
 * LaterIconEngine; every other request goes to QProxyStyle. The engine asks the base style for the
 * real icon the first time the icon is painted, sized or asked for its sizes, then keeps it.
 * install() makes a fresh copy of the style Qt already chose, by its name, and sets the proxy over
 * it as the application style.
 */
#include "VeltruneSetup/shell/StartUpStyle.h"

#include <QApplication>
#include <QIconEngine>
#include <QPainter>
#include <QPointer>
#include <QStyleFactory>

#include <optional>

namespace veltrune {

namespace {

// An icon that asks the style for its image the first time it is needed.
class LaterIconEngine : public QIconEngine {
public:
    // The style is held through a QPointer, so if the base style is destroyed first, icon() yields
    // an empty icon rather than reading a dangling pointer.
    LaterIconEngine(const QStyle* style, QStyle::StandardPixmap which) : m_style(style), m_which(which) {}

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override {
        icon().paint(painter, rect, Qt::AlignCenter, mode, state);
    }
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        return icon().pixmap(size, mode, state);
    }
    QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state, qreal scale) override {
        return icon().pixmap(size, scale, mode, state);
    }
    QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        return icon().actualSize(size, mode, state);
    }
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override {
        return icon().availableSizes(mode, state);
    }
    // Reports a non-null icon without loading it, so a plain null check on the QIcon never
    // triggers the load.
    bool isNull() override { return false; }
    QString key() const override { return QStringLiteral("veltrune-later"); }
    // The copy takes the optional along with the rest: an icon already loaded is shared by the
    // copy, while one not yet loaded is loaded by each copy on its own.
    QIconEngine* clone() const override { return new LaterIconEngine(*this); }

private:
    // Loads at most once: m_icon is filled even when the result is an empty QIcon, so a missing
    // style is not asked again on every draw.
    const QIcon& icon() {
        if (!m_icon) {
            m_icon = m_style ? m_style->standardIcon(m_which) : QIcon();
        }
        return *m_icon;
    }

    QPointer<const QStyle> m_style;
    QStyle::StandardPixmap m_which;
    std::optional<QIcon> m_icon;
};

} // namespace

StartUpStyle::StartUpStyle(QStyle* base) : QProxyStyle(base) {}

QIcon StartUpStyle::standardIcon(StandardPixmap icon, const QStyleOption* option, const QWidget* widget) const {
    // Only the option-less call is deferred; a call with an option may depend on that option, so
    // it gets the base style's answer at once.
    if (icon == SP_ToolBarHorizontalExtensionButton && option == nullptr) {
        return QIcon(new LaterIconEngine(baseStyle(), icon));
    }
    return QProxyStyle::standardIcon(icon, option, widget);
}

void StartUpStyle::install() {
    // A fresh instance by name; when the factory knows no style of that name it returns null and
    // the current style stays.
    QStyle* chosen = QStyleFactory::create(QApplication::style()->name());
    if (chosen == nullptr) {
        return;
    }
    // QApplication takes ownership of the proxy, and the proxy owns `chosen`.
    QApplication::setStyle(new StartUpStyle(chosen));
}

} // namespace veltrune
