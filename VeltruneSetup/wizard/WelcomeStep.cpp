/*
 * Builds the welcome screen inside a WizardScaffold. The content is a column of feature rows, then
 * the error slot, then a footnote. The footer holds the sign-in link and the "Get started" primary
 * button, and both call store.begin with their own AccountMode. The step listens to the store's
 * changed signal and re-runs sync, which only refreshes the error card from the store's connection
 * state. The constructor calls sync once, so the first paint already reflects the connection.
 */
#include "VeltruneSetup/wizard/WelcomeStep.h"

#include "VeltruneSetup/components/AppTheme.h"
#include "VeltruneSetup/components/VTAccessibility.h"
#include "VeltruneSetup/components/VTButton.h"
#include "VeltruneSetup/components/VTErrorSlot.h"
#include "VeltruneSetup/components/VTIconTile.h"
#include "VeltruneSetup/components/VTText.h"
#include "VeltruneSetup/components/ViewTasks.h"
#include "VeltruneSetup/wizard/WelcomePresenter.h"
#include "VeltruneSetup/wizard/WizardPrimaryButton.h"
#include "VeltruneSetup/wizard/WizardScaffold.h"

#include "hosted/store/SetupStore.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace veltrune {

namespace {

// One feature: the tile, then the title over the description. One element for screen readers.
QWidget* feature(const QString& symbol, const QString& title, const QString& description) {
    // Built without a parent; it becomes owned once the caller adds it to a layout.
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    // Top-aligned so the tile stays level with the title when the description wraps onto several
    // lines.
    layout->addWidget(new VTIconTile(symbol, VTRole::info), 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    texts->setContentsMargins(0, 0, 0, 0);
    texts->setSpacing(2);
    texts->addWidget(new VTText(title, TextStyle::headline));
    auto* detail = new VTText(description, TextStyle::subheadline);
    detail->setColor(AppTheme::muted());
    texts->addWidget(detail);
    // Stretch 1 gives the text column all the width the tile leaves.
    layout->addLayout(texts, 1);
    // The spoken name joins title and description with a comma, so the row reads as one sentence
    // pair.
    row->setAccessibleName(title + QStringLiteral(", ") + description);
    makeAccessibilityElement(row, QAccessible::StaticText);
    return row;
}

} // namespace

WelcomeStep::WelcomeStep(SetupStore& store, QWidget* parent)
    : QWidget(parent), m_store(store),
      m_scaffold(new WizardScaffold(QStringLiteral("Run your coding agents from anywhere."),
                                    QStringLiteral("Veltrune keeps working on this Mac while you're away and "
                                                   "lets you steer it from your phone."))),
      m_error(new VTErrorSlot) {
    setObjectName(QStringLiteral("welcomeStep"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_scaffold);

    auto* features = new QWidget;
    features->setObjectName(QStringLiteral("featureList"));
    auto* list = new QVBoxLayout(features);
    list->setContentsMargins(0, 8, 0, 0);
    list->setSpacing(16);
    for (const WelcomeFeature& item : welcomeFeatures()) {
        list->addWidget(feature(item.symbol, item.title, item.description));
    }
    m_scaffold->addContent(features);
    // Order in the content column: feature list, then any error card, then the footnote.
    m_scaffold->addContent(m_error);
    auto* footnote =
        new VTText(QStringLiteral("Works with Claude Code, Codex, Cursor and more."), TextStyle::footnote);
    footnote->setColor(AppTheme::muted());
    m_scaffold->addContent(footnote);

    auto* signIn = new VTButton(QStringLiteral("I already have an account"), VTButton::Style::link);
    signIn->setObjectName(QStringLiteral("signInButton"));
    connect(signIn, &QAbstractButton::clicked, this, [this] { m_store.begin(AccountMode::signIn); });
    m_scaffold->addFooter(signIn);
    // The stretch between the two footer buttons pushes "Get started" to the right edge and leaves
    // the sign-in link on the left.
    m_scaffold->addFooterStretch();
    auto* getStarted = new WizardPrimaryButton(QStringLiteral("Get started"),
                                               [this] { m_store.begin(AccountMode::create); });
    getStarted->setObjectName(QStringLiteral("getStartedButton"));
    m_scaffold->addFooter(getStarted);

    connect(&m_store, &SetupStore::changed, this, &WelcomeStep::sync);
    sync();
}

void WelcomeStep::sync() {
    // Runs on every store change. The fix action starts store.refresh() through launchTask, with a
    // description naming where the refresh came from.
    m_error->setError(welcomeConnectionError(m_store.connection()),
                      [this] { launchTask(m_store.refresh(), "refresh from the welcome step"); });
}

} // namespace veltrune
