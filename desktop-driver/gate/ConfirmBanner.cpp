/*
 * Builds and runs the approval banner on the main thread. The constructor lays out the panel's
 * widgets and wires the buttons, Return and a tick timer back into the banner; show() places and
 * animates it and starts the countdown; each tick redraws the time left and the bar and raises the
 * warning once. A tap goes through choose(), which takes the completion, closes the banner and
 * then reports the choice, so the completion runs at most once, and close() from the gate drops it
 * so that later taps report nothing. Time and sound come from the Environment; the two-argument
 * constructor uses the system clock and a beep.
 */
#include "desktop-driver/gate/ConfirmBanner.h"

#include "desktop-driver/gate/BannerPlacement.h"

#include <QApplication>
#include <QCursor>
#include <QEasingCurve>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QParallelAnimationGroup>
#include <QProgressBar>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QScreen>
#include <QTextLayout>
#include <QTimer>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>
#include <utility>

namespace veltrune::driver {

namespace {

const QColor orange(255, 159, 10);
const QColor red(255, 69, 58);
const QColor accent(10, 132, 255);
const QColor primaryText(255, 255, 255);
const QColor secondaryText(235, 235, 245, 153);

// The panel's 380-pixel width less the column's 16-pixel left and right margins (380 − 32 = 348),
// so lines measured here match what the labels show.
constexpr int textWidth = 348;
constexpr int detailLines = 3;
// A message longer than this is cut short too: the banner must keep its buttons on screen.
constexpr int messageLines = 3;
// The bar runs from 0 to 1000, so the share of time left is drawn in thousandths rather than whole
// percent.
constexpr int progressScale = 1000;
// show() first places the panel this many pixels right of its final frame and slides it in from
// there.
constexpr int slideDistance = 40;
constexpr std::chrono::milliseconds slideDuration{250};
constexpr std::chrono::milliseconds pulseHalfPeriod{800};

// Starts from the application font, so only size and weight differ from the rest of the app.
QFont font(int pixels, QFont::Weight weight) {
    QFont result = QApplication::font();
    result.setPixelSize(pixels);
    result.setWeight(weight);
    return result;
}

void setTextColor(QWidget* widget, const QColor& color) {
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, color);
    widget->setPalette(palette);
}

QLabel* label(const QString& text, const QFont& textFont, const QColor& color, const char* name) {
    auto* result = new QLabel(text);
    result->setObjectName(QString::fromLatin1(name));
    // Texts come from the caller: never read them as markup.
    result->setTextFormat(Qt::PlainText);
    result->setFont(textFont);
    setTextColor(result, color);
    return result;
}

QLabel* wrappingLabel(const QString& text, const QFont& textFont, const QColor& color, const char* name) {
    QLabel* result = label(text, textFont, color, name);
    result->setWordWrap(true);
    result->setFixedWidth(textWidth);
    return result;
}

// The first `maxLines` lines of `text` wrapped at word boundaries within `width`, one per
// line; when more would follow, the last one ends in an ellipsis. `cut` tells whether it did.
QString firstLines(QString text, const QFont& textFont, int width, int maxLines, bool* cut = nullptr) {
    // Newlines become Unicode line separators, which the layout treats as forced line breaks.
    text.replace(QLatin1Char('\n'), QChar::LineSeparator);
    QTextLayout layout(text, textFont);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    QStringList lines;
    bool more = false;
    layout.beginLayout();
    // Each line gets the full width before the count is checked, so a line beyond maxLines only
    // proves that text is left over: with maxLines 3 and text that wraps to five lines, three are
    // kept and the fourth sets more and ends the loop.
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        if (lines.size() == maxLines) {
            more = true;
            break;
        }
        QString shown = text.mid(line.textStart(), line.textLength());
        // A line's slice still holds the break it ended on and the spaces it wrapped at; they are
        // trimmed so no blanks sit before each joined newline.
        while (!shown.isEmpty() && (shown.back() == QChar::LineSeparator || shown.back().isSpace())) {
            shown.chop(1);
        }
        lines.append(shown);
    }
    layout.endLayout();
    if (more) {
        const QFontMetricsF metrics(textFont);
        const QString ellipsis(QChar(0x2026));
        QString& last = lines.back();
        // The last kept line loses characters from its end until it plus the ellipsis fits the
        // width, so the ellipsis never causes another wrap.
        while (!last.isEmpty() && metrics.horizontalAdvance(last + ellipsis) > width) {
            last.chop(1);
        }
        last += ellipsis;
    }
    if (cut != nullptr) {
        *cut = more;
    }
    return lines.join(QLatin1Char('\n'));
}

// `text` as it is when it wraps to at most `maxLines` lines within `width`, else its first
// lines with an ellipsis.
QString atMostLines(const QString& text, const QFont& textFont, int width, int maxLines) {
    // When nothing was cut, the caller's text is returned as it was, so the label wraps it itself
    // rather than showing pre-broken lines.
    bool cut = false;
    QString shortened = firstLines(text, textFont, width, maxLines, &cut);
    return cut ? shortened : text;
}

QPushButton* button(const QString& title, const char* name, const QColor& face) {
    auto* result = new QPushButton(title);
    result->setObjectName(QString::fromLatin1(name));
    // Clicks act at once; Return belongs to the banner, whatever was clicked last.
    result->setFocusPolicy(Qt::NoFocus);
    result->setMinimumHeight(30);
    result->setFont(font(13, QFont::Normal));
    // Both colours are written with their alpha, so the translucent grey face of Reject stays
    // translucent, pressed or not.
    result->setStyleSheet(QStringLiteral("QPushButton { background-color: %1; color: white; border: none;"
                                         " border-radius: 7px; padding: 5px 18px; }"
                                         "QPushButton:pressed { background-color: %2; }")
                              .arg(face.name(QColor::HexArgb), face.darker(130).name(QColor::HexArgb)));
    return result;
}

// The primary screen is listed first, which makes bannerPlacement::frame fall back to it when the
// pointer is on no screen; the others follow in the order Qt gives.
QList<bannerPlacement::Screen> screens() {
    QList<bannerPlacement::Screen> result;
    QScreen* primary = QGuiApplication::primaryScreen();
    if (primary != nullptr) {
        result.append({primary->geometry(), primary->availableGeometry()});
    }
    for (QScreen* screen : QGuiApplication::screens()) {
        if (screen != primary) {
            result.append({screen->geometry(), screen->availableGeometry()});
        }
    }
    return result;
}

// Both cues sound the same system beep.
void systemSound(ConfirmBanner::Cue) { QApplication::beep(); }

} // namespace

ConfirmBanner::ConfirmBanner(const Request& request, Completion completion)
    : ConfirmBanner(request, std::move(completion), Environment{std::chrono::system_clock::now, systemSound}) {}

ConfirmBanner::ConfirmBanner(const Request& request, Completion completion, Environment environment)
    : m_panel(std::make_unique<BannerPanel>()),
      m_deadline(request.deadline),
      m_completion(std::move(completion)),
      m_environment(std::move(environment)) {
    const std::chrono::duration<double> total = m_deadline - m_environment.now();
    // At least 1 second, so the bar's fraction never divides by zero or a negative: with a
    // deadline already past, m_total is 1 and the first tick shows an empty bar.
    m_total = std::max(total.count(), 1.0);

    m_panel->setBorderColor(orange);
    m_panel->setFixedWidth(bannerPlacement::width);
    setTextColor(m_panel.get(), primaryText);

    auto* header = new QHBoxLayout;
    header->setSpacing(6);
    auto* symbol = new QLabel;
    // The fixed size keeps the header aligned even when the theme has no such icon and the label
    // stays blank.
    symbol->setFixedSize(15, 15);
    symbol->setPixmap(QIcon::fromTheme(QStringLiteral("phone")).pixmap(15, 15));
    header->addWidget(symbol, 0, Qt::AlignVCenter);
    header->addWidget(label(QStringLiteral("VELTRUNE \u00B7 FROM YOUR PHONE"), font(10, QFont::DemiBold), secondaryText,
                            "source"),
                      0, Qt::AlignVCenter);
    header->addStretch(1);
    // show() calls tick() before starting the timer, which replaces this text with the time
    // actually left.
    m_countdown = label(QStringLiteral("00:59"), font(22, QFont::Bold), orange, "countdown");
    m_countdown->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    header->addWidget(m_countdown, 0, Qt::AlignVCenter);

    const QFont detailFont = font(12, QFont::Normal);
    const QFont messageFont = font(13, QFont::Bold);
    // The message keeps its own wrapping when it fits in three lines and is cut with an ellipsis
    // otherwise; the detail is always rebuilt line by line and held to three lines.
    QLabel* message = wrappingLabel(atMostLines(QString::fromStdString(request.message), messageFont, textWidth,
                                                messageLines),
                                    messageFont, primaryText, "message");
    QLabel* detail = wrappingLabel(firstLines(QString::fromStdString(request.detail), detailFont, textWidth, detailLines),
                                   detailFont, secondaryText, "detail");

    m_progress = new QProgressBar;
    m_progress->setObjectName(QStringLiteral("progress"));
    m_progress->setRange(0, progressScale);
    m_progress->setValue(progressScale);
    m_progress->setTextVisible(false);
    m_progress->setFixedHeight(6);
    m_progress->setStyleSheet(QStringLiteral("QProgressBar { background-color: rgba(255, 255, 255, 40); border: none;"
                                             " border-radius: 3px; }"
                                             "QProgressBar::chunk { background-color: %1; border-radius: 3px; }")
                                  .arg(accent.name()));

    // When the timeout rejects, the note is red; an approval at zero is shown in the muted text
    // colour.
    QLabel* automatic = label(QStringLiteral("At 00:00 it will automatically %1.")
                                  .arg(request.autoApprove ? QStringLiteral("approve") : QStringLiteral("reject")),
                              font(11, QFont::Medium), request.autoApprove ? secondaryText : red, "automaticDecision");

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    buttons->addStretch(1);
    QPushButton* reject = button(QStringLiteral("Reject"), "rejectButton", QColor(120, 120, 128, 90));
    QPushButton* approve = button(QStringLiteral("Approve"), "approveButton", accent);
    buttons->addWidget(reject);
    buttons->addWidget(approve);

    // Giving the panel to the layout installs it as the panel's layout, so every widget added
    // below becomes a child of the panel and is destroyed with it.
    auto* column = new QVBoxLayout(m_panel.get());
    column->setContentsMargins(16, 14, 16, 14);
    column->setSpacing(0);
    column->addLayout(header);
    column->addSpacing(8);
    column->addWidget(message);
    column->addSpacing(8);
    column->addWidget(detail);
    column->addSpacing(8);
    column->addWidget(m_progress);
    column->addSpacing(4);
    column->addWidget(automatic);
    column->addSpacing(8);
    column->addLayout(buttons);

    // The panel is the context of each connection, so none can call into the banner once the panel
    // is gone; Return approves, like the Approve button.
    QObject::connect(reject, &QPushButton::clicked, m_panel.get(), [this] { rejectTapped(); });
    QObject::connect(approve, &QPushButton::clicked, m_panel.get(), [this] { approveTapped(); });
    m_panel->onReturn([this] { approveTapped(); });

    // The timer belongs to the panel, so it ends with the banner.
    m_timer = new QTimer(m_panel.get());
    // Four ticks a second keep the shown seconds within a quarter second of the real time left.
    m_timer->setInterval(tickInterval);
    QObject::connect(m_timer, &QTimer::timeout, m_panel.get(), [this] { tick(); });
}

ConfirmBanner::~ConfirmBanner() = default;

ApprovalBanner::Factory ConfirmBanner::factory() {
    return [](const Request& request, Completion completion) -> std::unique_ptr<ApprovalBanner> {
        return std::make_unique<ConfirmBanner>(request, std::move(completion));
    };
}

void ConfirmBanner::show() {
    // The layout is activated first so the wrapped labels have their sizes; with height-for-width
    // the height is computed for the fixed 380-pixel width, else the size hint is used.
    m_panel->layout()->activate();
    const int height = m_panel->layout()->hasHeightForWidth()
                           ? m_panel->layout()->totalHeightForWidth(bannerPlacement::width)
                           : m_panel->sizeHint().height();
    // The pointer picks the screen: the banner goes to the top-right corner of the one it is on.
    m_shownFrame = bannerPlacement::frame(screens(), QCursor::pos(), height);

    // It starts 40 pixels right of its frame and fully transparent; the group moves it in and
    // fades it to opaque together over 250 ms, then deletes itself.
    m_panel->setGeometry(m_shownFrame.translated(slideDistance, 0));
    m_panel->setWindowOpacity(0.0);
    m_panel->show();
    m_panel->raise();

    auto* slide = new QParallelAnimationGroup(m_panel.get());
    auto* move = new QPropertyAnimation(m_panel.get(), "pos", slide);
    move->setEndValue(m_shownFrame.topLeft());
    auto* fade = new QPropertyAnimation(m_panel.get(), "windowOpacity", slide);
    fade->setEndValue(1.0);
    for (QPropertyAnimation* animation : {move, fade}) {
        animation->setDuration(int(slideDuration.count()));
        animation->setEasingCurve(QEasingCurve::OutCubic);
        slide->addAnimation(animation);
    }
    slide->start(QAbstractAnimation::DeleteWhenStopped);

    m_environment.play(Cue::shown);

    // The border width swells from 2 to 4 and back every 1.6 seconds with no end; the animation is
    // a child of the panel and ends with it.
    auto* pulse = new QVariantAnimation(m_panel.get());
    pulse->setStartValue(2.0);
    pulse->setKeyValueAt(0.5, 4.0);
    pulse->setEndValue(2.0);
    pulse->setDuration(int(2 * pulseHalfPeriod.count()));
    pulse->setLoopCount(-1);
    QObject::connect(pulse, &QVariantAnimation::valueChanged, m_panel.get(),
                     [panel = m_panel.get()](const QVariant& width) { panel->setBorderWidth(width.toReal()); });
    pulse->start();

    // One tick before the timer starts makes the countdown and the bar right from the first frame
    // instead of after 250 ms.
    tick();
    m_timer->start();
}

void ConfirmBanner::tick() {
    const std::chrono::duration<double> remaining = m_deadline - m_environment.now();
    const double left = std::max(remaining.count(), 0.0);
    // Time left is clamped at 0 and the shown seconds at 59: with 75.4 s left the label reads
    // 00:59, with 7.6 s it reads 00:07.
    const int seconds = int(std::min(std::floor(left), 59.0));
    m_countdown->setText(QString::asprintf("00:%02d", seconds));
    // The bar shows the share of m_total still left: with m_total 30 and 12 s left it is
    // lround(0.4 × 1000) = 400; the min keeps a clock set back from pushing it past full.
    m_progress->setValue(int(std::lround(std::min(left / m_total, 1.0) * progressScale)));
    // From 10 seconds left, every tick paints the countdown red; the red border and the warning
    // cue come only on the first such tick, as m_warned records.
    if (left <= warningSeconds) {
        setTextColor(m_countdown, red);
        if (!m_warned) {
            m_warned = true;
            m_panel->setBorderColor(red);
            m_environment.play(Cue::warning);
        }
    }
}

void ConfirmBanner::close() {
    // The completion is cleared first, so no tap after the gate's close can report a choice; the
    // panel is only hidden and is destroyed with the banner.
    m_completion = nullptr;
    m_timer->stop();
    m_panel->hide();
}

bool ConfirmBanner::isTicking() const { return m_timer->isActive(); }

void ConfirmBanner::approveTapped() { choose(true); }

void ConfirmBanner::rejectTapped() { choose(false); }

void ConfirmBanner::choose(bool approved) {
    // The completion is taken before close() clears it and is called only once the banner is shut;
    // a second tap finds it empty, so a choice is reported at most once.
    Completion completion = std::move(m_completion);
    close();
    if (completion) {
        completion(approved);
    }
}

} // namespace veltrune::driver
