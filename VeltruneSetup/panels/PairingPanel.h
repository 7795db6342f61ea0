#pragma once

#include "VeltruneSetup/panels/PairingCardChoice.h"

#include <QPointer>
#include <QWidget>

#include <optional>

namespace veltrune {

class VTErrorSlot;
class SetupStore;
class VTButton;
class VTCopyButton;
class VTCountdown;
class VTQRCode;
class VTText;
class ViewLifecycle;

// Pairs a phone with this Mac: the store's one-time pairing link as a QR code with its expiry,
// whether the phone has scanned it, copy and hide, the connected phone's name, and (with
// `showsDownload`) the phone app's download codes behind an "I have the app" / "I need the app"
// picker. It renders the store's pairing state and starts showPairing()/hidePairing() only; it
// hands the code back (hidePairing()) when it leaves the screen.
class PairingPanel : public QWidget {
    Q_OBJECT
public:
    PairingPanel(SetupStore& store, bool showsDownload, QWidget* parent = nullptr);
    ~PairingPanel() override;

    PairingCard card() const { return m_card; }
    bool needsApp() const { return m_needsApp; }
    // The picker's choice, as a person makes it.
    void setNeedsApp(bool needsApp);
    // Where the person goes on to once a phone is connected (the wizard's "Continue"); without
    // it, the connected card's own "Pair another phone".
    void setNextWhenConnected(QWidget* next) { m_nextWhenConnected = next; }

private:
    void sync();
    void showPairing();
    void leadToCodeCard(QWidget* opener);
    void leadFromCodeCard(QWidget* control);
    QWidget* afterCodeCard() const;
    QWidget* buildStartCard();
    QWidget* buildConnectedCard();
    QWidget* buildCodeCard();
    QWidget* buildDownloadCard();
    void syncCodeCard(bool inView);

    SetupStore& m_store;
    bool m_showsDownload;
    bool m_needsApp = false;
    PairingCard m_card = PairingCard::start;
    bool m_scannedInView = false;
    std::optional<QString> m_copiedLink;
    ViewLifecycle* m_lifecycle;

    QWidget* m_picker = nullptr;
    QWidget* m_startCard;
    QWidget* m_connectedCard;
    VTText* m_connectedTitle = nullptr;
    QWidget* m_codeCard;
    VTQRCode* m_qrCode = nullptr;
    QWidget* m_placeholder = nullptr;
    QWidget* m_scannedLine = nullptr;
    QWidget* m_waitingLine = nullptr;
    VTCountdown* m_countdown = nullptr;
    QWidget* m_copyPlace = nullptr;
    VTCopyButton* m_copyButton = nullptr;
    QWidget* m_downloadCard;
    VTErrorSlot* m_error;
    QPointer<QWidget> m_nextWhenConnected;
};

} // namespace veltrune
