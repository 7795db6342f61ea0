/*
 * Paints the rounded field behind a text input or a picker. It repaints whenever the focus moves
 * into or out of one of its descendants, so the border can switch between the separator colour and
 * the accent.
 */
#include "VeltruneSetup/components/VTFieldFrame.h"

#include "VeltruneSetup/components/AppTheme.h"
#include "VeltruneSetup/components/VTPaint.h"

#include <QApplication>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QTextEdit>

namespace veltrune {

VTFieldFrame::VTFieldFrame(QWidget* parent) : QWidget(parent) {
    // The focus signal exists only under a QApplication, so without one the frame never repaints
    // on focus changes.
    if (qobject_cast<QApplication*>(QCoreApplication::instance())) {
        connect(qApp, &QApplication::focusChanged, this, [this](QWidget* old, QWidget* now) {
            if ((old && isAncestorOf(old)) || (now && isAncestorOf(now))) update();
        });
    }
}

bool VTFieldFrame::isFocused() const {
    QWidget* focus = QApplication::focusWidget();
    if (!focus || !isAncestorOf(focus)) return false;
    // Only text-editing widgets count, so focus on another child, such as a reveal button, keeps
    // the plain border.
    return qobject_cast<QLineEdit*>(focus) || qobject_cast<QTextEdit*>(focus) || qobject_cast<QPlainTextEdit*>(focus);
}

void VTFieldFrame::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF bounds(rect());
    painter.fillPath(continuousRoundedRect(bounds, cornerRadius), AppTheme::fieldBackground().resolved());
    if (isFocused()) {
        strokeInside(painter, bounds, cornerRadius, AppTheme::accent().resolved(), 2);
    } else {
        strokeInside(painter, bounds, cornerRadius, AppTheme::separator().resolved(), 1);
    }
}

} // namespace veltrune
