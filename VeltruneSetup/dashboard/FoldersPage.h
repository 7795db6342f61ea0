#pragma once

#include "VeltruneSetup/components/VTPage.h"

namespace veltrune {

class SetupStore;

// The Folders page: the folders panel while this Mac is shared for the signed-in user, otherwise
// a card saying folders can be chosen once it is shared.
class FoldersPage : public VTPage {
    Q_OBJECT
public:
    explicit FoldersPage(SetupStore& store, QWidget* parent = nullptr);

    void sync();

    // The folders panel (made when this Mac is first shared) and the empty state's card.
    QWidget* foldersPanel() const { return m_panel; }
    QWidget* emptyCard() const { return m_empty; }

private:
    SetupStore& m_store;
    QWidget* m_panel = nullptr;
    QWidget* m_empty;
};

} // namespace veltrune
