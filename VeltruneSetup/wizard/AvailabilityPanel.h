#pragma once

#include <QWidget>

namespace veltrune {

class GateBox;
class VTErrorSlot;
class SetupStore;
class VTButton;
class VTCard;
class VTRow;
class VTSection;
class VTSkeleton;
class VTSwitch;

// How this Mac stays useful while the user is away, as three parts of the staying-available step:
// "Notifications" (whether the phone hears when this Mac goes offline or to sleep; a loading
// placeholder until the settings arrive, nothing when the account supports none of those kinds)
// with the notification settings' error under it, "Keep awake" (this Mac's keep-awake state and
// the button that asks for the keep-awake sheet, under its gate) and "Energy" (a shortcut to the
// desktop's power settings, shown only where the desktop has them).
class AvailabilityPanel : public QWidget {
    Q_OBJECT
public:
    explicit AvailabilityPanel(SetupStore& store, QWidget* parent = nullptr);

    VTCard* skeletonCard() const { return m_skeletonCard; }
    VTSkeleton* skeleton() const { return m_skeleton; }
    VTSection* notificationsSection() const { return m_notificationsSection; }
    VTSwitch* availabilitySwitch() const { return m_switch; }
    VTErrorSlot* notificationsError() const { return m_notificationsError; }
    VTSection* keepAwakeSection() const { return m_keepAwakeSection; }
    VTRow* keepAwakeRow() const { return m_keepAwakeRow; }
    GateBox* keepAwakeGate() const { return m_keepAwakeGate; }
    VTSection* energySection() const { return m_energySection; }
    VTButton* openSettingsButton() const { return m_openSettingsButton; }

Q_SIGNALS:
    // "Keep awake…" was pressed: the step presents the keep-awake sheet.
    void keepAwakeRequested();

private:
    void sync();
    void loadNotificationSettings();

    SetupStore& m_store;
    VTCard* m_skeletonCard;
    VTSkeleton* m_skeleton;
    VTSection* m_notificationsSection;
    VTSwitch* m_switch;
    VTErrorSlot* m_notificationsError;
    VTSection* m_keepAwakeSection;
    VTRow* m_keepAwakeRow;
    VTButton* m_keepAwakeButton;
    GateBox* m_keepAwakeGate;
    VTSection* m_energySection;
    VTButton* m_openSettingsButton;
};

} // namespace veltrune
