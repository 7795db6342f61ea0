#include "hosted/store/SetupStore.h"

#include "hosted/local/AgentControlling.h"

#include <utility>

namespace veltrune {

namespace {

QString addedText(qsizetype count) {
    if (count == 1) {
        return QStringLiteral("Folder added");
    }
    return QString::number(count) + QStringLiteral(" folders added");
}

} // namespace

// The folders the phone may open. The local agent service keeps the choice; every change
// runs one of its commands and shows the status it answers with, so the screens always show
// what the service holds.

std::vector<LocalAgentStatus::Scope> SetupStore::approvedFolders() const {
    return m_local ? m_local->scopes : std::vector<LocalAgentStatus::Scope>{};
}

bool SetupStore::shareAllFolders() const {
    return m_local && m_local->browseAll;
}

QCoro::Task<void> SetupStore::approveFolders(QStringList paths) {
    if (paths.isEmpty()) {
        co_return;
    }
    Action action(this, StoreActivity::folders, StoreArea::folders);
    if (!action) co_return;
    try {
        const std::shared_ptr<AgentControlling> agent = m_env.agent;
        // One command per folder, each after the previous one answered; the first failure
        // ends the run, and the folders approved before it stay approved and shown.
        for (const QString& path : std::as_const(paths)) {
            LocalAgentStatus status = co_await agent->run(QStringLiteral("approve"), QStringList(path));
            if (!action) co_return;
            setLocal(std::move(status));
            actionDone(Fresh::local);
        }
        setToast(VTToastMessage(addedText(paths.size()), QStringLiteral("folder.badge.plus"), VTRole::success));
    } catch (...) {
        action.fail(std::current_exception());
    }
}

QCoro::Task<void> SetupStore::removeFolder(LocalAgentStatus::Scope scope) {
    Action action(this, StoreActivity::folders, StoreArea::folders);
    if (!action) co_return;
    try {
        const std::shared_ptr<AgentControlling> agent = m_env.agent;
        LocalAgentStatus status = co_await agent->run(QStringLiteral("revoke"), QStringList(scope.id));
        if (!action) co_return;
        setLocal(std::move(status));
        actionDone(Fresh::local);
        // The label of the folder the user picked: the new status no longer lists it.
        setToast(VTToastMessage(scope.label + QStringLiteral(" removed"), QStringLiteral("folder.badge.minus"),
                                VTRole::info));
    } catch (...) {
        action.fail(std::current_exception());
    }
}

QCoro::Task<void> SetupStore::setShareAllFolders(bool on) {
    if (on == shareAllFolders()) {
        co_return;
    }
    Action action(this, StoreActivity::shareAll, StoreArea::folders);
    if (!action) co_return;
    try {
        const std::shared_ptr<AgentControlling> agent = m_env.agent;
        LocalAgentStatus status = co_await agent->run(on ? QStringLiteral("allow-all") : QStringLiteral("restrict"));
        if (!action) co_return;
        // No toast: the switch shows the new status.
        setLocal(std::move(status));
        actionDone(Fresh::local);
    } catch (...) {
        action.fail(std::current_exception());
    }
}

} // namespace veltrune
