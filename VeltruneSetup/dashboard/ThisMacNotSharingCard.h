#pragma once

#include <QWidget>

namespace veltrune {

class VTErrorSlot;
class SetupStore;
class VTButton;

// The card shown while this Mac is signed in but not shared: why the phone can't use it, and
// "Share this Mac" (a spinner while sharing runs), with the sharing failure under it.
class ThisMacNotSharingCard : public QWidget {
    Q_OBJECT
public:
    explicit ThisMacNotSharingCard(SetupStore& store, QWidget* parent = nullptr);

    void sync();

    VTButton* shareButton() const { return m_shareButton; }

private:
    SetupStore& m_store;
    VTButton* m_shareButton;
    VTErrorSlot* m_failure;
};

} // namespace veltrune
