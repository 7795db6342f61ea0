#pragma once

#include <QDialog>

namespace veltrune {

// The window of a sheet: a window-modal dialog over its parent's window, painted with the app's
// background and repainted when the appearance changes. Open it with open(). Tab moves through
// it in reading order, parts shown or rebuilt since included.
class SheetDialog : public QDialog {
    Q_OBJECT
public:
    explicit SheetDialog(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
    bool focusNextPrevChild(bool next) override;
};

} // namespace veltrune
