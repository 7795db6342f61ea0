/*
 * Qt Test cases for the plain and secure text field and for the fixed-length code field. Each slot
 * builds a TestUiEnv first, then drives the widget through its setters and through QTest key and
 * mouse events, and checks text, masking, completion, focus and accessible values. The code-field
 * tests pass a lambda that appends each completed code to a local list, so the list shows how
 * often completion fired and with what value. Widgets that must be painted or focused are created
 * with new and shown inside a Stage; the others live on the stack.
 */
#include "VeltruneSetup/components/VTButton.h"
#include "VeltruneSetup/components/VTCodeField.h"
#include "VeltruneSetup/components/VTField.h"
#include "VeltruneSetup/components/VTText.h"

#include "tests/VeltruneSetup/components/support/TestUiEnv.h"

#include <QAccessible>
#include <QApplication>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

using namespace veltrune;
using namespace veltrune::test;

class FieldsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // A field built from only a title and a prompt gets no reveal button and no hint, and its
    // title also names the inner line edit for assistive technology.
    void plainFieldNeverMasks() {
        TestUiEnv env;
        VTField field(QStringLiteral("Name"), QStringLiteral("Your name"));
        QVERIFY(!field.revealButton());
        QVERIFY(!field.isMasked());
        QVERIFY(!field.hintText());
        QCOMPARE(field.titleText()->text(), QStringLiteral("Name"));
        QCOMPARE(field.prompt(), QStringLiteral("Your name"));
        QCOMPARE(field.input()->accessibleName(), QStringLiteral("Name"));
        QSignalSpy changed(&field, &VTField::textChanged);
        QTest::keyClicks(field.input(), QStringLiteral("Ada"));
        QCOMPARE(field.text(), QStringLiteral("Ada"));
        // keyClicks sends one key event per character, so "Ada" gives three textChanged emissions,
        // one for each keystroke.
        QCOMPARE(changed.count(), 3);
        // setText must reach the inner QLineEdit, which is what the user sees and edits.
        field.setText(QStringLiteral("Grace"));
        QCOMPARE(field.input()->text(), QStringLiteral("Grace"));
    }

    // The fourth constructor argument makes the field secure. Each press of the eye button toggles
    // masking and swaps the symbol, spoken name and tooltip together, while the typed value is
    // kept.
    void secureFieldRevealsOnEachPress() {
        TestUiEnv env;
        auto* field = new VTField(QStringLiteral("Password"), QStringLiteral("Password"),
                                  QStringLiteral("At least 12 characters."), true, TextContentType::newPassword);
        Stage stage(field, 16, QSize(360, 140));
        stage.show();
        QVERIFY(field->isMasked());
        // Masked input is flagged as sensitive to input methods, so the platform may keep it out
        // of prediction.
        QVERIFY(field->input()->inputMethodHints() & Qt::ImhSensitiveData);
        VTButton* eye = field->revealButton();
        QVERIFY(eye);
        QCOMPARE(eye->symbol(), QStringLiteral("eye"));
        QCOMPARE(eye->accessibleName(), QStringLiteral("Show password"));
        QCOMPARE(eye->toolTip(), QStringLiteral("Show password"));
        // The text is set before the first press so the test can show that toggling keeps the
        // value instead of clearing it.
        field->setText(QStringLiteral("correct horse"));
        QTest::mouseClick(eye, Qt::LeftButton);
        QVERIFY(!field->isMasked());
        QVERIFY(field->reveals());
        QCOMPARE(eye->symbol(), QStringLiteral("eye.slash"));
        QCOMPARE(eye->accessibleName(), QStringLiteral("Hide password"));
        QCOMPARE(eye->toolTip(), QStringLiteral("Hide password"));
        QCOMPARE(field->text(), QStringLiteral("correct horse"));
        // A second press masks again, so the button toggles rather than revealing only once.
        QTest::mouseClick(eye, Qt::LeftButton);
        QVERIFY(field->isMasked());
        QCOMPARE(field->text(), QStringLiteral("correct horse"));
        QVERIFY(field->hintText());
        QCOMPARE(field->hintText()->text(), QStringLiteral("At least 12 characters."));
        // The field row is at least 36 points high.
        QVERIFY(field->input()->parentWidget()->height() >= 36);
    }

    // Each row gives the raw input, the code expected with a length of six and whether the
    // completion callback should fire. It fires only when six digits remain after filtering:
    // "12345678" is cut to its first six and completes, while "12a3" keeps only 123 and does not.
    void codeFiltering_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("code");
        QTest::addColumn<bool>("completes");
        QTest::addRow("letter between digits") << "12a3" << "123" << false;
        QTest::addRow("dashes") << "12-34-56" << "123456" << true;
        QTest::addRow("space") << "123 456" << "123456" << true;
        QTest::addRow("eight digits") << "12345678" << "123456" << true;
        QTest::addRow("full-width digits") << QStringLiteral("\uFF11\uFF12\uFF13\uFF14\uFF15\uFF16") << "123456" << true;
        // Arabic-Indic digits are kept and stored as ASCII, but three digits are too few to
        // complete.
        QTest::addRow("Arabic-Indic digits") << QStringLiteral("\u0661\u0662\u0663") << "123" << false;
        QTest::addRow("superscript and fraction dropped") << QStringLiteral("1\u00B22\u00BD3") << "123" << false;
        QTest::addRow("Roman numeral dropped") << QStringLiteral("\u216012") << "12" << false;
        // Each of these digits takes two UTF-16 units, yet each yields one stored digit, "01", so
        // filtering works per code point.
        QTest::addRow("digits outside the basic plane") << QStringLiteral("\U0001D7CE\U0001D7CF") << "01" << false;
        QTest::addRow("nothing") << "" << "" << false;
    }
    void codeFiltering() {
        QFETCH(QString, typed);
        QFETCH(QString, code);
        QFETCH(bool, completes);
        TestUiEnv env;
        QStringList completions;
        // The lambda captures the list by reference; this is valid because the field is destroyed
        // at the end of this scope, before the list.
        VTCodeField field(6, QStringLiteral("Authenticator code"), [&](const QString& c) { completions << c; });
        field.setCode(typed);
        QCOMPARE(field.code(), code);
        QCOMPARE(field.input()->text(), code);
        QCOMPARE(!completions.isEmpty(), completes);
        // Any completion carries the filtered code, never the raw typed text.
        for (const QString& c : completions) QCOMPARE(c, code);
        // The static filter with the same length gives the same result as setCode, so what the
        // widget stores matches this pure function.
        QCOMPARE(VTCodeField::filtered(typed, 6), code);
    }

    void typingPastTheEndIsUndone() {
        TestUiEnv env;
        QStringList completions;
        auto* field = new VTCodeField(6, QStringLiteral("Authenticator code"), [&](const QString& c) { completions << c; });
        Stage stage(field);
        stage.show();
        // Five digits leave one box empty, so nothing completes yet.
        QTest::keyClicks(field->input(), QStringLiteral("12345"));
        QVERIFY(completions.isEmpty());
        // The sixth digit completes exactly once, with the whole code.
        QTest::keyClicks(field->input(), QStringLiteral("6"));
        QCOMPARE(completions, QStringList{QStringLiteral("123456")});
        // The field is already full, so a seventh keystroke leaves the stored code at six digits.
        QTest::keyClicks(field->input(), QStringLiteral("7"));
        QCOMPARE(field->code(), QStringLiteral("123456"));
        // Clearing, or a shorter value, completes nothing.
        completions.clear();
        field->setCode(QStringLiteral("12"));
        field->setCode({});
        QVERIFY(completions.isEmpty());
        // The caller setting a full code completes as typing does.
        field->setCode(QStringLiteral("654321"));
        QVERIFY(completions.contains(QStringLiteral("654321")));
    }

    // Checks the box layout, focus on appearing, which box is active, the spoken value and the
    // accent outline on the active box.
    void boxesFocusAndSpokenValue() {
        TestUiEnv env;
        auto* field = new VTCodeField(6, QStringLiteral("Authenticator code"), [](const QString&) {});
        auto* other = new QLineEdit;
        auto* column = new QWidget;
        auto* layout = new QVBoxLayout(column);
        layout->addWidget(field);
        layout->addWidget(other);
        Stage stage(column);
        stage.show();
        stage.activateWindow();
        // The window is made active, because keyboard focus and the isFocused checks depend on an
        // active window.
        QApplication::setActiveWindow(&stage);
        // 6 * 40 + 5 * 8 = 280 wide: six 40-point boxes with five 8-point gaps, 48 high.
        QCOMPARE(field->sizeHint(), QSize(6 * 40 + 5 * 8, 48));
        // Focused on appearing, the first box active.
        QVERIFY(field->isFocused());
        QCOMPARE(field->activeBox(), 0);
        QAccessibleInterface* input = QAccessible::queryAccessibleInterface(field->input());
        QCOMPARE(input->text(QAccessible::Name), QStringLiteral("Authenticator code"));
        // With no digits the value is spoken as "Empty"; digits are spoken apart ("1 2 3") so each
        // one is read on its own.
        QCOMPARE(input->text(QAccessible::Value), QStringLiteral("Empty"));
        QVERIFY(field->input()->inputMethodHints() & Qt::ImhSensitiveData);
        field->setCode(QStringLiteral("123"));
        // With three digits entered, the active box is index 3, the next empty one.
        QCOMPARE(field->activeBox(), 3);
        QCOMPARE(input->text(QAccessible::Value), QStringLiteral("1 2 3"));
        field->setCode(QStringLiteral("123456"));
        // A full code leaves the last box, index 5, active; the index never moves past the end.
        QCOMPARE(field->activeBox(), 5);
        // Focus elsewhere: no box is active; a click on the boxes brings it back.
        other->setFocus();
        QVERIFY(!field->isFocused());
        // Without focus the active index is -1.
        QCOMPARE(field->activeBox(), -1);
        QTest::mouseClick(field->input(), Qt::LeftButton, {}, QPoint(10, 10));
        QVERIFY(field->isFocused());
        QCOMPARE(field->activeBox(), 5);
        // The active box is outlined in the accent colour.
        const QColor outline = pixelAt(field, QPoint(int(5 * 48 + 1), 24));
        QVERIFY2(nearColor(outline, AppTheme::accent().resolved(), 40), qPrintable(outline.name()));
        saveSnapshot(&stage, QStringLiteral("VTCodeField-light"));
    }

    // With length zero there are no boxes: zero width, no active box, and any input filters down
    // to an empty code.
    void zeroLengthHasNoBoxes() {
        TestUiEnv env;
        QStringList completions;
        VTCodeField field(0, QStringLiteral("Code"), [&](const QString& c) { completions << c; });
        QCOMPARE(field.sizeHint().width(), 0);
        QCOMPARE(field.activeBox(), -1);
        field.setCode(QStringLiteral("12"));
        QCOMPARE(field.code(), QString());
    }
};

// Generates main(), which creates the application object and runs every private slot.
QTEST_MAIN(FieldsTest)
#include "tst_Fields.moc"
