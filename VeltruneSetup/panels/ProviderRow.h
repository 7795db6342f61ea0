#pragma once

#include "hosted/records/ProviderInstallation.h"

#include <QWidget>

class QLabel;

namespace veltrune {

class GateBox;
class SetupStore;
class VTButton;
class VTCopyButton;
class VTCountdown;
class VTProviderLogo;
class VTRow;
class VTSpinner;
class VTStatusPill;
class VTText;

// One provider installation of this Mac: logo, name, a subtitle with its version and sign-in
// state, a pill for its health and the one action that fits (providerRowContent), and, while a
// sign-in through the service waits, a card with the code to enter, the sign-in page and the
// time left. Every request belongs to the store; links open only through it.
class ProviderRow : public QWidget {
    Q_OBJECT
public:
    ProviderRow(SetupStore& store, ProviderInstallation installation, bool showsDivider,
                QWidget* parent = nullptr);

    // The same provider with newer fields, or a new place in the list.
    void setInstallation(const ProviderInstallation& installation, bool showsDivider);
    const ProviderInstallation& installation() const { return m_installation; }
    bool showsDivider() const { return m_showsDivider; }
    // The provider's name and its status, as spoken where the row's state changed.
    QString stateText() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void sync();
    void applyPalette();
    // Where the focus goes once the row's action has run: the challenge card's first control
    // (`challengeFirst`) or the row's own control, whichever shows; nothing while it works.
    QWidget* afterAction(bool challengeFirst) const;

    SetupStore& m_store;
    ProviderInstallation m_installation;
    bool m_showsDivider;
    VTRow* m_row;
    VTProviderLogo* m_logo;
    VTStatusPill* m_pill;
    VTSpinner* m_working;
    VTButton* m_cancelButton;
    VTButton* m_howToSignInButton;
    VTButton* m_signInButton;
    GateBox* m_signInGate;
    VTButton* m_howToInstallButton;
    QWidget* m_challenge;
    VTText* m_codeIntro;
    QWidget* m_codeLine;
    QLabel* m_code;
    VTCopyButton* m_copyButton;
    VTText* m_browserText;
    VTButton* m_openPageButton;
    VTCountdown* m_countdown = nullptr;
    QWidget* m_pageLine;
};

} // namespace veltrune
