#include "VeltruneSetup/shell/MainWindow.h"

#include "VeltruneSetup/components/AppTheme.h"
#include "VeltruneSetup/shell/AppCommands.h"
#include "VeltruneSetup/shell/RootView.h"

#include <QMenuBar>

namespace veltrune {

MainWindow::MainWindow(SetupStore& store, AppRouter& router, QWidget* parent) : QMainWindow(parent) {
    setObjectName(QStringLiteral("mainWindow"));
    setWindowTitle(QStringLiteral("Veltrune"));
    setAccessibleName(QStringLiteral("Veltrune"));
    setAttribute(Qt::WA_DeleteOnClose, false);
    m_root = new RootView(store, router);
    setCentralWidget(m_root);
    m_commands = new AppCommands(store, router, menuBar(), this);
    m_root->setMinimumSize(minimumContentSize);
    resize(defaultContentSize.width(), defaultContentSize.height() + menuBar()->sizeHint().height());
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
