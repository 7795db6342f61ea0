#pragma once

#include "hosted/records/DeviceSessionList.h"

#include "VeltruneSetup/dashboard/KeyedRowList.h"

#include <QSet>
#include <QWidget>

class QVBoxLayout;

namespace veltrune {

class DeviceSessionRow;
class VTErrorSlot;
class SetupStore;
class VTButton;
class VTSection;
class VTSkeleton;

// "Signed-in devices": one row per active session (the skeleton until the list first loads,
// unless its error is already shown), "Sign out all other devices" with two or more others, the
// footer of a truncated list and the devices error with a reload. Rows are kept by session id, so
// a reload that changes little changes little on screen.
class DeviceSessionsSection : public QWidget {
    Q_OBJECT
public:
    explicit DeviceSessionsSection(SetupStore& store, QWidget* parent = nullptr);

    void sync();

    VTSection* section() const { return m_section; }
    VTButton* signOutOthersButton() const { return m_signOutOthers; }
    VTSkeleton* skeleton() const { return m_skeleton; }
    VTErrorSlot* error() const { return m_error; }
    // The rows shown, in order.
    QList<DeviceSessionRow*> rows() const;
    // A confirmed sign-out of the session `id` runs (`running`), or has ended with the device
    // list reloaded after it (the row gone, or back as it was when it failed): until then the
    // row shows it working, so that its "Sign out" (and the focus with it) never comes back for
    // the moment between the two.
    void signOutRunning(const QString& id, bool running);

Q_SIGNALS:
    void signOutRequested(const veltrune::DeviceSession& session);
    void signOutOthersRequested();

private:
    // Where the focus goes after signing a device out: its own "Sign out" while it is still
    // listed (cancelled or failed), else the next row's, the row before's, "Sign out all other
    // devices", the first control below the section.
    QWidget* afterSignOut();
    void signingOut(const QString& id);

    SetupStore& m_store;
    VTSection* m_section;
    VTButton* m_signOutOthers;
    KeyedRowList<DeviceSessionRow> m_rows;
    VTSkeleton* m_skeleton;
    VTErrorSlot* m_error;
    // The session being signed out and its neighbours with a "Sign out" then.
    QString m_signingOut;
    QString m_signingOutNext;
    QString m_signingOutPrevious;
    // The sessions whose confirmed sign-out runs, until the list reloaded after it is in.
    QSet<QString> m_signOutsRunning;
};

} // namespace veltrune
