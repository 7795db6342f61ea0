#pragma once

#include "VeltruneSetup/components/VTCard.h"

#include <QCoroTask>
#include <QPointer>

class QLabel;
class QWidget;

namespace veltrune {

class SetupStore;
class VTButton;
class VTField;
class VTStatusPill;
class VTSymbolView;
class VTText;
class VTErrorSlot;

// The connected Mac on the "Connect this Mac" step: a checkmark, "This Mac is connected as" and
// its name, a pencil that opens a rename editor in place, and this Mac's status pill; under
// them the store's enrollment error (a failed rename), without a fix.
//
// The editor (open or closed, the draft, the focus) is the card's own state: the store's
// changes redraw the card without touching it, and only a new card starts afresh. Saving hands
// the draft to the store and closes the editor once the store reports no enrollment error. A
// draft longer than the service keeps is not sent: the editor stays open with a hint.
class ConnectedCard : public VTCard {
    Q_OBJECT
public:
    explicit ConnectedCard(SetupStore& store, QWidget* parent = nullptr);

    bool isEditing() const { return m_editing; }
    QString draft() const;

    // The pencil: the editor opens with the current name, the caret in the field.
    void openEditor();
    // "Cancel" and Escape: the editor closes; the draft stays until the next opening.
    void closeEditor();
    // "Save" and Return in the field.
    void save();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void sync();
    // Sets the title for the current name; `force` redraws it in the colours of a new appearance.
    void syncTitle(bool force = false);
    static QCoro::Task<void> renameThenClose(QPointer<ConnectedCard> self, SetupStore* store, QString draft);

    SetupStore& m_store;
    bool m_editing = false;
    bool m_showsTooLong = false;

    VTSymbolView* m_checkmark;
    QWidget* m_displayRow;
    QLabel* m_title;
    VTButton* m_renameButton;
    VTStatusPill* m_pill;
    QWidget* m_editorRow;
    VTField* m_field;
    VTButton* m_saveButton;
    VTButton* m_cancelButton;
    QWidget* m_tooLongBox;
    VTText* m_tooLongHint;
    QWidget* m_errorBox;
    VTErrorSlot* m_error;
};

} // namespace veltrune
