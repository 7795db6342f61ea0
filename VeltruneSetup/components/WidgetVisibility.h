#pragma once

class QWidget;

namespace veltrune {

// Shows `widget` only when `shown`, without touching it when it already is as asked: a screen's
// sync() calls this on every store change, and a needless show or hide lays the parent out again.
void setShown(QWidget* widget, bool shown);

} // namespace veltrune
