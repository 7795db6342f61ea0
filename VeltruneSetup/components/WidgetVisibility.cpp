/*
 * Changes a widget's visibility only when its hidden flag differs from the request.
 */
#include "VeltruneSetup/components/WidgetVisibility.h"

#include <QWidget>

namespace veltrune {

void setShown(QWidget* widget, bool shown) {
    if (widget->isHidden() == shown) {
        widget->setVisible(shown);
    }
}

} // namespace veltrune
