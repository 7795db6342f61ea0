#pragma once

#include "VeltruneSetup/components/ViewTasks.h"

#include <QPointer>
#include <QWidget>

#include <map>

namespace veltrune {

class VTErrorSlot;
class ProviderRow;
class SetupStore;
class VTCard;
class VTEmptyState;
class VTSkeleton;
class ViewLifecycle;

// The card of this Mac's provider installations, one ProviderRow per installation in the
// store's order (rows keyed by installation id), with the states around the list: this Mac not
// shared, loading, nothing found, and the providers error under the card. Each time it comes on
// screen it asks the store to refresh the providers; the skeleton shows only until that first
// refresh ends and only while the store holds no provider.
class ProvidersPanel : public QWidget {
    Q_OBJECT
public:
    explicit ProvidersPanel(SetupStore& store, QWidget* parent = nullptr);

    // Whether a refresh this panel started has finished.
    bool isLoaded() const { return m_loaded; }

private:
    void sync();
    void syncRows();
    // The row shown first, if any.
    const ProviderRow* firstRow() const;
    void startRefresh();
    QCoro::Task<void> refresh(QPointer<ProvidersPanel> self, CancelToken stop);

    SetupStore& m_store;
    bool m_loaded = false;
    VTCard* m_notSharedCard;
    VTCard* m_loadingCard;
    VTSkeleton* m_skeleton = nullptr;
    VTCard* m_emptyCard;
    VTCard* m_listCard;
    std::map<QString, ProviderRow*> m_rows;
    VTErrorSlot* m_error;
    ViewLifecycle* m_lifecycle;
    ViewTasks m_tasks;
};

} // namespace veltrune
