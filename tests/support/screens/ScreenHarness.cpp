/*
 * Puts one screen into a window for a test and keeps the app's theme and event state moving. The
 * harness owns a test UI environment with a colour scheme, a palette built on it, and the window,
 * whose only content is the screen. settle alternates Qt event processing with the fixture's own
 * settling, and every step that changes something settles before returning. Snapshots grab the
 * widget once in the light scheme and once in the dark one, then restore the earlier scheme.
 */
#include "tests/support/screens/ScreenHarness.h"

#include "VeltruneSetup/components/AppActivation.h"
#include "VeltruneSetup/components/AppPalette.h"
#include "VeltruneSetup/components/AppTheme.h"

#include <QApplication>
#include <QDir>
#include <QPainter>
#include <QVBoxLayout>

namespace veltrune::test {

namespace {

// A window painted with the background token, as the app's windows are.
class ScreenWindow : public QWidget {
public:
    explicit ScreenWindow(QWidget* screen) {
        setAttribute(Qt::WA_DontShowOnScreen, false);
        auto* layout = new QVBoxLayout(this);
        // Zero margins make the screen fill the window, so a grab of the window is the screen
        // itself.
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(screen);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        // Resolved on each paint, so the fill follows a change of scheme.
        painter.fillRect(rect(), AppTheme::background().resolved());
    }
};

} // namespace

ScreenHarness::ScreenHarness(ColorScheme scheme)
    : m_ui(std::make_unique<TestUiEnv>(scheme)), m_palette(std::make_unique<AppPalette>(m_ui->env())) {}

ScreenHarness::~ScreenHarness() {
    // The screen goes first, while the store it reads still exists.
    m_window.reset();
    // Pending events still run while the palette exists.
    QApplication::processEvents();
    m_palette.reset();
}

void ScreenHarness::settle() {
    QApplication::processEvents();
    // Processing both before and after also handles events queued by the fixture's settling.
    fixture.settle();
    QApplication::processEvents();
}

void ScreenHarness::advance(double seconds) {
    m_ui->advance(seconds);
    settle();
}

void ScreenHarness::activate() {
    AppActivation::shared().notifyBecameActive();
    settle();
}

QWidget* ScreenHarness::show(QWidget* screen, QSize size) {
    // Replacing m_window deletes any earlier window together with its screen.
    m_window = std::make_unique<ScreenWindow>(screen);
    m_window->resize(size);
    m_window->show();
    settle();
    return m_window.get();
}

void ScreenHarness::close() {
    m_window.reset();
    settle();
}

QStringList ScreenHarness::snapshot(const QString& name) {
    return snapshot(m_window.get(), name);
}

QStringList ScreenHarness::snapshot(QWidget* widget, const QString& name) {
    QStringList paths;
    // With no window shown, the list is empty and the scheme is left untouched.
    if (!widget) {
        return paths;
    }
    const QString dir = QStringLiteral(VELTRUNE_SCREEN_SNAPSHOT_DIR);
    QDir().mkpath(dir);
    const ColorScheme before = m_ui->env().colorScheme();
    for (ColorScheme scheme : {ColorScheme::light, ColorScheme::dark}) {
        m_ui->setScheme(scheme);
        QApplication::processEvents();
        // For a name "welcome" this gives dir/welcome-light.png, then dir/welcome-dark.png.
        const QString path = dir + QLatin1Char('/') + name +
                             (scheme == ColorScheme::dark ? QStringLiteral("-dark.png") : QStringLiteral("-light.png"));
        // Only saved paths are returned, so fewer than two paths means a save failed.
        if (widget->grab().save(path)) {
            paths.append(path);
        }
    }
    // The scheme is restored even when a save failed.
    m_ui->setScheme(before);
    QApplication::processEvents();
    return paths;
}

} // namespace veltrune::test
