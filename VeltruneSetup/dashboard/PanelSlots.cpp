#include "VeltruneSetup/dashboard/PanelSlots.h"

#include "VeltruneSetup/components/VTButton.h"
#include "VeltruneSetup/components/VTText.h"

#include "hosted/store/SetupStore.h"

#include <QDialog>
#include <QVBoxLayout>

namespace veltrune {

namespace {

// Stands where a panel of this build is still missing: its name in muted text.
QWidget* placeholder(const QString& objectName, const QString& text) {
    auto* widget = new QWidget;
    widget->setObjectName(objectName);
    auto* layout = new QVBoxLayout(widget);
    layout->setContentsMargins(16, 16, 16, 16);
    auto* label = new VTText(text, TextStyle::callout);
    label->setColor(AppTheme::muted());
    layout->addWidget(label);
    return widget;
}

} // namespace

QWidget* makeConnectionProblemCard(SetupStore& store, bool showsFailure) {
    (void)store;
    (void)showsFailure;
    auto* widget = new QWidget;
    widget->setObjectName(QStringLiteral("connectionProblemCardPlaceholder"));
    widget->hide();
    return widget;
}

void openKeepAwakeSheet(SetupStore& store, QWidget* parent) {
    (void)store;
    auto* sheet = new QDialog(parent);
    sheet->setObjectName(QStringLiteral("keepAwakeSheetPlaceholder"));
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->setWindowModality(Qt::WindowModal);
    auto* layout = new QVBoxLayout(sheet);
    layout->setContentsMargins(24, 24, 24, 24);
    layout->addWidget(new VTText(QStringLiteral("Keep awake"), TextStyle::title2));
    auto* close = new VTButton(QStringLiteral("Close"));
    QObject::connect(close, &QAbstractButton::clicked, sheet, &QDialog::reject);
    layout->addWidget(close, 0, Qt::AlignRight);
    sheet->open();
}

void attachStepUpHost(SetupStore& store, QWidget* host) {
    (void)store;
    (void)host;
}

QWidget* makePairingPanel(SetupStore& store) {
    (void)store;
    return placeholder(QStringLiteral("pairingPanelPlaceholder"), QStringLiteral("Pairing"));
}

QWidget* makeClientsSection() {
    return placeholder(QStringLiteral("clientsSectionPlaceholder"), QStringLiteral("Clients"));
}

QWidget* makeTelegramSection(SetupStore& store) {
    (void)store;
    return placeholder(QStringLiteral("telegramSectionPlaceholder"), QStringLiteral("Telegram"));
}

QWidget* makeFoldersPanel(SetupStore& store) {
    (void)store;
    return placeholder(QStringLiteral("foldersPanelPlaceholder"), QStringLiteral("Folders"));
}

QWidget* makeProvidersPanel(SetupStore& store) {
    (void)store;
    return placeholder(QStringLiteral("providersPanelPlaceholder"), QStringLiteral("Providers"));
}

} // namespace veltrune
