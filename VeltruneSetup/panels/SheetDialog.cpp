/*
 * Gives each sheet the theme background, repaints it when the colour scheme changes, and lets
 * FocusKeeper claim Tab before the focus chain is put in reading order.
 */
#include "VeltruneSetup/panels/SheetDialog.h"

#include "VeltruneSetup/components/AppTheme.h"
#include "VeltruneSetup/components/FocusKeeper.h"
#include "VeltruneSetup/components/UiEnv.h"
#include "VeltruneSetup/components/VTAccessibility.h"

#include <QPainter>

namespace veltrune {

SheetDialog::SheetDialog(QWidget* parent) : QDialog(parent) {
    setWindowModality(Qt::WindowModal);
    // paintEvent fills the whole rect itself.
    setAutoFillBackground(false);
    connect(&UiEnv::current(), &UiEnv::colorSchemeChanged, this, qOverload<>(&QWidget::update));
}

void SheetDialog::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), AppTheme::background().resolved());
}

bool SheetDialog::focusNextPrevChild(bool next) {
    // While FocusKeeper holds the focus, Tab is consumed here.
    if (FocusKeeper::keep()) return true;
    // The chain is reordered before each move, not once.
    followReadingOrder(this);
    return QDialog::focusNextPrevChild(next);
}

} // namespace veltrune
