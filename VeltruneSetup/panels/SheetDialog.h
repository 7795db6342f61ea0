#pragma once

#include <QDialog>

namespace veltrune {

// The window of a sheet: a window-modal dialog over its parent's window, painted with the app's
// background and repainted when the appearance changes. Open it with open().
class SheetDialog : public QDialog {
    Q_OBJECT
public:
    explicit SheetDialog(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace veltrune
