/*
 * Gives a scroll area an accessibility interface whose children are its viewport, the parents of
 * its visible scroll bars and a visible corner widget. The child list is rebuilt on every query,
 * so indexes follow bars as they appear and disappear. childCount, child, indexOfChild and childAt
 * all number from that same list.
 */
#include "VeltruneSetup/components/ScrollAreaAccessible.h"

#include <QAbstractScrollArea>
#include <QScrollBar>

namespace veltrune {

ScrollAreaAccessible::ScrollAreaAccessible(QAbstractScrollArea* area) : QAccessibleWidget(area, QAccessible::Client) {}

QAbstractScrollArea* ScrollAreaAccessible::area() const { return static_cast<QAbstractScrollArea*>(widget()); }

// Without a viewport, the interface reports itself invalid.
bool ScrollAreaAccessible::isValid() const { return QAccessibleWidget::isValid() && area()->viewport(); }

QWidgetList ScrollAreaAccessible::accessibleChildren() const {
    QWidgetList children;
    if (QWidget* viewport = area()->viewport()) {
        children.append(viewport);
    }
    for (QScrollBar* bar : {area()->horizontalScrollBar(), area()->verticalScrollBar()}) {
        // The bar's parent widget is listed in the bar's place.
        if (bar && bar->isVisible() && bar->parentWidget()) {
            children.append(bar->parentWidget());
        }
    }
    if (QWidget* corner = area()->cornerWidget(); corner && corner->isVisible()) {
        children.append(corner);
    }
    return children;
}

int ScrollAreaAccessible::childCount() const { return static_cast<int>(accessibleChildren().size()); }

QAccessibleInterface* ScrollAreaAccessible::child(int index) const {
    const QWidgetList children = accessibleChildren();
    if (index < 0 || index >= children.size()) {
        return nullptr;
    }
    return QAccessible::queryAccessibleInterface(children.at(index));
}

int ScrollAreaAccessible::indexOfChild(const QAccessibleInterface* child) const {
    if (!child || !child->object()) {
        return -1;
    }
    // A child that is not a widget, or not one of the listed ones, gives -1.
    return static_cast<int>(accessibleChildren().indexOf(qobject_cast<QWidget*>(child->object())));
}

QAccessibleInterface* ScrollAreaAccessible::childAt(int x, int y) const {
    if (!area()->isVisible()) {
        return nullptr;
    }
    const QWidgetList children = accessibleChildren();
    for (int index = 0; index < children.size(); ++index) {
        const QWidget* shown = children.at(index);
        // x and y are screen coordinates, so each child's rectangle is mapped to global
        // coordinates; the first match in list order wins, the viewport before the bars.
        if (QRect(shown->mapToGlobal(QPoint(0, 0)), shown->size()).contains(x, y)) {
            return child(index);
        }
    }
    return nullptr;
}

} // namespace veltrune
