#pragma once

#include "VeltruneSetup/panels/KeepAwakeChoices.h"
#include "VeltruneSetup/panels/SheetDialog.h"

#include <QList>
#include <QPointer>

#include <QCoroTask>

#include <vector>

class QAbstractButton;
class QGridLayout;

namespace veltrune {

class VTErrorSlot;
class SetupStore;
class VTButton;
class VTField;
class VTPendingLabel;
class VTStepUpHost;
class VTText;

// The sheet in which the user asks the hosted service to keep this Mac awake for a chosen time,
// with an optional note for the audit log. One sheet per presentation: create it over the window
// or page and open() it; it deletes itself once closed. It only gathers the choice: the request,
// its toasts and its error are the store's. "Keep awake" is enabled only when a request can
// actually be sent (this Mac's machine record and keep-awake view are known), so the sheet never
// closes as if it had succeeded when nothing was asked. It carries its own step-up host, so a
// confirmation the request needs opens over the sheet.
class VTKeepAwakeSheet : public SheetDialog {
    Q_OBJECT
public:
    VTKeepAwakeSheet(SetupStore& store, QWidget* parent);

    // The duration sent: the custom minutes when "Custom" is chosen, else the preset.
    int chosen() const { return m_custom ? m_customMinutes * 60 : m_seconds; }
    int presetSeconds() const { return m_seconds; }
    bool isCustom() const { return m_custom; }
    int customMinutes() const { return m_customMinutes; }
    KeepAwakeMinuteRange customRange() const;
    VTStepUpHost* stepUpHost() const { return m_stepUpHost; }

    // The chip's title for a preset.
    static QString label(int seconds) { return keepAwakeChipLabel(seconds); }

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool event(QEvent* event) override;

private:
    void sync();
    void rebuildChips(const std::vector<int>& choices);
    // The tab order follows the reading order (the chips are rebuilt after the rest).
    void orderTabs();
    // The width stays fixed; the height is what the content needs at that width.
    void fitHeight();
    void choosePreset(int seconds);
    void chooseCustom();
    void step(int minutes);
    void refreshEndTime();
    void scheduleEndTime();
    void request();
    static QCoro::Task<void> requestAndClose(QPointer<SetupStore> store, QPointer<VTKeepAwakeSheet> sheet,
                                             int seconds, QString note);

    SetupStore& m_store;
    int m_seconds = 3600;
    bool m_custom = false;
    int m_customMinutes = 90;
    bool m_showsNote = false;
    std::vector<int> m_choices;
    bool m_chipsBuilt = false;

    VTText* m_title;
    QWidget* m_chipBox;
    QGridLayout* m_chipGrid;
    QList<QAbstractButton*> m_chips;
    QWidget* m_stepper;
    VTText* m_stepperText;
    VTButton* m_decrement;
    VTButton* m_increment;
    VTText* m_endTime;
    QAbstractButton* m_noteToggle;
    QWidget* m_noteBox;
    VTField* m_note;
    VTText* m_wakeWarning;
    VTErrorSlot* m_error;
    QWidget* m_pendingPlace;
    VTPendingLabel* m_pending = nullptr;
    VTButton* m_cancelButton;
    VTButton* m_keepAwakeButton;
    VTStepUpHost* m_stepUpHost;
    quint64 m_endTimeTicket = 0;
};

} // namespace veltrune
