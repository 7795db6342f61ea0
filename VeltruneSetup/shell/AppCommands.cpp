/*
 * Builds the File and View menus on the given menu bar and connects each action to the store, the
 * router or the uninstaller. sync() recomputes the enabled states from the store. It runs once at
 * the end of construction and again on every SetupStore::changed signal. Each handler checks the
 * same store condition again before acting, so the state at the moment the action fires decides
 * what happens. Long-running work is handed to launchTask with a label rather than awaited here.
 */
#include "VeltruneSetup/shell/AppCommands.h"

#include "VeltruneSetup/components/ViewTasks.h"
#include "VeltruneSetup/dashboard/AppRouter.h"
#include "VeltruneSetup/dashboard/DashboardSection.h"
#include "VeltruneSetup/panels/FolderPicker.h"
#include "VeltruneSetup/panels/FoldersPanel.h"
#include "VeltruneSetup/shell/Uninstaller.h"
#include "hosted/store/SetupStore.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>

namespace veltrune {

// The menu bar is this object's QObject parent, so the commands and their connections are
// destroyed with the menu bar.
AppCommands::AppCommands(SetupStore& store, AppRouter& router, QMenuBar* menuBar, QWidget* window)
    : QObject(menuBar), m_store(store), m_router(router), m_window(window) {
    QMenu* file = menuBar->addMenu(QStringLiteral("&File"));
    file->setObjectName(QStringLiteral("fileMenu"));
    m_addFolder = file->addAction(QStringLiteral("Add Folder…"));
    m_addFolder->setObjectName(QStringLiteral("addFolderAction"));
    m_addFolder->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));
    m_showPairing = file->addAction(QStringLiteral("Show Pairing Code"));
    m_showPairing->setObjectName(QStringLiteral("showPairingCodeAction"));
    m_showPairing->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_P));
    file->addSeparator();
    m_uninstall = file->addAction(QStringLiteral("Uninstall Veltrune…"));
    m_uninstall->setObjectName(QStringLiteral("uninstallAction"));

    QMenu* view = menuBar->addMenu(QStringLiteral("&View"));
    view->setObjectName(QStringLiteral("viewMenu"));
    m_refresh = view->addAction(QStringLiteral("Refresh"));
    m_refresh->setObjectName(QStringLiteral("refreshAction"));
    m_refresh->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_R));
    view->addSeparator();
    // Fills m_sections in allCases order. sync() later calls setEnabled on every slot of the
    // five-entry array, so each slot must hold an action by the time it runs.
    for (std::size_t i = 0; i < DashboardSections::allCases.size(); ++i) {
        const DashboardSection section = DashboardSections::allCases[i];
        QAction* action = view->addAction(DashboardSections::title(section));
        action->setObjectName(DashboardSections::rawValue(section) + QStringLiteral("SectionAction"));
        action->setShortcut(DashboardSections::shortcut(section));
        connect(action, &QAction::triggered, this, [this, section] {
            // The section changes only while the store is in the dashboard phase; otherwise the
            // trigger is ignored.
            if (m_store.phase() == AppPhase::dashboard) {
                m_router.setSection(section);
            }
        });
        m_sections[i] = action;
    }
    view->addSeparator();

    connect(m_addFolder, &QAction::triggered, this, [this] {
        if (!m_store.enrolled()) {
            return;
        }
        // The folders on screen add them, so that the focus goes to the new row.
        for (FoldersPanel* panel : m_window->findChildren<FoldersPanel*>()) {
            if (panel->isVisible()) {
                panel->addFolders();
                return;
            }
        }
        // The picker's callback may run after this handler has returned. The QPointer becomes null
        // if the store is destroyed in the meantime. An empty selection, such as a cancelled
        // picker, sends nothing.
        QPointer<SetupStore> target(&m_store);
        FolderPicker::current().choose(m_window, [target](const QStringList& paths) {
            if (target && !paths.isEmpty()) {
                launchTask(target->approveFolders(paths), "approve folders");
            }
        });
    });
    connect(m_showPairing, &QAction::triggered, this, [this] {
        if (!m_store.signedIn()) {
            return;
        }
        // The router switches to the devices section only from the dashboard, but the pairing
        // request is sent in any signed-in phase.
        if (m_store.phase() == AppPhase::dashboard) {
            m_router.setSection(DashboardSection::devices);
        }
        launchTask(m_store.showPairing(), "show pairing code");
    });
    // Uninstall and Refresh are never touched by sync(), so they stay enabled in every phase.
    connect(m_uninstall, &QAction::triggered, this,
            [this] { launchTask(Uninstaller::confirmUninstall(Uninstaller::current(m_window)), "uninstall"); });
    connect(m_refresh, &QAction::triggered, this, [this] { launchTask(m_store.refresh(), "refresh"); });

    connect(&m_store, &SetupStore::changed, this, &AppCommands::sync);
    // This first sync makes the enabled states match the store before its first change signal
    // arrives.
    sync();
}

void AppCommands::sync() {
    m_addFolder->setEnabled(m_store.enrolled());
    m_showPairing->setEnabled(m_store.signedIn());
    const bool dashboard = m_store.phase() == AppPhase::dashboard;
    for (QAction* section : m_sections) {
        section->setEnabled(dashboard);
    }
}

} // namespace veltrune
