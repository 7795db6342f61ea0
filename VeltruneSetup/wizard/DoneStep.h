#pragma once

#include "hosted/status/VTRole.h"

#include <QWidget>

namespace veltrune {

class SetupStore;
class VTIconTile;
class VTText;

// The wizard's last screen: what was set up (this Mac, folders, providers, phone), where work
// runs, and the two ways out: close the window (Veltrune keeps running) or open the dashboard.
// It shows the store's values as they are and blocks nothing.
class DoneStep : public QWidget {
    Q_OBJECT
public:
    explicit DoneStep(SetupStore& store, QWidget* parent = nullptr);

    // "Every folder on this Mac", "1 folder", or the count followed by " folders".
    static QString folderSummary(bool shareAllFolders, std::size_t approvedCount);
    // "1 provider ready", or the count followed by " providers ready".
    static QString providerSummary(int readyCount);

private:
    struct SummaryRow {
        QWidget* row = nullptr;
        VTIconTile* tile = nullptr;
        VTText* text = nullptr;
    };

    SummaryRow summaryRow(const QString& objectName, const QString& symbol, VTRole role);
    void setRow(SummaryRow& row, const QString& text, VTRole role);
    void sync();

    SetupStore& m_store;
    SummaryRow m_mac;
    SummaryRow m_folders;
    SummaryRow m_providers;
    SummaryRow m_phone;
    VTText* m_note;
};

} // namespace veltrune
