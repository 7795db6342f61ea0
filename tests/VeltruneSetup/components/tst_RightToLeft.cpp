#include "VeltruneSetup/components/GateBox.h"
#include "VeltruneSetup/components/VTButton.h"
#include "VeltruneSetup/components/VTCodeField.h"
#include "VeltruneSetup/components/VTIconTile.h"
#include "VeltruneSetup/components/VTPulseDot.h"
#include "VeltruneSetup/components/VTRow.h"
#include "VeltruneSetup/components/VTStatusPill.h"
#include "VeltruneSetup/components/VTText.h"

#include "tests/VeltruneSetup/components/support/TestUiEnv.h"

#include <QApplication>
#include <QImage>
#include <QTest>

using namespace veltrune;
using namespace veltrune::test;

namespace {

// How many pixels of `rect` (in `widget`'s coordinates) differ clearly from `ground`, as drawn
// in its window.
int inkIn(QWidget* widget, QRect rect, const QColor& ground) {
    rect.translate(widget->mapTo(widget->window(), QPoint(0, 0)));
    const QImage image = widget->window()->grab().toImage();
    const qreal dpr = image.devicePixelRatio();
    int ink = 0;
    for (int y = int(rect.top() * dpr); y < int((rect.bottom() + 1) * dpr); ++y) {
        for (int x = int(rect.left() * dpr); x < int((rect.right() + 1) * dpr); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (qAbs(c.red() - ground.red()) + qAbs(c.green() - ground.green()) + qAbs(c.blue() - ground.blue()) > 60) ++ink;
        }
    }
    return ink;
}

} // namespace

// Leading and trailing follow the layout direction: right to left, what leads stands on the right.
class RightToLeftTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void rowMirrors_data() {
        QTest::addColumn<int>("width");
        QTest::addRow("side by side") << 520;
        QTest::addRow("stacked") << 200;
    }
    void rowMirrors() {
        QFETCH(int, width);
        TestUiEnv env;
        auto* tile = new VTIconTile(QStringLiteral("folder"), VTRole::neutral);
        auto* button = new VTButton(QStringLiteral("Remove"));
        auto* row = new VTRow(QStringLiteral("Projects"), QStringLiteral("~/Projects"), std::nullopt, true, tile, button);
        Stage stage(row, 0, QSize(width, 140));
        stage.setLayoutDirection(Qt::RightToLeft);
        stage.show();
        QApplication::processEvents();
        QCOMPARE(row->layoutDirection(), Qt::RightToLeft);
        const int w = row->width();
        // The tile at the leading (right) inset, the texts to its left.
        QCOMPARE(tile->geometry().right(), w - 16 - 1);
        QCOMPARE(row->titleText()->geometry().right(), w - 16 - 28 - 12 - 1);
        QVERIFY(row->titleText()->x() >= 16);
        // The title's words end at its right edge.
        VTText* title = row->titleText();
        const QColor ground = AppTheme::background().resolved();
        QVERIFY(inkIn(title, QRect(title->width() - 20, 0, 20, title->height()), ground) > 0);
        QCOMPARE(inkIn(title, QRect(0, 0, 20, title->height()), ground), 0);
        if (!row->isStacked()) {
            // Controls at the trailing (left) inset.
            QCOMPARE(button->x(), 16);
        } else {
            // Stacked: the controls line up with the texts, from the right.
            QCOMPARE(button->geometry().right(), w - 16 - 40 - 1);
        }
        // The divider starts under the texts, from the right: nothing at the far right.
        const int y = row->height() - 1;
        QVERIFY(nearColor(pixelAt(&stage, row->mapTo(&stage, QPoint(w - 20, y))), ground, 0));
        QVERIFY(!nearColor(pixelAt(&stage, row->mapTo(&stage, QPoint(20, y))), ground, 0));
        // Back to left to right, everything returns.
        stage.setLayoutDirection(Qt::LeftToRight);
        QApplication::processEvents();
        QCOMPARE(tile->x(), 16);
        QCOMPARE(row->titleText()->x(), 16 + 28 + 12);
    }

    void buttonLabelStartsAtTheLeadingEdge() {
        TestUiEnv env;
        auto* button = new VTButton(QStringLiteral("Details"), VTButton::Style::link);
        button->setSymbol(QStringLiteral("checkmark"));
        button->setFixedSize(240, button->sizeHint().height());
        // Only the label's ink counts here: the window's first focus would bring the focus ring.
        button->setFocusPolicy(Qt::NoFocus);
        Stage stage(button, 0);
        stage.setLayoutDirection(Qt::RightToLeft);
        stage.show();
        QApplication::processEvents();
        const QColor ground = AppTheme::background().resolved();
        const int h = button->height();
        // The label sits at the right end; the left half stays empty.
        QCOMPARE(inkIn(button, QRect(0, 0, 120, h), ground), 0);
        QVERIFY(inkIn(button, QRect(120, 0, 120, h), ground) > 0);
        // The symbol leads: it is the rightmost part, the title to its left.
        const VTButton::Content content = button->contentRects();
        QCOMPARE(qRound(content.symbol.right()), 240);
        QVERIFY(content.title.right() <= content.symbol.left());
        stage.setLayoutDirection(Qt::LeftToRight);
        QApplication::processEvents();
        QVERIFY(inkIn(button, QRect(0, 0, 120, h), ground) > 0);
        QCOMPARE(inkIn(button, QRect(120, 0, 120, h), ground), 0);
    }

    void pillMarkLeads() {
        TestUiEnv env;
        auto* pill = new VTStatusPill(VTStatusValue(QStringLiteral("Online"), VTRole::success, QStringLiteral("checkmark.circle"),
                                                    std::nullopt, true),
                                      true);
        Stage stage(pill);
        stage.setLayoutDirection(Qt::RightToLeft);
        stage.show();
        QApplication::processEvents();
        auto* dot = pill->findChild<VTPulseDot*>();
        QVERIFY(dot->isVisible());
        // The pulse dot stands 8 points inside the right end, the label to its left.
        QCOMPARE(dot->geometry().right(), pill->width() - 8 - 1);
        QVERIFY(pill->contentRects().label.right() <= dot->x());
        stage.setLayoutDirection(Qt::LeftToRight);
        QApplication::processEvents();
        QCOMPARE(dot->x(), 8);
    }

    void codeBoxesRunFromTheLeadingEdge() {
        TestUiEnv env;
        auto* field = new VTCodeField(6, QStringLiteral("Authenticator code"), [](const QString&) {});
        field->setFixedSize(field->sizeHint());
        Stage stage(field, 0);
        stage.setLayoutDirection(Qt::RightToLeft);
        stage.show();
        QApplication::processEvents();
        field->setCode(QStringLiteral("7"));
        const QColor fill = AppTheme::fieldBackground().resolved();
        // The first digit is in the rightmost box; the leftmost box is empty.
        const QRect rightmost(field->width() - 40 + 8, 8, 24, 32);
        const QRect leftmost(8, 8, 24, 32);
        QVERIFY(inkIn(field, rightmost, fill) > 0);
        QCOMPARE(inkIn(field, leftmost, fill), 0);
        QCOMPARE(field->boxRect(0).right(), qreal(field->width()));
        stage.setLayoutDirection(Qt::LeftToRight);
        QApplication::processEvents();
        QVERIFY(inkIn(field, leftmost, fill) > 0);
        QCOMPARE(inkIn(field, rightmost, fill), 0);
    }
};

QTEST_MAIN(RightToLeftTest)
#include "tst_RightToLeft.moc"
