// The one table from AT-SPI to the driver's words, row by row, with the facts Chromium sends
// for the look-alike page.
#include "desktop-driver/atspi/AtspiKeySender.h"
#include "desktop-driver/atspi/AtspiMapping.h"

#include <QtTest>

using veltrune::driver::AtspiFacts;
using veltrune::driver::AtspiKeySender;
using veltrune::driver::AtspiMapping;

// Checks the table that turns AT-SPI facts (a role string, an attribute map and a state set) into
// the driver's role, subrole, name kind and value kind, with one data row per case. It also checks
// the separate enabled, focused, checked, hidden, may-have-name and token helpers, and the
// key-code lookup. Each row is written as plain strings. The two helpers below parse those strings
// into the map and set that AtspiFacts takes. mapping() then builds the facts, calls
// AtspiMapping::of and compares all four outputs with the row's expected columns.
Q_DECLARE_METATYPE(AtspiMapping::Name)
Q_DECLARE_METATYPE(AtspiMapping::Value)

namespace {

// "key:value;key:value" into an attribute map.
std::map<std::string, std::string> attributeMap(const QString& text) {
    // Splits each pair at its first colon only, so "a:b:c" gives key "a" and value "b:c"; emplace
    // keeps the first value when a key repeats. Example: "xml-roles:main;tag:main" gives
    // {xml-roles: main, tag: main}.
    std::map<std::string, std::string> out;
    for (const QString& pair : text.split(';', Qt::SkipEmptyParts)) {
        const auto colon = pair.indexOf(':');
        out.emplace(pair.left(colon).toStdString(), pair.mid(colon + 1).toStdString());
    }
    return out;
}

std::set<std::string> stateSet(const QString& text) {
    std::set<std::string> out;
    // Example: "editable,multi-line" gives {"editable", "multi-line"}; an empty string gives an
    // empty set, and a repeated state collapses to one entry.
    for (const QString& state : text.split(',', Qt::SkipEmptyParts)) {
        out.insert(state.toStdString());
    }
    return out;
}

} // namespace

class AtspiMappingTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void mapping_data() {
        // The first three columns are inputs in the form AtspiMapping::of receives them after
        // parsing; the last four are the expected outputs, which mapping() reads by column name.
        QTest::addColumn<QString>("role");
        QTest::addColumn<QString>("attributes");
        QTest::addColumn<QString>("states");
        QTest::addColumn<QString>("axRole");
        QTest::addColumn<QString>("axSubrole");
        // These typed columns for the two enums rely on the metatype declarations at the top of
        // the file.
        QTest::addColumn<AtspiMapping::Name>("name");
        QTest::addColumn<AtspiMapping::Value>("value");
        using N = AtspiMapping::Name;
        using V = AtspiMapping::Value;

        // Many rows come in near pairs that differ in one fact, so a change to one rule shows up
        // as a single failing row. For example, the two plain push buttons below differ only in
        // name-from: contents expects title and attribute expects description.
        QTest::addRow("page") << "document web" << "name-from:related-element;tag:#document" << "focused"
                              << "AXWebArea" << "" << N::title << V::none;
        QTest::addRow("window") << "frame" << "name-from:attribute;class:BrowserRootView" << "active"
                                << "AXWindow" << "AXStandardWindow" << N::title << V::none;
        QTest::addRow("application") << "application" << "name-from:attribute" << "" << "AXApplication" << ""
                                     << N::title << V::none;
        QTest::addRow("sidebar") << "landmark" << "xml-roles:navigation;name-from:attribute;tag:nav" << ""
                                 << "AXGroup" << "AXLandmarkNavigation" << N::description << V::none;
        QTest::addRow("main") << "landmark" << "xml-roles:main;tag:main" << "" << "AXGroup" << "AXLandmarkMain"
                              << N::title << V::none;
        QTest::addRow("other landmark") << "landmark" << "xml-roles:form" << "" << "AXGroup" << "" << N::title
                                        << V::none;
        QTest::addRow("button with text") << "push button" << "name-from:contents;tag:button" << "enabled"
                                          << "AXButton" << "" << N::title << V::none;
        QTest::addRow("button with a label") << "push button" << "name-from:attribute;explicit-name:true" << ""
                                             << "AXButton" << "" << N::description << V::none;
        // These three rows separate the haspopup attribute from the has-popup state. haspopup:menu
        // and the bare state both expect AXPopUpButton, while haspopup:dialog with the same state
        // expects a plain AXButton.
        QTest::addRow("menu pop-up") << "push button" << "haspopup:menu;name-from:attribute" << "has-popup"
                                     << "AXPopUpButton" << "" << N::description << V::none;
        QTest::addRow("pop-up by state") << "push button" << "name-from:contents" << "has-popup"
                                         << "AXPopUpButton" << "" << N::title << V::none;
        QTest::addRow("dialog pop-up") << "push button" << "haspopup:dialog" << "has-popup" << "AXButton" << ""
                                       << N::title << V::none;
        QTest::addRow("prompt") << "entry" << "name-from:attribute;tag:textarea" << "editable,multi-line"
                                << "AXTextArea" << "" << N::description << V::text;
        QTest::addRow("title field") << "entry" << "name-from:attribute;tag:input" << "editable,single-line"
                                     << "AXTextField" << "" << N::description << V::text;
        QTest::addRow("radio") << "radio button" << "xml-roles:radio;name-from:attribute" << "checked"
                               << "AXRadioButton" << "" << N::description << V::checked;
        QTest::addRow("check box") << "check box" << "name-from:contents" << "" << "AXCheckBox" << "" << N::title
                                   << V::checked;
        QTest::addRow("toggle") << "toggle button" << "name-from:contents" << "pressed" << "AXCheckBox"
                                << "AXToggle" << N::title << V::checked;
        QTest::addRow("heading") << "heading" << "level:1;name-from:contents" << "" << "AXHeading" << ""
                                 << N::title << V::none;
        // Static text is the only row that expects the name to be reported as the value, with
        // N::value as its name kind.
        QTest::addRow("text") << "static" << "name-from:contents" << "" << "AXStaticText" << "" << N::value
                              << V::name;
        QTest::addRow("menu") << "menu" << "xml-roles:menu;name-from:attribute" << "" << "AXMenu" << ""
                              << N::description << V::none;
        QTest::addRow("menu item") << "menu item" << "name-from:contents" << "" << "AXMenuItem" << "" << N::title
                                   << V::none;
        QTest::addRow("list") << "list" << "" << "" << "AXList" << "" << N::title << V::none;
        QTest::addRow("list box") << "list box" << "" << "" << "AXList" << "" << N::title << V::none;
        QTest::addRow("page dialog") << "dialog" << "xml-roles:dialog;name-from:attribute" << "" << "AXGroup"
                                     << "AXApplicationDialog" << N::description << V::none;
        QTest::addRow("page alert dialog") << "alert" << "xml-roles:alertdialog" << "" << "AXGroup"
                                           << "AXApplicationAlertDialog" << N::title << V::none;
        // Dialogs depend on their attributes. A page dialog with xml-roles becomes an AXGroup with
        // an application-dialog subrole, while a dialog with no attributes becomes an AXWindow
        // with AXDialog.
        QTest::addRow("app dialog") << "dialog" << "" << "" << "AXWindow" << "AXDialog" << N::title << V::none;
        // A combo box switches on the editable state: without it the row expects AXPopUpButton and
        // no value; with it, AXComboBox carrying text.
        QTest::addRow("select") << "combo box" << "" << "" << "AXPopUpButton" << "" << N::title << V::none;
        QTest::addRow("editable combo box") << "combo box" << "" << "editable" << "AXComboBox" << "" << N::title
                                            << V::text;
        QTest::addRow("section") << "section" << "tag:div" << "" << "AXGroup" << "" << N::title << V::none;
        QTest::addRow("tooltip name") << "push button" << "name-from:title" << "" << "AXButton" << ""
                                      << N::description << V::none;
        QTest::addRow("slider") << "slider" << "" << "" << "AXSlider" << "" << N::title << V::number;
        // Fallback rows: an unrecognised role or an empty role still maps to AXGroup with a title
        // and no value.
        QTest::addRow("unknown role") << "some future role" << "" << "" << "AXGroup" << "" << N::title
                                      << V::none;
        QTest::addRow("no role") << "" << "" << "" << "AXGroup" << "" << N::title << V::none;
    }

    void mapping() {
        QFETCH(QString, role);
        QFETCH(QString, attributes);
        QFETCH(QString, states);
        // Builds the facts positionally as role, attributes, states; QTEST itself fetches each
        // expected column by name.
        AtspiFacts facts{role.toStdString(), attributeMap(attributes), stateSet(states)};
        const AtspiMapping mapped = AtspiMapping::of(facts);
        QTEST(QString::fromStdString(mapped.role), "axRole");
        QTEST(QString::fromStdString(mapped.subrole), "axSubrole");
        QTEST(mapped.name, "name");
        QTEST(mapped.value, "value");
    }

    void statesAndHiddenViews() {
        // enabled and focused follow the states of the same names, and checkedNumber encodes the
        // check state as a number: checked gives 1, indeterminate gives 2, and neither gives 0.
        const AtspiFacts shown{"push button", {}, {"enabled", "focused", "checked"}};
        QVERIFY(AtspiMapping::enabled(shown));
        QVERIFY(AtspiMapping::focused(shown));
        QCOMPARE(AtspiMapping::checkedNumber(shown), 1.0);
        // Without the enabled state the element counts as disabled. The hidden attribute is read
        // as text, so "true" hides the element and "false" does not.
        const AtspiFacts disabled{"push button", {{"hidden", "true"}}, {"indeterminate"}};
        QVERIFY(!AtspiMapping::enabled(disabled));
        QVERIFY(AtspiMapping::hidden(disabled));
        QCOMPARE(AtspiMapping::checkedNumber(disabled), 2.0);
        QVERIFY(!AtspiMapping::hidden(AtspiFacts{"panel", {{"hidden", "false"}}, {}}));
        // Default-constructed facts, with an empty role, map and set, must still give 0.
        QCOMPARE(AtspiMapping::checkedNumber(AtspiFacts{}), 0.0);
    }

    void namelessChromiumElements() {
        // Chromium says where every name comes from; other toolkits do not.
        QVERIFY(!AtspiMapping::mayHaveName(AtspiFacts{"section", {{"tag", "div"}}, {}}));
        QVERIFY(!AtspiMapping::mayHaveName(AtspiFacts{"panel", {{"class", "View"}}, {}}));
        QVERIFY(AtspiMapping::mayHaveName(AtspiFacts{"push button", {{"tag", "button"}, {"name-from", "contents"}}, {}}));
        QVERIFY(AtspiMapping::mayHaveName(AtspiFacts{"push button", {}, {}}));
    }

    void tokens() {
        // Matching is by whole space-separated token, so "region main" contains main but "mainly"
        // does not; an empty list or an empty token never matches.
        QVERIFY(AtspiMapping::hasToken("navigation", "navigation"));
        QVERIFY(AtspiMapping::hasToken("region main", "main"));
        QVERIFY(!AtspiMapping::hasToken("mainly", "main"));
        QVERIFY(!AtspiMapping::hasToken("", "main"));
        QVERIFY(!AtspiMapping::hasToken("main", ""));
    }

    void keys() {
        // keysym maps a key code to an optional keysym value; code 0 yields nullopt rather than a
        // value.
        QCOMPARE(AtspiKeySender::keysym(53), std::optional<std::uint32_t>(0xff1b));
        QCOMPARE(AtspiKeySender::keysym(36), std::optional<std::uint32_t>(0xff0d));
        QCOMPARE(AtspiKeySender::keysym(0), std::nullopt);
    }
};

// Runs the tests with a QCoreApplication and no GUI. The moc include supplies the meta-object code
// for the Q_OBJECT class declared in this source file.
QTEST_GUILESS_MAIN(AtspiMappingTest)
#include "tst_AtspiMapping.moc"
