/*
 * Lets the user ask the store to keep this Mac awake for a chosen time: preset chips built from
 * the store's choices plus a Custom chip with a stepper, a live end time, an optional note, a
 * sleep warning, an error slot and a pending label. The selection (m_custom, m_seconds,
 * m_customMinutes) lives in the sheet, and sync redraws every part from it and from the store
 * after each store change and each choice. Each non-spontaneous show clears the old error, moves
 * the selection into this Mac's limits and starts the ticking end time. request runs the store
 * call and accepts only if it ends without a keep-awake error. The sheet deletes itself once
 * finished, and its fixed height is refitted to the content after each layout request.
 */
#include "VeltruneSetup/panels/VTKeepAwakeSheet.h"

#include "VeltruneSetup/components/AppTheme.h"
#include "VeltruneSetup/components/UiEnv.h"
#include "VeltruneSetup/components/VTAccessibility.h"
#include "VeltruneSetup/components/VTButton.h"
#include "VeltruneSetup/components/VTErrorSlot.h"
#include "VeltruneSetup/components/VTField.h"
#include "VeltruneSetup/components/VTFocusRing.h"
#include "VeltruneSetup/components/VTPaint.h"
#include "VeltruneSetup/components/VTPendingLabel.h"
#include "VeltruneSetup/components/VTText.h"
#include "VeltruneSetup/components/ViewTasks.h"
#include "VeltruneSetup/panels/VTStepUpHost.h"

#include "hosted/format/VTTime.h"
#include "hosted/store/SetupStore.h"

#include <QAbstractButton>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>

namespace veltrune {

namespace {

// Also the width for which fitHeight computes the height and from which rebuildChips derives its
// column count.
constexpr int sheetWidth = 440;
constexpr int padding = 24;
// Both the chip's smallest size and the basis of the chip grid's column count.
constexpr int chipMinimumWidth = 76;
constexpr int chipSpacing = 8;
// Minutes added or removed per stepper click.
constexpr int stepMinutes = 15;
// Seconds between end-time refreshes while the sheet is visible.
constexpr double endTimeRefreshSeconds = 30;

// One selectable duration: a rounded chip, accent-filled while selected.
class DurationChip : public QAbstractButton {
public:
    // seconds 0 marks the Custom chip; sync reads the "presetSeconds" property to decide which
    // chip is selected.
    DurationChip(const QString& title, int seconds) {
        setText(title);
        setCheckable(true);
        // Exclusivity comes from sync, which selects exactly one preset or Custom, not from Qt's
        // button grouping.
        setAutoExclusive(false);
        // Tab focus only: a click does not take the focus.
        setFocusPolicy(Qt::TabFocus);
        setCursor(Qt::PointingHandCursor);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        setProperty("presetSeconds", seconds);
        setObjectName(seconds > 0 ? QStringLiteral("chip%1").arg(seconds) : QStringLiteral("customChip"));
        setAccessibleName(title);
        makeAccessibleChoice(this, QAccessible::Button);
        VTFocusRing::setShape(this, 8);
    }

    void setSelected(bool selected) {
        m_selected = selected;
        setChecked(selected);
        update();
    }

    QSize sizeHint() const override {
        const QFontMetrics metrics(vtFont(TextStyle::callout, FontWeight::medium));
        // The text width plus 16 px of margin, never under the minimum width; the height is fixed
        // at 30.
        return QSize(std::max(chipMinimumWidth, metrics.horizontalAdvance(text()) + 16), 30);
    }
    QSize minimumSizeHint() const override { return QSize(chipMinimumWidth, 30); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF bounds(rect());
        painter.fillPath(continuousRoundedRect(bounds, 8),
                         m_selected ? AppTheme::accent().resolved() : AppTheme::fieldBackground().resolved());
        if (!m_selected) {
            strokeInside(painter, bounds, 8, AppTheme::separator().resolved(), 1);
        }
        painter.setFont(vtFont(TextStyle::callout, FontWeight::medium));
        painter.setPen(m_selected ? QColor(Qt::white) : AppTheme::label().resolved());
        painter.drawText(rect(), Qt::AlignCenter, text());
    }

    // The store's selection, not a click, decides the checked state (so that it changes, and is
    // announced, once).
    void nextCheckState() override {}

private:
    bool m_selected = false;
};

// The title of a section that opens and closes, after a chevron that turns with it.
class DisclosureToggle : public QAbstractButton {
public:
    explicit DisclosureToggle(const QString& title) {
        setText(title);
        setCheckable(true);
        setFocusPolicy(Qt::TabFocus);
        setCursor(Qt::PointingHandCursor);
        setObjectName(QStringLiteral("noteToggle"));
        setAccessibleName(title);
        makeAccessibleDisclosure(this);
        VTFocusRing::setShape(this, 6);
    }

    QSize sizeHint() const override {
        const QFontMetrics metrics(vtFont(TextStyle::body));
        // 20 px for the chevron, the text, and 4 px after it; the height is at least 24, or the
        // font height plus 6.
        return QSize(20 + metrics.horizontalAdvance(text()) + 4, std::max(24, metrics.height() + 6));
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const qreal mid = height() / 2.0;
        QPen pen(AppTheme::muted().resolved(), 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
        painter.setPen(pen);
        QPainterPath chevron;
        // Open: a chevron pointing down, apex at mid + 2. Closed: one pointing right, apex at x
        // 10.
        if (isChecked()) {
            chevron.moveTo(4, mid - 2);
            chevron.lineTo(8, mid + 2);
            chevron.lineTo(12, mid - 2);
        } else {
            chevron.moveTo(6, mid - 4);
            chevron.lineTo(10, mid);
            chevron.lineTo(6, mid + 4);
        }
        painter.drawPath(chevron);
        painter.setFont(vtFont(TextStyle::body));
        painter.setPen(AppTheme::label().resolved());
        // The title starts at x 20, clear of the chevron drawn in the first 12 px.
        painter.drawText(QRect(20, 0, width() - 20, height()), Qt::AlignLeft | Qt::AlignVCenter, text());
    }};

// Returns a new unparented label; the caller adds it to a layout, which then owns it.
VTText* mutedText(const QString& text, TextStyle style) {
    auto* label = new VTText(text, style);
    label->setColor(AppTheme::muted());
    return label;
}

} // namespace

// m_chipGrid is built on m_chipBox in this list, so m_chipBox must be declared before it. Members
// are initialised in declaration order.
VTKeepAwakeSheet::VTKeepAwakeSheet(SetupStore& store, QWidget* parent)
    : SheetDialog(parent), m_store(store), m_title(new VTText(QString(), TextStyle::title2)),
      m_chipBox(new QWidget), m_chipGrid(new QGridLayout(m_chipBox)), m_stepper(new QWidget),
      m_stepperText(new VTText(QString(), TextStyle::body)),
      m_decrement(
          new VTButton(QStringLiteral("\u2212"), VTButton::Style::bordered, VTButton::ControlSize::small)),
      m_increment(new VTButton(QStringLiteral("+"), VTButton::Style::bordered, VTButton::ControlSize::small)),
      m_endTime(new VTText(QString(), TextStyle::headline)),
      m_noteToggle(new DisclosureToggle(QStringLiteral("Add a note"))), m_noteBox(new QWidget),
      m_note(new VTField(QStringLiteral("Note"), QString())),
      m_wakeWarning(
          mutedText(QStringLiteral("If it sleeps anyway, Veltrune can't wake it until someone opens it."),
                    TextStyle::footnote)),
      m_error(new VTErrorSlot), m_pendingPlace(new QWidget),
      m_cancelButton(new VTButton(QStringLiteral("Cancel"), VTButton::Style::bordered)),
      m_keepAwakeButton(new VTButton(QStringLiteral("Keep awake"), VTButton::Style::borderedProminent)),
      m_stepUpHost(new VTStepUpHost(store, this)) {
    setObjectName(QStringLiteral("keepAwakeSheet"));
    setWindowTitle(QStringLiteral("Keep awake"));
    setFixedWidth(sheetWidth);
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(padding, padding, padding, padding);
    root->setSpacing(16);
    // No fixed-size constraint: it would size the sheet to its content's one-line width.

    auto* header = new QVBoxLayout;
    header->setSpacing(4);
    m_title->setObjectName(QStringLiteral("keepAwakeTitleText"));
    m_title->setStyle(TextStyle::title2, FontWeight::semibold);
    // The title is exposed as a heading to assistive tools.
    makeAccessibilityElement(m_title, QAccessible::Heading);
    header->addWidget(m_title);
    header->addWidget(mutedText(QStringLiteral("It won't go to sleep on its own before the time you pick."),
                                TextStyle::body));
    root->addLayout(header);

    m_chipBox->setObjectName(QStringLiteral("chipBox"));
    m_chipGrid->setContentsMargins(0, 0, 0, 0);
    m_chipGrid->setHorizontalSpacing(chipSpacing);
    m_chipGrid->setVerticalSpacing(chipSpacing);
    root->addWidget(m_chipBox);

    m_stepper->setObjectName(QStringLiteral("customStepper"));
    auto* stepperRow = new QHBoxLayout(m_stepper);
    stepperRow->setContentsMargins(0, 0, 0, 0);
    stepperRow->setSpacing(6);
    m_stepperText->setObjectName(QStringLiteral("customDurationText"));
    // Digits of the app's font are of one width already: the text does not jump as it counts.
    stepperRow->addWidget(m_stepperText, 1, Qt::AlignVCenter);
    m_decrement->setObjectName(QStringLiteral("decrementButton"));
    // The buttons' titles are only "−" and "+", so they get spoken words.
    m_decrement->setSpokenLabel(QStringLiteral("Decrement"));
    m_increment->setObjectName(QStringLiteral("incrementButton"));
    m_increment->setSpokenLabel(QStringLiteral("Increment"));
    stepperRow->addWidget(m_decrement, 0, Qt::AlignVCenter);
    stepperRow->addWidget(m_increment, 0, Qt::AlignVCenter);
    connect(m_decrement, &QAbstractButton::clicked, this, [this] { step(-stepMinutes); });
    connect(m_increment, &QAbstractButton::clicked, this, [this] { step(stepMinutes); });
    root->addWidget(m_stepper);

    m_endTime->setObjectName(QStringLiteral("endTimeText"));
    root->addWidget(m_endTime);

    auto* noteColumn = new QVBoxLayout;
    noteColumn->setSpacing(0);
    noteColumn->addWidget(m_noteToggle, 0, Qt::AlignLeft);
    auto* noteLayout = new QVBoxLayout(m_noteBox);
    noteLayout->setContentsMargins(0, 4, 0, 0);
    noteLayout->setSpacing(4);
    m_note->setObjectName(QStringLiteral("noteField"));
    // The field's own title is hidden; its prompt, set in sync, names this Mac instead.
    m_note->titleText()->hide();
    noteLayout->addWidget(m_note);
    auto* audit = mutedText(QStringLiteral("Shown in the audit log."), TextStyle::footnote);
    noteLayout->addWidget(audit);
    m_noteBox->hide();
    noteColumn->addWidget(m_noteBox);
    root->addLayout(noteColumn);
    // The sheet's height is fixed, so opening or closing the note refits it; on opening, the focus
    // goes straight into the field.
    connect(m_noteToggle, &QAbstractButton::toggled, this, [this](bool open) {
        m_showsNote = open;
        m_noteBox->setVisible(open);
        fitHeight();
        if (open) {
            m_note->input()->setFocus(Qt::OtherFocusReason);
        }
    });

    m_wakeWarning->setObjectName(QStringLiteral("wakeWarningText"));
    root->addWidget(m_wakeWarning);
    m_error->setObjectName(QStringLiteral("keepAwakeErrorSlot"));
    root->addWidget(m_error);

    auto* buttons = new QHBoxLayout;
    auto* pendingLayout = new QHBoxLayout(m_pendingPlace);
    pendingLayout->setContentsMargins(0, 0, 0, 0);
    // An ignored horizontal size keeps the pending label from widening the button row.
    m_pendingPlace->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    buttons->addWidget(m_pendingPlace, 1, Qt::AlignVCenter);
    buttons->addStretch(0);
    m_cancelButton->setObjectName(QStringLiteral("cancelButton"));
    m_keepAwakeButton->setObjectName(QStringLiteral("keepAwakeButton"));
    buttons->addWidget(m_cancelButton, 0, Qt::AlignVCenter);
    buttons->addWidget(m_keepAwakeButton, 0, Qt::AlignVCenter);
    root->addLayout(buttons);
    // Cancel rejects, which emits finished and so deletes the sheet.
    connect(m_cancelButton, &QAbstractButton::clicked, this, &QDialog::reject);
    connect(m_keepAwakeButton, &QAbstractButton::clicked, this, &VTKeepAwakeSheet::request);

    // One presentation per sheet.
    connect(this, &QDialog::finished, this, &QObject::deleteLater);
    connect(&m_store, &SetupStore::changed, this, &VTKeepAwakeSheet::sync);
    // The first sync also builds the chips, since m_chipsBuilt is still false.
    sync();
}

// Tab order: chips (Custom last), stepper buttons, note toggle, note field, Cancel, Keep awake. It
// is re-set after every chip rebuild, since new chip widgets are not yet in the chain.
void VTKeepAwakeSheet::orderTabs() {
    QList<QWidget*> order;
    for (QAbstractButton* chip : m_chips) order.append(chip);
    order << m_decrement << m_increment << m_noteToggle << m_note->input() << m_cancelButton << m_keepAwakeButton;
    for (int i = 1; i < order.size(); ++i) {
        QWidget::setTabOrder(order[i - 1], order[i]);
    }
}

void VTKeepAwakeSheet::fitHeight() {
    QLayout* root = layout();
    root->activate();
    // The height the content needs at the sheet's fixed width, or -1 when the layout has no
    // height-for-width, in which case the minimum height decides.
    const int content = root->hasHeightForWidth() ? root->totalHeightForWidth(sheetWidth) : -1;
    const int needed = std::max({content, root->totalMinimumSize().height(), 1});
    // The call is skipped when the height already matches, so repeated syncs and layout requests
    // do not resize again.
    if (minimumHeight() != needed || maximumHeight() != needed) {
        setFixedHeight(needed);
    }
}

bool VTKeepAwakeSheet::event(QEvent* event) {
    const bool handled = SheetDialog::event(event);
    // After the base handling, each layout request refits the height, for example when the error,
    // the pending label or the warning appears.
    if (event->type() == QEvent::LayoutRequest) {
        fitHeight();
    }
    return handled;
}

// Derived from the store's keep-awake view; callers check isEmpty before using its bounds.
KeepAwakeMinuteRange VTKeepAwakeSheet::customRange() const {
    return keepAwakeMinuteRange(m_store.keepAwakeView());
}

void VTKeepAwakeSheet::showEvent(QShowEvent* event) {
    SheetDialog::showEvent(event);
    // Shows the window system makes by itself do not reset the sheet; only a show the app asks for
    // does.
    if (event->spontaneous()) {
        return;
    }
    // Each appearance starts clean and within this Mac's limits.
    m_store.clearError(StoreArea::keepAwake);
    const std::vector<int> choices = m_store.keepAwakeChoices();
    // If the choices include 3600, m_seconds is left as it was; otherwise the selection moves to
    // the first choice. Example: choices {900, 1800} → m_seconds = 900.
    if (!choices.empty() && std::find(choices.begin(), choices.end(), 3600) == choices.end()) {
        m_seconds = choices.front();
    }
    const KeepAwakeMinuteRange range = customRange();
    if (!range.isEmpty()) {
        // The custom minutes are pulled into this Mac's range; with an empty range they are left
        // as they are.
        m_customMinutes = clampedKeepAwakeMinutes(m_customMinutes, range);
    }
    sync();
    // Starts the end-time ticks; each tick schedules the next only while the sheet is visible.
    scheduleEndTime();
    // The first focus is the chosen duration (else the first chip), not "Add a note".
    QAbstractButton* first = m_chips.isEmpty() ? nullptr : m_chips.front();
    for (QAbstractButton* chip : m_chips) {
        if (chip->isChecked()) {
            first = chip;
            break;
        }
    }
    if (first) {
        first->setFocus(Qt::OtherFocusReason);
    }
}

void VTKeepAwakeSheet::sync() {
    const QString macName = m_store.macName();
    const QString title = QStringLiteral("Keep ") + macName + QStringLiteral(" awake");
    // Only a real change sets the text, so the title does not relayout or re-announce on every
    // store change.
    if (m_title->text() != title) {
        m_title->setText(title);
    }

    const std::vector<int> choices = m_store.keepAwakeChoices();
    // Chips are rebuilt only on the first sync or when the store's choices change; otherwise the
    // same widgets stay, along with their focus.
    if (!m_chipsBuilt || choices != m_choices) {
        rebuildChips(choices);
    }
    for (QAbstractButton* chip : m_chips) {
        const int seconds = chip->property("presetSeconds").toInt();
        // A preset is selected when Custom is off and its seconds equal m_seconds; the Custom chip
        // is selected when m_custom is set. If no preset has m_seconds, no chip is selected.
        static_cast<DurationChip*>(chip)->setSelected(seconds > 0 ? (!m_custom && m_seconds == seconds)
                                                                  : m_custom);
    }

    const KeepAwakeMinuteRange range = customRange();
    m_stepper->setVisible(m_custom);
    // Minutes become seconds for the duration text. Example: 90 minutes → 5400 seconds.
    const QString duration = VTTime::duration(std::int64_t(m_customMinutes) * 60);
    m_stepperText->setText(duration);
    m_stepper->setAccessibleName(QStringLiteral("Custom duration, ") + duration);
    // A bound that has been reached disables its button. Example: with the range's lowest at 15
    // and 15 custom minutes, decrement is off and increment stays on.
    m_decrement->setEnabled(!range.isEmpty() && m_customMinutes > range.lowest);
    m_increment->setEnabled(!range.isEmpty() && m_customMinutes < range.highest);

    refreshEndTime();
    m_note->setPrompt(QStringLiteral("From Veltrune on ") + macName);

    const std::optional<KeepAwakeView> view = m_store.keepAwakeView();
    // Shown only when a view exists and says scheduled wake is unsupported; with no view the
    // warning is hidden.
    m_wakeWarning->setVisible(view && !view->scheduledWakeSupported);
    m_error->setError(m_store.error(StoreArea::keepAwake));

    const bool busy = m_store.isBusy(StoreActivity::keepAwake);
    // One pending label per busy spell: it is created when the store turns busy and deleted when
    // it stops.
    if (busy && !m_pending) {
        m_pending = new VTPendingLabel(QStringLiteral("Asking ") + macName + QStringLiteral("\u2026"));
        m_pending->setObjectName(QStringLiteral("askingLabel"));
        // A long name wraps beside the buttons instead of pushing them out of the sheet.
        m_pending->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        // Its inner text wraps, so a long Mac name takes more lines instead of more width.
        if (auto* text = m_pending->findChild<VTText*>(QStringLiteral("pendingText"))) {
            text->setWrap(true);
        }
        m_pendingPlace->layout()->addWidget(m_pending);
    } else if (!busy && m_pending) {
        delete m_pending;
        m_pending = nullptr;
    }
    m_pendingPlace->setVisible(busy);
    // The button's enabled state depends on the chosen seconds, the custom range, whether a
    // machine record and a keep-awake view exist, and whether a request is running.
    m_keepAwakeButton->setEnabled(
        keepAwakeCanAsk(chosen(), range, m_store.machine().has_value(), view.has_value(), busy));
    // Parts may have shown or hidden above, so the fixed height is refitted.
    fitHeight();
}

void VTKeepAwakeSheet::rebuildChips(const std::vector<int>& choices) {
    m_choices = choices;
    m_chipsBuilt = true;
    // Deleting the old chips also takes them out of the grid.
    qDeleteAll(m_chips);
    m_chips.clear();
    for (const int seconds : choices) {
        auto* chip = new DurationChip(label(seconds), seconds);
        connect(chip, &QAbstractButton::clicked, this, [this, seconds] { choosePreset(seconds); });
        m_chips.append(chip);
    }
    // The Custom chip always comes last, after the presets in the store's order.
    auto* custom = new DurationChip(QStringLiteral("Custom"), 0);
    connect(custom, &QAbstractButton::clicked, this, &VTKeepAwakeSheet::chooseCustom);
    m_chips.append(custom);
    // Columns of at least the chip's width across the sheet's content width.
    const int columns =
        std::max(1, (sheetWidth - 2 * padding + chipSpacing) / (chipMinimumWidth + chipSpacing));
    for (int i = 0; i < m_chips.size(); ++i) {
        m_chipGrid->addWidget(m_chips[i], i / columns, i % columns);
    }
    for (int column = 0; column < columns; ++column) {
        // Equal stretch, so chips share each row's width evenly.
        m_chipGrid->setColumnStretch(column, 1);
    }
    orderTabs();
}

void VTKeepAwakeSheet::choosePreset(int seconds) {
    m_custom = false;
    // m_customMinutes is kept, so going back to Custom restores the last custom duration.
    m_seconds = seconds;
    sync();
}

void VTKeepAwakeSheet::chooseCustom() {
    // m_seconds is kept, so going back to a preset restores the last preset.
    m_custom = true;
    sync();
}

void VTKeepAwakeSheet::step(int minutes) {
    const KeepAwakeMinuteRange range = customRange();
    if (range.isEmpty()) {
        return;
    }
    // The new total goes through clampedKeepAwakeMinutes with the range. Example: 60 + 15 → 75
    // when 75 is within the range.
    m_customMinutes = clampedKeepAwakeMinutes(m_customMinutes + minutes, range);
    sync();
}

void VTKeepAwakeSheet::refreshEndTime() {
    const UiEnv& env = UiEnv::current();
    // Now, taken from UiEnv's scheduler, plus the chosen seconds, formatted with UiEnv's locale
    // and time zone.
    const QDateTime end = env.scheduler().now().addSecs(chosen());
    const QString text = QStringLiteral("Until ") + VTTime::clock(end, env.locale(), env.timeZone());
    if (m_endTime->text() != text) {
        m_endTime->setText(text);
    }
}

// The end time moves on with the clock while the sheet is open.
void VTKeepAwakeSheet::scheduleEndTime() {
    UiScheduler& scheduler = UiEnv::current().scheduler();
    // Cancelling any earlier ticket keeps at most one refresh pending, even across repeated shows.
    scheduler.cancel(m_endTimeTicket);
    m_endTimeTicket = scheduler.after(endTimeRefreshSeconds, this, [this] {
        refreshEndTime();
        // The chain ends once the sheet is hidden; the next show starts a new one.
        if (isVisible()) {
            scheduleEndTime();
        }
    });
}

void VTKeepAwakeSheet::request() {
    // Clicks and Return both arrive here; a disabled button means the request cannot be asked now.
    if (!m_keepAwakeButton->isEnabled()) {
        return;
    }
    // The seconds and the note are read now, so edits during the request do not change it; the
    // QPointers let the coroutine detect deletion.
    launchTask(requestAndClose(&m_store, this, chosen(), m_note->text()), "keep awake");
}

QCoro::Task<void> VTKeepAwakeSheet::requestAndClose(QPointer<SetupStore> store,
                                                    QPointer<VTKeepAwakeSheet> sheet, int seconds,
                                                    QString note) {
    co_await store->keepAwake(seconds, note);
    // While the request ran, the store or the sheet may have been deleted, or the sheet closed; in
    // any of these cases nothing more happens.
    if (!store || !sheet || !sheet->isVisible()) {
        co_return;
    }
    // On error the sheet stays open, and the next sync shows the error in its slot.
    if (!store->error(StoreArea::keepAwake)) {
        sheet->accept();
    }
}

// Return asks, Escape cancels (the dialog's own).
void VTKeepAwakeSheet::keyPressEvent(QKeyEvent* event) {
    // Enter on the keypad counts as Return.
    const bool isReturn = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (isReturn && event->modifiers() == Qt::NoModifier) {
        if (m_keepAwakeButton->isEnabled()) {
            m_keepAwakeButton->click();
        }
        // Return is consumed even when the button is disabled, so QDialog's own default-button
        // handling never runs.
        event->accept();
        return;
    }
    SheetDialog::keyPressEvent(event);
}

} // namespace veltrune
