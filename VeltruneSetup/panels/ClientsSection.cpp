/*
 * Shows the "Clients" section. One row reports whether the local web client runs on this Mac, and
 * one block shows the hosted web app as a QR code, its host name and an Open button. A
 * LocalWebClientProbe owned by the section does the checking. startCheck() launches a check, and
 * each stateChanged signal runs sync(), which sets the row's subtitle, tile role and trailing
 * control for the new state. Checks start through ViewLifecycle, when the app becomes active while
 * the section is visible, and from "Check again".
 */
#include "VeltruneSetup/panels/ClientsSection.h"

#include "VeltruneSetup/components/AppActivation.h"
#include "VeltruneSetup/components/AppTheme.h"
#include "VeltruneSetup/components/FocusKeeper.h"
#include "VeltruneSetup/components/UiEnv.h"
#include "VeltruneSetup/components/VTButton.h"
#include "VeltruneSetup/components/VTIconTile.h"
#include "VeltruneSetup/components/VTQRCode.h"
#include "VeltruneSetup/components/VTRow.h"
#include "VeltruneSetup/components/VTSection.h"
#include "VeltruneSetup/components/VTSpinner.h"
#include "VeltruneSetup/components/VTText.h"
#include "VeltruneSetup/components/ViewLifecycle.h"
#include "VeltruneSetup/components/ViewTasks.h"

#include "hosted/local/VeltruneLinks.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace veltrune {

// Delegates with default probe options.
ClientsSection::ClientsSection(QWidget* parent) : ClientsSection(LocalWebClientProbeOptions{}, parent) {}

// The probe is parented to the section. The tile is built in the initializer because the local row
// is built around it.
ClientsSection::ClientsSection(LocalWebClientProbeOptions options, QWidget* parent)
    : QWidget(parent), m_probe(new LocalWebClientProbe(std::move(options), this)),
      m_localTile(new VTIconTile(QStringLiteral("macwindow"), VTRole::neutral)) {
    setObjectName(QStringLiteral("clientsSection"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* section =
        new VTSection(QStringLiteral("Clients"),
                      QStringLiteral("Scan the code with a phone's camera to open the web app. Pairing a "
                                     "phone to this Mac is above."));
    layout->addWidget(section);

    m_localRow =
        new VTRow(QStringLiteral("Veltrune on this Mac"), std::nullopt, std::nullopt, true, m_localTile);
    m_localRow->setObjectName(QStringLiteral("localWebRow"));
    section->addWidget(m_localRow);

    // One URL feeds the QR code, the host text, the spoken label and the Open button.
    const QUrl webApp = VeltruneLinks::webApp();
    const QString host = webApp.host();
    auto* webBlock = new QWidget;
    webBlock->setObjectName(QStringLiteral("webAppBlock"));
    webBlock->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto* row = new QHBoxLayout(webBlock);
    row->setContentsMargins(16, 16, 16, 16);
    row->setSpacing(16);
    // The code encodes the full URL at size 140, while its accessible text names only the host.
    auto* code = new VTQRCode(webApp.toString(), 140, QStringLiteral("QR code for ") + host);
    code->setObjectName(QStringLiteral("webAppQRCode"));
    row->addWidget(code, 0, Qt::AlignVCenter);
    auto* textColumn = new QWidget;
    auto* texts = new QVBoxLayout(textColumn);
    texts->setContentsMargins(0, 0, 0, 0);
    texts->setSpacing(4);
    auto* hostText = new VTText(host, TextStyle::headline);
    hostText->setObjectName(QStringLiteral("webAppHostText"));
    texts->addWidget(hostText);
    auto* detail = new VTText(QStringLiteral("The same account, in any browser."), TextStyle::body);
    detail->setColor(AppTheme::muted());
    texts->addWidget(detail);
    texts->addSpacing(4);
    auto* openWebApp = new VTButton(QStringLiteral("Open"), VTButton::Style::bordered);
    openWebApp->setObjectName(QStringLiteral("openWebAppButton"));
    openWebApp->setSpokenLabel(QStringLiteral("Open ") + host);
    // The URL is captured by value, so the lambda needs nothing from the section.
    connect(openWebApp, &QAbstractButton::clicked, this, [webApp] { UiEnv::current().openUrl(webApp); });
    texts->addWidget(openWebApp, 0, Qt::AlignLeft);
    row->addWidget(textColumn, 0, Qt::AlignVCenter);
    // The stretch keeps the code and the texts against the left edge.
    row->addStretch(1);
    section->addWidget(webBlock);

    // Queued: the row's trailing button may be the one being clicked.
    connect(m_probe, &LocalWebClientProbe::stateChanged, this, &ClientsSection::sync, Qt::QueuedConnection);
    // Coming back to the app: the web client may have started or stopped meanwhile.
    connect(&AppActivation::shared(), &AppActivation::becameActive, this, [this] {
        // A hidden section starts no check on activation.
        if (isVisible()) {
            startCheck();
        }
    });
    // Hands ViewLifecycle a callback that starts a check; the header says this happens when the
    // section appears.
    new ViewLifecycle(this, [this] { startCheck(); });
    // The first sync() shows the probe's state at construction, so the row has content before any
    // check ends.
    sync();
}

void ClientsSection::startCheck() {
    // The check runs as a task; the text names it for launchTask.
    launchTask(m_probe->check(), "local web client check");
}

void ClientsSection::sync() {
    const LocalWebClientProbe::State state = m_probe->state();
    // m_shown starts empty, so the first call always builds the row. A repeat of the shown state
    // returns here and keeps the current trailing control in place.
    if (m_shown == state) {
        return;
    }
    m_shown = state;
    switch (state) {
    case LocalWebClientProbe::State::checking: {
        m_localRow->setSubtitle(QStringLiteral("Checking\u2026"));
        m_localTile->setRole(VTRole::neutral);
        // Each state builds a fresh trailing widget for the row.
        auto* spinner = new VTSpinner(VTSpinner::Size::small);
        spinner->setObjectName(QStringLiteral("checkingSpinner"));
        m_localRow->setTrailing(spinner);
        break;
    }
    case LocalWebClientProbe::State::running: {
        m_localRow->setSubtitle(QStringLiteral("Running at ") + m_probe->address() +
                                QStringLiteral(". Signs in as this Mac's account."));
        m_localTile->setRole(VTRole::success);
        auto* open = new VTButton(QStringLiteral("Open"), VTButton::Style::borderedProminent);
        open->setObjectName(QStringLiteral("openLocalButton"));
        open->setSpokenLabel(QStringLiteral("Open Veltrune on this Mac"));
        // The URL is read once, when the running state is shown, and captured by value.
        const QUrl url = m_probe->url();
        connect(open, &QAbstractButton::clicked, this, [url] { UiEnv::current().openUrl(url); });
        m_localRow->setTrailing(open);
        break;
    }
    case LocalWebClientProbe::State::stopped: {
        m_localRow->setSubtitle(QStringLiteral(
            "Not running. Start it from a Veltrune checkout with ./webclient/run.sh, then check again."));
        m_localTile->setRole(VTRole::neutral);
        auto* again = new VTButton(QStringLiteral("Check again"), VTButton::Style::bordered);
        again->setObjectName(QStringLiteral("checkAgainButton"));
        connect(again, &QAbstractButton::clicked, this, &ClientsSection::startCheck);
        // The check replaces the button: the focus goes to the row's control once the check
        // ends (its "Open", or a new "Check again"), and what the check found is spoken.
        FocusKeeper::lead(
            again, this,
            [this]() -> QWidget* {
                // A trailing widget that takes no focus yields nullptr.
                QWidget* control = m_localRow->trailing();
                return control && control->focusPolicy() != Qt::NoFocus ? control : nullptr;
            },
            [this] { return m_localRow->subtitleText() ? m_localRow->subtitleText()->text() : QString(); });
        // The lead is set up before the button goes into the row.
        m_localRow->setTrailing(again);
        break;
    }
    }
}

} // namespace veltrune
