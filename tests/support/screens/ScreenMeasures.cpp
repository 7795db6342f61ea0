/*
 * Helpers that measure shown widgets for screen tests. longName builds word names of an exact
 * length to stress layouts. cutTexts walks a widget tree and lists each QLabel or VTText whose
 * text a person would see cut, skipping widgets that isShown from ScreenFinders rejects.
 * accessibleNamesBelow recurses through the QAccessibleInterface children depth first, collecting
 * names. The three functions share no state and can be called in any order.
 */
#include "tests/support/screens/ScreenMeasures.h"

#include "tests/support/screens/ScreenFinders.h"

#include "VeltruneSetup/components/VTText.h"

#include <QAccessible>
#include <QLabel>
#include <QTextDocument>

namespace veltrune::test {

// Appends words in a cycle, separated by single spaces, until the name reaches `length`, then
// truncates. For example, length 6 adds the 5-character first word, a space and the second word,
// and then cuts after the space. Because a cut can land just after a word and leave a trailing
// blank, that last character is overwritten with 's'. A length of 0 or less returns an empty name.
QString longName(int length) {
    static const QStringList words = {QStringLiteral("Ada's"), QStringLiteral("MacBook"), QStringLiteral("Pro"),
                                      QStringLiteral("in"),    QStringLiteral("the"),     QStringLiteral("lab"),
                                      QStringLiteral("on"),    QStringLiteral("the"),     QStringLiteral("third"),
                                      QStringLiteral("floor"), QStringLiteral("by"),      QStringLiteral("the"),
                                      QStringLiteral("north"), QStringLiteral("window")};
    QString name;
    for (int i = 0; name.size() < length; ++i) {
        if (!name.isEmpty()) {
            name += QLatin1Char(' ');
        }
        name += words[i % words.size()];
    }
    name.truncate(length);
    if (name.endsWith(QLatin1Char(' '))) {
        name[length - 1] = QLatin1Char('s');
    }
    return name;
}

namespace {

// Returns the text as a person reads it. Plain-format labels, and text that Qt does not guess to
// be rich, are returned as they stand. Otherwise the HTML is laid into a QTextDocument, so that
// tags and entities do not appear in the reported entry.
QString plainText(const QLabel* label) {
    if (label->textFormat() == Qt::PlainText || !Qt::mightBeRichText(label->text())) {
        return label->text();
    }
    QTextDocument document;
    document.setHtml(label->text());
    return document.toPlainText();
}

} // namespace

QStringList cutTexts(QWidget* root) {
    QStringList cut;
    // findChildren returns descendants only, so the root is prepended in order to be checked as
    // well.
    QList<QWidget*> widgets = root->findChildren<QWidget*>();
    widgets.prepend(root);
    for (QWidget* widget : widgets) {
        if (!isShown(widget)) {
            continue;
        }
        if (auto* label = qobject_cast<QLabel*>(widget)) {
            // Empty labels and labels showing a pixmap have no text that could be cut.
            if (label->text().isEmpty() || !label->pixmap().isNull()) {
                continue;
            }
            const QMargins margins = label->contentsMargins();
            // A word-wrapping label is cut when the height it needs at its current width is more
            // than the height it was given.
            const bool tooLow = label->wordWrap() && label->heightForWidth(label->width()) > label->height();
            // Both one-line checks allow one pixel of slack for rounding between size hints and
            // layout geometry. For example, a hint 101 wide fits a width of 100, but a hint 102
            // wide does not.
            const bool tooNarrow = !label->wordWrap() && label->sizeHint().width() > label->width() + 1;
            const bool tooLowForALine =
                !label->wordWrap() &&
                label->fontMetrics().height() + margins.top() + margins.bottom() > label->height() + 1;
            if (tooLow || tooNarrow || tooLowForALine) {
                cut << label->objectName() + QStringLiteral(": ") + plainText(label);
            }
        } else if (auto* text = qobject_cast<VTText*>(widget)) {
            // VTText reports its own elision, and it also counts as cut when its lines need more
            // height than it has.
            if (text->isTruncated() || text->heightForWidth(text->width()) > text->height()) {
                cut << text->objectName() + QStringLiteral(": ") + text->text();
            }
        }
    }
    return cut;
}

namespace {

// Records each child's name before descending into that child (pre-order), so the element passed
// in is never listed itself. Null children are skipped.
void collectNames(QAccessibleInterface* element, QStringList& names) {
    for (int i = 0; i < element->childCount(); ++i) {
        QAccessibleInterface* child = element->child(i);
        if (!child) {
            continue;
        }
        names << child->text(QAccessible::Name);
        collectNames(child, names);
    }
}

} // namespace

QStringList accessibleNamesBelow(QWidget* widget) {
    QStringList names;
    // A widget without an accessible interface yields an empty list.
    if (QAccessibleInterface* element = QAccessible::queryAccessibleInterface(widget)) {
        collectNames(element, names);
    }
    return names;
}

} // namespace veltrune::test
