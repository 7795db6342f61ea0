// The focus ring a sighted keyboard user follows, measured in the pixels of real screens: around
// a focused control, just outside its fill, it stands at least 3:1 against the backdrop there and
// against the control's own fill, light and dark; focus placed when a step arrives shows it too;
// after a mouse press it is gone, the focus staying where it was. Pictures of each go to
// <build>/snapshots/screens/focus-ring-*.png.
#include "tests/VeltruneSetup/dashboard/DashboardTestData.h"
#include "tests/VeltruneSetup/wizard/WizardStepFixtures.h"

#include "VeltruneSetup/components/IdentityHolder.h"
#include "VeltruneSetup/components/VTButton.h"
#include "VeltruneSetup/components/VTField.h"
#include "VeltruneSetup/dashboard/AppRouter.h"
#include "VeltruneSetup/dashboard/DashboardSidebar.h"
#include "VeltruneSetup/dashboard/DashboardView.h"
#include "VeltruneSetup/panels/VTKeepAwakeSheet.h"
#include "VeltruneSetup/wizard/WizardPrimaryButton.h"
#include "VeltruneSetup/wizard/WizardView.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QVBoxLayout>
#include <QListWidget>
#include <QPointer>
#include <QTest>

#include <cmath>
#include <memory>

using namespace veltrune;
using namespace veltrune::test;

Q_DECLARE_METATYPE(veltrune::ColorScheme)

namespace {

QString hex(const QColor& colour) { return colour.name(); }

void activate(QWidget* window) {
    window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window));
}

// One control on its screen: the window to picture, the control, where its fill lies in the
// window, and how the focus got there.
struct Scene {
    std::unique_ptr<ScreenHarness> h;
    std::unique_ptr<AppRouter> router;
    QPointer<QWidget> window;
    QPointer<QWidget> control;
    QRect fill;
};

QRect inWindow(const QWidget* widget, QRect rect) {
    return rect.translated(widget->mapTo(widget->window(), QPoint(0, 0)));
}

// Builds the scene `kind`; the control has the focus as a keyboard user would have it.
void build(Scene& s, const QString& kind, ColorScheme scheme) {
    s.h = std::make_unique<ScreenHarness>(scheme);
    ScreenHarness& h = *s.h;
    if (kind == QLatin1String("get started")) {
        // The first step arrives with the window already up: the focus goes to its button.
        auto* holder = new IdentityHolder;
        h.show(holder);
        activate(h.window());
        holder->hold(QStringLiteral("setup"), [&] { return new WizardView(h.store()); });
        h.settle();
        s.window = h.window();
        s.control = static_cast<WizardView*>(holder->current())->currentStep()->findChild<WizardPrimaryButton*>();
    } else if (kind == QLatin1String("keep awake") || kind == QLatin1String("cancel") ||
               kind == QLatin1String("chosen chip")) {
        h.fixture.clock.set(dashboard::referenceNow());
        dashboard::healthyMac(h.store());
        auto* host = new QWidget;
        h.show(host, QSize(760, 720));
        auto* sheet = new VTKeepAwakeSheet(h.store(), host);
        sheet->open();
        h.settle();
        QVERIFY(QTest::qWaitForWindowExposed(sheet));
        activate(sheet);
        s.window = sheet;
        if (kind == QLatin1String("chosen chip")) {
            s.control = sheet->findChild<QAbstractButton*>(QStringLiteral("chip3600"));
            QVERIFY(s.control && static_cast<QAbstractButton*>(s.control.data())->isChecked());
        } else {
            const QString title = kind == QLatin1String("keep awake") ? QStringLiteral("Keep awake") : QStringLiteral("Cancel");
            for (VTButton* button : sheet->findChildren<VTButton*>()) {
                if (button->title() == title && button->isVisible()) s.control = button;
            }
        }
    } else if (kind == QLatin1String("phone picker")) {
        wizard::arriveAt(h, SetupStep::phone);
        h.show(new WizardView(h.store()));
        activate(h.window());
        s.window = h.window();
        s.control = h.window()->findChild<QAbstractButton*>(QStringLiteral("haveAppSegment"));
    } else if (kind == QLatin1String("sidebar")) {
        h.fixture.signIn();
        s.router = std::make_unique<AppRouter>();
        s.router->setSection(DashboardSection::folders);
        auto* view = new DashboardView(h.store(), *s.router);
        h.show(view);
        activate(h.window());
        s.window = h.window();
        s.control = view->sidebar()->list();
    }
    QVERIFY2(s.control && s.control->isEnabled(), qPrintable(kind));
    if (kind != QLatin1String("get started")) {
        s.control->setFocus(Qt::TabFocusReason);
        h.settle();
    }
    QCOMPARE(s.window->focusWidget(), s.control.data());
    if (auto* list = qobject_cast<QListWidget*>(s.control.data())) {
        s.fill = inWindow(list->viewport(), list->visualItemRect(list->currentItem()));
    } else {
        s.fill = inWindow(s.control, s.control->rect());
    }
}

// Along the vertical line at `x`, from just past `edge` outwards in `step`s: the pixel where the
// two pictures differ most, as its position.
QPoint mostChanged(const QImage& a, const QImage& b, int x, int edge, int step) {
    QPoint best(x, edge + step);
    double most = 0;
    for (int i = 1; i <= 5; ++i) {
        const QPoint p(x, edge + i * step);
        if (!a.rect().contains(p)) break;
        const double c = contrastRatio(a.pixelColor(p), b.pixelColor(p));
        if (c > most) {
            most = c;
            best = p;
        }
    }
    return best;
}

} // namespace

class FocusRingTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void ringStandsOutOfFillAndBackdrop_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<ColorScheme>("scheme");
        for (const char* kind : {"get started", "keep awake", "cancel", "chosen chip", "phone picker", "sidebar"}) {
            QTest::addRow("%s, light", kind) << QString::fromLatin1(kind) << ColorScheme::light;
            QTest::addRow("%s, dark", kind) << QString::fromLatin1(kind) << ColorScheme::dark;
        }
    }
    void ringStandsOutOfFillAndBackdrop() {
        QFETCH(QString, kind);
        QFETCH(ColorScheme, scheme);
        Scene s;
        build(s, kind, scheme);
        if (QTest::currentTestFailed()) return;
        const QImage ringed = s.window->grab().toImage();
        if (scheme == ColorScheme::light) {
            s.h->snapshot(s.window, QStringLiteral("focus-ring-") + QString(kind).replace(QLatin1Char(' '), QLatin1Char('-')));
        }

        // A mouse press elsewhere: the focus stays, its ring goes.
        QTest::mouseClick(s.window, Qt::LeftButton, Qt::NoModifier, QPoint(2, s.window->height() - 3));
        s.h->settle();
        QCOMPARE(s.window->focusWidget(), s.control.data());
        const QImage plain = s.window->grab().toImage();

        const int x = s.fill.center().x();
        // The fill, just inside its top edge, away from the label.
        const QColor fill = plain.pixelColor(QPoint(s.fill.left() + qMin(20, s.fill.width() / 4), s.fill.top() + 4));
        for (const auto& [edge, step] : {std::pair{s.fill.top(), -1}, std::pair{s.fill.bottom(), 1}}) {
            const QPoint at = mostChanged(ringed, plain, x, edge, step);
            const QColor ring = ringed.pixelColor(at);
            const QColor backdrop = plain.pixelColor(at);
            const QString where = kind + QStringLiteral(": ring ") + hex(ring) + QStringLiteral(" at ") +
                                  QString::number(at.x()) + QLatin1Char(',') + QString::number(at.y()) +
                                  QStringLiteral(", backdrop ") + hex(backdrop) + QStringLiteral(", fill ") + hex(fill);
            QVERIFY2(contrastRatio(ring, backdrop) >= 3.0, qPrintable(where));
            QVERIFY2(contrastRatio(ring, fill) >= 3.0, qPrintable(where));
        }
    }

    // A text field shows its caret and a focused border of its own, no ring: the border stands
    // at least 3:1 against the field's fill and the backdrop.
    void aFocusedFieldShowsItsBorder_data() {
        QTest::addColumn<ColorScheme>("scheme");
        QTest::addRow("light") << ColorScheme::light;
        QTest::addRow("dark") << ColorScheme::dark;
    }
    void aFocusedFieldShowsItsBorder() {
        QFETCH(ColorScheme, scheme);
        ScreenHarness h(scheme);
        auto* host = new QWidget;
        auto* column = new QVBoxLayout(host);
        column->setContentsMargins(24, 24, 24, 24);
        auto* field = new VTField(QStringLiteral("Name"), QStringLiteral("Your name"));
        auto* other = new VTButton(QStringLiteral("Other"));
        column->addWidget(field);
        column->addWidget(other);
        column->addStretch(1);
        h.show(host, QSize(400, 240));
        activate(h.window());
        other->setFocus(Qt::TabFocusReason);
        h.settle();
        const QImage unfocused = h.window()->grab().toImage();
        auto* input = field->findChild<QLineEdit*>();
        QVERIFY(input);
        input->setFocus(Qt::TabFocusReason);
        h.settle();
        QVERIFY(input->hasFocus());
        const QImage focused = h.window()->grab().toImage();
        if (scheme == ColorScheme::light) {
            h.snapshot(QStringLiteral("focus-ring-text-field"));
        }
        auto* frame = input->parentWidget();
        const QRect box = inWindow(frame, frame->rect());
        const int x = box.center().x();
        const QColor fill = unfocused.pixelColor(QPoint(x, box.center().y() - box.height() / 4));
        const QColor backdrop = unfocused.pixelColor(QPoint(x, box.top() - 4));
        // The border: the topmost rows of the field that changed.
        const QPoint at = mostChanged(focused, unfocused, x, box.top() - 1, 1);
        QVERIFY2(at.y() <= box.top() + 2, qPrintable(QString::number(at.y())));
        const QColor border = focused.pixelColor(at);
        const QString what = QStringLiteral("border ") + hex(border) + QStringLiteral(", fill ") + hex(fill) +
                             QStringLiteral(", backdrop ") + hex(backdrop);
        QVERIFY2(contrastRatio(border, fill) >= 3.0, qPrintable(what));
        QVERIFY2(contrastRatio(border, backdrop) >= 3.0, qPrintable(what));
    }
};

QTEST_MAIN(FocusRingTest)
#include "tst_FocusRing.moc"
