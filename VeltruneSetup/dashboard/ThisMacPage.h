#pragma once

#include "VeltruneSetup/components/VTPage.h"

namespace veltrune {

class VTErrorSlot;
class SetupStore;
class ThisMacHealthSection;
class ThisMacKeepAwakeSection;
class ThisMacNotSharingCard;
class ThisMacServiceSection;
class ThisMacUpdatesSection;
class VTButton;
class VTStatusPill;

// The This Mac page: this Mac's name, status and service version in the header; one problem (the
// agent service failed to install, is missing, or this Mac isn't shared) or else the connection
// card, the service, keep awake and health; updates; the page-level errors; and "Stop sharing this
// Mac…". All from the store; the page keeps no state but its open sheet and alerts.
class ThisMacPage : public VTPage {
    Q_OBJECT
public:
    explicit ThisMacPage(SetupStore& store, QWidget* parent = nullptr);

    void sync();

    VTErrorSlot* problemError() const { return m_problemError; }
    ThisMacNotSharingCard* notSharingCard() const { return m_notSharing; }
    QWidget* connectionProblemCard() const { return m_connectionCard; }
    ThisMacServiceSection* serviceSection() const { return m_service; }
    ThisMacKeepAwakeSection* keepAwakeSection() const { return m_keepAwake; }
    ThisMacHealthSection* healthSection() const { return m_health; }
    ThisMacUpdatesSection* updatesSection() const { return m_updates; }
    VTErrorSlot* generalError() const { return m_generalError; }
    VTErrorSlot* serviceError() const { return m_serviceError; }
    VTButton* stopSharingButton() const { return m_stopSharing; }

private:
    void retrySetUp();
    void refresh();
    void confirmStopSharing();
    void showKeepAwakeSheet();

    SetupStore& m_store;
    VTStatusPill* m_pill;
    VTErrorSlot* m_problemError;
    ThisMacNotSharingCard* m_notSharing;
    QWidget* m_connectionCard;
    QWidget* m_connectionCardInner;
    ThisMacServiceSection* m_service;
    ThisMacKeepAwakeSection* m_keepAwake;
    ThisMacHealthSection* m_health;
    ThisMacUpdatesSection* m_updates;
    VTErrorSlot* m_generalError;
    VTErrorSlot* m_serviceError;
    QWidget* m_stopSharingRow;
    VTButton* m_stopSharing;
};

} // namespace veltrune
