#include "VeltruneSetup/wizard/ConnectedCard.h"

#include "VeltruneSetup/components/AppTheme.h"
#include "VeltruneSetup/components/Typography.h"
#include "VeltruneSetup/components/UiEnv.h"
#include "VeltruneSetup/components/VTButton.h"
#include "VeltruneSetup/components/VTErrorSlot.h"
#include "VeltruneSetup/components/VTField.h"
#include "VeltruneSetup/components/VTStatusPill.h"
#include "VeltruneSetup/components/VTSymbolView.h"
#include "VeltruneSetup/components/VTText.h"
#include "VeltruneSetup/components/ViewTasks.h"
#include "VeltruneSetup/components/WidgetVisibility.h"
#include "VeltruneSetup/wizard/ThisMacStepPresenter.h"
#include "VeltruneSetup/wizard/WizardScaffold.h"

#include "hosted/store/SetupStore.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include <cmath>

namespace veltrune {

namespace {

const QString titleLead = QStringLiteral("This Mac is connected as ");

// "This Mac is connected as" and the name in bold, in the label colour of the appearance.
QString titleMarkup(const QString& name) {
    return QStringLiteral("<span style=\"color:%1\">%2<b>%3</b></span>")
        .arg(AppTheme::label().resolved().name(), titleLead.toHtmlEscaped(), name.toHtmlEscaped());
}

// The title wraps only when the row is too narrow for it: its preferred width is that of the
// whole text on one line (a wrapping label would otherwise ask for a guessed, narrower width).
class CardTitle : public QLabel {
public:
    using QLabel::QLabel;

    void setName(const QString& name) {
        m_name = name;
        setText(titleMarkup(name));
        setAccessibleName(titleLead + name);
        updateGeometry();
    }
    const QString& name() const { return m_name; }

    QSize sizeHint() const override {
        QFont bold = font();
        bold.setBold(true);
        const qreal line = QFontMetricsF(font()).horizontalAdvance(titleLead) +
                           QFontMetricsF(bold).horizontalAdvance(m_name);
        const QMargins margins = contentsMargins();
        const int width = int(std::ceil(line)) + 2 + margins.left() + margins.right();
        return QSize(width, heightForWidth(width));
    }

private:
    QString m_name;
};

QWidget* row(QHBoxLayout*& layout, int spacing) {
    auto* widget = new QWidget;
    layout = new QHBoxLayout(widget);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    return widget;
}

} // namespace

ConnectedCard::ConnectedCard(SetupStore& store, QWidget* parent) : VTCard(16, parent), m_store(store) {
    setObjectName(QStringLiteral("connectedCard"));
    // The title wraps: the content takes the height it needs for the card's width, not the
    // height of its one-line size hint that a top-aligned content keeps to.
    contentLayout()->setAlignment(Qt::Alignment());

    QHBoxLayout* top = nullptr;
    auto* topRow = row(top, 12);
    topRow->setObjectName(QStringLiteral("connectedCardRow"));
    topRow->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);

    // 1. The checkmark: decoration, the title speaks.
    m_checkmark = new VTSymbolView(QStringLiteral("checkmark.circle.fill"), 28, AppTheme::statusSuccess());
    m_checkmark->setObjectName(QStringLiteral("connectedCheckmark"));
    top->addWidget(m_checkmark, 0, Qt::AlignVCenter);

    // 2. The display row: the title, the pencil, a flexible space, the status pill.
    QHBoxLayout* display = nullptr;
    m_displayRow = row(display, 12);
    m_displayRow->setObjectName(QStringLiteral("displayRow"));
    m_title = new CardTitle;
    m_title->setObjectName(QStringLiteral("connectedTitleLabel"));
    m_title->setFont(vtFont(TextStyle::title3));
    m_title->setTextFormat(Qt::RichText);
    m_title->setWordWrap(true);
    m_title->setTextInteractionFlags(Qt::NoTextInteraction);
    display->addWidget(m_title, 0, Qt::AlignVCenter);

    m_renameButton = new VTButton(QString(), VTButton::Style::plain);
    m_renameButton->setObjectName(QStringLiteral("renameButton"));
    m_renameButton->setSymbol(QStringLiteral("pencil"));
    m_renameButton->setToolTip(QStringLiteral("Rename"));
    connect(m_renameButton, &QAbstractButton::clicked, this, &ConnectedCard::openEditor);
    display->addWidget(m_renameButton, 0, Qt::AlignVCenter);
    display->addStretch(1);

    m_pill = new VTStatusPill(store.thisMacStatus(), true);
    m_pill->setObjectName(QStringLiteral("thisMacStatusPill"));
    display->addWidget(m_pill, 0, Qt::AlignVCenter);
    top->addWidget(m_displayRow, 1);

    // 3. The editor row: the name field, "Save", "Cancel".
    QHBoxLayout* editor = nullptr;
    m_editorRow = row(editor, 8);
    m_editorRow->setObjectName(QStringLiteral("editorRow"));
    m_field = new VTField(QStringLiteral("Computer name"), QStringLiteral("Computer name"));
    m_field->setObjectName(QStringLiteral("computerNameField"));
    m_field->titleText()->hide();
    m_field->input()->setFont(vtFont(TextStyle::title3));
    m_field->input()->installEventFilter(this);
    WizardScaffold::submitOnReturn(m_field->input(), [this] { save(); });
    connect(m_field, &VTField::textChanged, this, [this] {
        // The hint goes once the draft fits again.
        if (m_showsTooLong && !renameDraftTooLong(m_field->text())) {
            m_showsTooLong = false;
        }
        sync();
    });
    editor->addWidget(m_field, 1, Qt::AlignVCenter);

    m_saveButton = new VTButton(QStringLiteral("Save"), VTButton::Style::borderedProminent);
    m_saveButton->setObjectName(QStringLiteral("saveNameButton"));
    connect(m_saveButton, &QAbstractButton::clicked, this, &ConnectedCard::save);
    editor->addWidget(m_saveButton, 0, Qt::AlignVCenter);

    m_cancelButton = new VTButton(QStringLiteral("Cancel"), VTButton::Style::bordered);
    m_cancelButton->setObjectName(QStringLiteral("cancelRenameButton"));
    connect(m_cancelButton, &QAbstractButton::clicked, this, &ConnectedCard::closeEditor);
    editor->addWidget(m_cancelButton, 0, Qt::AlignVCenter);
    top->addWidget(m_editorRow, 1);
    addWidget(topRow);

    // Under the field (the checkmark's width and the row's spacing in): why a draft was not sent.
    m_tooLongBox = new QWidget;
    m_tooLongBox->setObjectName(QStringLiteral("nameTooLongBox"));
    m_tooLongBox->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto* hintLayout = new QVBoxLayout(m_tooLongBox);
    hintLayout->setContentsMargins(28 + 12, 6, 0, 0);
    m_tooLongHint = new VTText(renameTooLongHint(), TextStyle::footnote);
    m_tooLongHint->setObjectName(QStringLiteral("nameTooLongText"));
    m_tooLongHint->setColor(AppTheme::statusDanger());
    hintLayout->addWidget(m_tooLongHint);
    addWidget(m_tooLongBox);

    // The enrollment error (a failed rename), 12 points below, without a fix.
    m_errorBox = new QWidget;
    m_errorBox->setObjectName(QStringLiteral("enrollmentErrorBox"));
    m_errorBox->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto* errorLayout = new QVBoxLayout(m_errorBox);
    errorLayout->setContentsMargins(0, 12, 0, 0);
    m_error = new VTErrorSlot;
    errorLayout->addWidget(m_error);
    addWidget(m_errorBox);

    connect(&UiEnv::current(), &UiEnv::colorSchemeChanged, this, [this] { syncTitle(true); });
    connect(&m_store, &SetupStore::changed, this, &ConnectedCard::sync);
    sync();
}

QString ConnectedCard::draft() const {
    return m_field->text();
}

void ConnectedCard::openEditor() {
    m_field->setText(m_store.macName());
    m_showsTooLong = false;
    m_editing = true;
    sync();
    m_field->input()->setFocus(Qt::OtherFocusReason);
    m_field->input()->selectAll();
}

void ConnectedCard::closeEditor() {
    if (!m_editing) {
        return;
    }
    m_editing = false;
    m_showsTooLong = false;
    // The field, Save or Cancel: whichever had the focus goes with the editor.
    const QWidget* focus = window()->focusWidget();
    const bool hadFocus = focus && m_editorRow->isAncestorOf(focus);
    sync();
    if (hadFocus && m_renameButton->isEnabled()) {
        m_renameButton->setFocus(Qt::OtherFocusReason);
    }
}

void ConnectedCard::save() {
    // The draft as typed: the store trims it and renames nothing for a blank or unchanged name.
    const QString typed = m_field->text();
    if (renameDraftTooLong(typed)) {
        // The store would drop it without a word; say why here and keep the editor open.
        m_showsTooLong = true;
        sync();
        return;
    }
    launchTask(renameThenClose(QPointer<ConnectedCard>(this), &m_store, typed), "rename this Mac");
}

QCoro::Task<void> ConnectedCard::renameThenClose(QPointer<ConnectedCard> self, SetupStore* store,
                                                 QString draft) {
    QPointer<SetupStore> storeAlive(store);
    co_await store->renameMachine(draft);
    if (!self || !storeAlive) {
        co_return;
    }
    if (!storeAlive->error(StoreArea::enrollment)) {
        self->closeEditor();
    }
}

bool ConnectedCard::eventFilter(QObject* watched, QEvent* event) {
    const bool isKey = event->type() == QEvent::ShortcutOverride || event->type() == QEvent::KeyPress;
    if (watched == m_field->input() && isKey && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
        // The field keeps its Escape (no window shortcut takes it): the exit command closes the editor.
        if (event->type() == QEvent::ShortcutOverride) {
            event->accept();
        } else {
            closeEditor();
        }
        return true;
    }
    return VTCard::eventFilter(watched, event);
}

void ConnectedCard::syncTitle(bool force) {
    auto* title = static_cast<CardTitle*>(m_title);
    const QString name = m_store.macName();
    if (name == title->name() && !force && !title->text().isEmpty()) {
        return;
    }
    title->setName(name);
}

void ConnectedCard::sync() {
    setShown(m_displayRow, !m_editing);
    setShown(m_editorRow, m_editing);

    syncTitle();
    const QString renameLabel = QStringLiteral("Rename ") + m_store.macName();
    if (m_renameButton->accessibleName() != renameLabel) {
        m_renameButton->setSpokenLabel(renameLabel);
    }
    m_renameButton->setEnabled(m_store.machine().has_value());
    const VTStatusValue status = m_store.thisMacStatus();
    if (!(m_pill->status() == status)) {
        m_pill->setStatus(status, true);
    }

    m_saveButton->setEnabled(renameDraftSavable(m_field->text()) && !m_store.isBusy(StoreActivity::rename));
    setShown(m_tooLongBox, m_editing && m_showsTooLong);

    const std::optional<ErrorCopy> error = m_store.error(StoreArea::enrollment);
    m_error->setError(error);
    setShown(m_errorBox, error.has_value());
}

} // namespace veltrune
