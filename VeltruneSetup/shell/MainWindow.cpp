/*
 * Sets up the app's main window and brings it to the front at the right moments. The first
 * programmatic show and each WindowUnblocked event both queue a raise. That raise runs only if the
 * window is still alive and visible and no modal widget is active.
 */
#include "VeltruneSetup/shell/MainWindow.h"

#include "VeltruneSetup/components/AppTheme.h"
#include "VeltruneSetup/shell/AppCommands.h"
#include "VeltruneSetup/shell/RootView.h"

#include <QApplication>
#include <QMenuBar>
#include <QPointer>
#include <QShowEvent>

namespace veltrune {

MainWindow::MainWindow(SetupStore& store, AppRouter& router, QWidget* parent) : QMainWindow(parent) {
    setObjectName(QStringLiteral("mainWindow"));
    setWindowTitle(QStringLiteral("Veltrune"));
    setAccessibleName(QStringLiteral("Veltrune"));
    // The window is not deleted on close; whoever owns it decides when it goes.
    setAttribute(Qt::WA_DeleteOnClose, false);
    m_root = new RootView(store, router);
    setCentralWidget(m_root);
    m_commands = new AppCommands(store, router, menuBar(), this);
    m_root->setMinimumSize(minimumContentSize);
    // The menu bar's height is added so that the content area, not the whole window, starts at the
    // default size.
    resize(defaultContentSize.width(), defaultContentSize.height() + menuBar()->sizeHint().height());
}

bool MainWindow::event(QEvent* event) {
    // The last sheet or alert over the window has closed.
    if (event->type() == QEvent::WindowUnblocked) {
        activateSoon();
    }
    return QMainWindow::event(event);
}

void MainWindow::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    if (!m_activatedOnce && !event->spontaneous()) {
        m_activatedOnce = true;
        activateSoon();
    }
}

void MainWindow::activateSoon() {
    QMetaObject::invokeMethod(
        this,
        [self = QPointer<MainWindow>(this)] {
            // While a modal widget is up, raising the window would pull focus away from it.
            if (self && self->isVisible() && !QApplication::activeModalWidget()) {
                self->raiseToFront();
            }
        },
        Qt::QueuedConnection);
}

void MainWindow::raiseToFront() {
    if (isMinimized()) {
        showNormal();
    }
    show();
    raise();
    activateWindow();
}

} // namespace veltrune
