#pragma once

#include <QAbstractButton>

namespace veltrune {

// The header of a section the person opens and closes: a chevron (pointing right when closed,
// down when open) and the title. Checkable: checked means open. Spoken as the title, with the
// state "expanded" or "collapsed".
class WizardDisclosureButton : public QAbstractButton {
    Q_OBJECT
public:
    explicit WizardDisclosureButton(const QString& title, QWidget* parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace veltrune
