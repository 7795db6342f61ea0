#pragma once

#include "VeltruneSetup/panels/LocalWebClientProbe.h"

#include <QWidget>

namespace veltrune {

class VTButton;
class VTIconTile;
class VTRow;

// The "Clients" section of the devices page: whether the local web client runs on this Mac
// (checked when the section appears, whenever the app becomes active, and on "Check again"),
// and the hosted web app as a QR code and a button that opens it in the browser.
class ClientsSection : public QWidget {
    Q_OBJECT
public:
    explicit ClientsSection(QWidget* parent = nullptr);
    // With a probe of other options (tests: another port, limit or socket table).
    explicit ClientsSection(LocalWebClientProbeOptions options, QWidget* parent = nullptr);

    LocalWebClientProbe& probe() const { return *m_probe; }

private:
    void sync();
    void startCheck();

    LocalWebClientProbe* m_probe;
    VTRow* m_localRow;
    VTIconTile* m_localTile;
    std::optional<LocalWebClientProbe::State> m_shown;
};

} // namespace veltrune
