/*
 * Implements the test doubles the components run against, plus a few helpers for reading pictures.
 * ManualUiScheduler keeps scheduled work in a list and runs it only from advance, in order of due
 * time and then ticket, moving its clock to each item's due time before running it. TestUiEnv
 * builds that scheduler and a RecordingClipboard, hands both to a UiEnv with fixed settings, and
 * routes its announcements and opened links into its own lists. It installs the environment from
 * construction until destruction. Stage, the grab helpers and the WCAG luminance and contrast
 * functions read what the components paint.
 */
#include "tests/VeltruneSetup/components/support/TestUiEnv.h"

#include <QCoreApplication>
#include <QDir>
#include <QPainter>
#include <QTimeZone>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace veltrune::test {

ManualUiScheduler::ManualUiScheduler(QDateTime start) : m_now(std::move(start)) {}

quint64 ManualUiScheduler::after(double seconds, QObject* context, std::function<void()> work) {
    // Zero, negative, infinite and NaN delays all become 0 ms, so such work falls due at once and
    // runs on the next advance, even advance(0). Other delays round to the nearest millisecond, so
    // 1.2345 s becomes 1235 ms.
    const qint64 ms = std::isfinite(seconds) && seconds > 0 ? qint64(std::llround(seconds * 1000.0)) : 0;
    const quint64 ticket = m_next++;
    // hasContext is stored apart from the QPointer because a null pointer alone cannot tell work
    // given no context from work whose context has since been destroyed.
    m_items.append(Item{ticket, m_now.addMSecs(ms), context, context != nullptr, std::move(work)});
    return ticket;
}

void ManualUiScheduler::cancel(quint64 ticket) {
    // A ticket that already ran or was never issued matches nothing and is ignored.
    m_items.removeIf([ticket](const Item& item) { return item.ticket == ticket; });
}

void ManualUiScheduler::advance(double seconds) {
    const QDateTime target = m_now.addMSecs(qint64(std::llround(seconds * 1000.0)));
    // The earliest item is searched for again on each turn, so work that schedules more work due
    // before the target also runs in this call. From clock 0, advance(1.0) runs an item due at
    // 0.5, and one that item schedules 0.3 s later runs at 0.8.
    while (true) {
        auto next = std::min_element(m_items.begin(), m_items.end(), [](const Item& a, const Item& b) {
            return a.due < b.due || (a.due == b.due && a.ticket < b.ticket);
        });
        if (next == m_items.end() || next->due > target) break;
        // The item leaves the list before it runs, so its work can schedule or cancel without
        // disturbing it, and cancelling its own ticket does nothing.
        Item item = std::move(*next);
        m_items.erase(next);
        m_now = item.due;
        // Work whose context was destroyed is dropped without running.
        if (!item.hasContext || item.context) {
            item.work();
        }
    }
    m_now = target;
    // Delivers the events the work posted, so their effects show when advance returns.
    QCoreApplication::sendPostedEvents();
}

int ManualUiScheduler::pendingCount() const {
    // Items with a destroyed context stay in the list until advance reaches them, but they are not
    // counted here.
    return int(std::count_if(m_items.begin(), m_items.end(),
                             [](const Item& item) { return !item.hasContext || item.context; }));
}

void RecordingClipboard::setText(const QString& text, bool sensitive) {
    m_text = text;
    m_sensitive = sensitive;
    ++m_writes;
}

void RecordingClipboard::clear() {
    m_text.clear();
    m_sensitive = false;
    ++m_clears;
}

TestUiEnv::TestUiEnv(ColorScheme scheme)
    : m_scheduler(std::make_shared<ManualUiScheduler>(QDateTime(QDate(2025, 3, 4), QTime(5, 6, 7), Qt::UTC))),
      m_clipboard(std::make_shared<RecordingClipboard>()),
      m_env(std::make_unique<UiEnv>(m_scheduler, m_clipboard)) {
    m_env->setAnimationsEnabled(false);
    m_env->setColorScheme(scheme);
    m_env->setLocale(QLocale::c());
    m_env->setTimeZone(QTimeZone::utc());
    // Announcements and opened links are only recorded, for the test to read back.
    m_env->setAnnouncer([this](const QString& text, int priority) { m_announcements.append({text, priority}); });
    m_env->setUrlOpener([this](const QUrl& url) { m_opened.append(url); });
    UiEnv::install(m_env.get());
}

TestUiEnv::~TestUiEnv() {
    // Uninstalling here keeps the installed environment from outliving this object.
    UiEnv::install(nullptr);
}

void TestUiEnv::advance(double seconds) {
    m_scheduler->advance(seconds);
}

Stage::Stage(QWidget* content, int margin, QSize size) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(margin, margin, margin, margin);
    layout->addWidget(content);
    if (size.isValid()) {
        resize(size);
    } else {
        adjustSize();
    }
}

void Stage::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), AppTheme::background().resolved());
}

QString saveSnapshot(QWidget* widget, const QString& name) {
    const QString dir = QStringLiteral(VELTRUNE_SNAPSHOT_DIR);
    QDir().mkpath(dir);
    const QString path = dir + QLatin1Char('/') + name + QStringLiteral(".png");
    widget->grab().save(path);
    return path;
}

QColor pixelAt(QWidget* widget, QPoint point) {
    const QPixmap picture = widget->grab();
    const qreal dpr = picture.devicePixelRatio();
    // The grab is in device pixels, so the logical point is scaled and truncated: at a ratio of 2,
    // point (10, 5) reads pixel (20, 10).
    return picture.toImage().pixelColor(QPoint(int(point.x() * dpr), int(point.y() * dpr)));
}

bool nearColor(const QColor& a, const QColor& b, int tolerance) {
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance && std::abs(a.alpha() - b.alpha()) <= tolerance;
}

double relativeLuminance(const QColor& colour) {
    // Linearises one sRGB channel given in the range 0 to 1; alpha plays no part.
    const auto channel = [](double c) { return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); };
    return 0.2126 * channel(colour.redF()) + 0.7152 * channel(colour.greenF()) + 0.0722 * channel(colour.blueF());
}

double contrastRatio(const QColor& a, const QColor& b) {
    const double la = relativeLuminance(a);
    const double lb = relativeLuminance(b);
    // The 0.05 added to both sides bounds the ratio: white on black gives 1.05 / 0.05 = 21, and
    // equal colours give 1.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

} // namespace veltrune::test
