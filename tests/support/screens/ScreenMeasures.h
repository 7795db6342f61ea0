#pragma once

#include <QString>
#include <QStringList>

class QWidget;

namespace veltrune::test {

// A name of exactly `length` characters made of words, as a person might give a computer or a
// phone ("Ada's MacBook Pro in the lab on the third floor …").
QString longName(int length);

// The texts below `root` (root included) that a person sees cut: a shown word-wrapping QLabel
// lower than its text needs at its width, a shown one-line QLabel narrower than its text, a shown
// VTText cut with "…" or lower than its lines. Each entry is "objectName: text".
QStringList cutTexts(QWidget* root);

// The accessible names of every element below `widget`'s own element (not itself), depth first,
// as assistive technology walks them through the accessibility interfaces.
QStringList accessibleNamesBelow(QWidget* widget);

} // namespace veltrune::test
