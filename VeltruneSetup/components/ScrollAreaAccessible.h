#pragma once

#include <QAccessibleWidget>

class QAbstractScrollArea;

namespace veltrune {

// A scroll area as a screen reader sees it: the viewport, then the scroll bars' containers and
// the corner widget while they show, as the toolkit's own interface gives them. A screen reader
// asks for a child by the index it read a moment ago; a scroll bar hidden since (a page grown
// shorter) leaves fewer children, and such an index is answered with no child.
class ScrollAreaAccessible : public QAccessibleWidget {
public:
    explicit ScrollAreaAccessible(QAbstractScrollArea* area);

    bool isValid() const override;
    int childCount() const override;
    QAccessibleInterface* child(int index) const override;
    int indexOfChild(const QAccessibleInterface* child) const override;
    QAccessibleInterface* childAt(int x, int y) const override;

private:
    QAbstractScrollArea* area() const;
    QWidgetList accessibleChildren() const;
};

} // namespace veltrune
