#pragma once

#include <QAbstractButton>

namespace veltrune {

// An on/off switch in the accent colour, the trailing control of a settings row. It shows what
// its owner holds: a click (or Space) does not flip it, it only asks for the other value through
// requested(), and the owner sets the checked state from its store's answer. So a change the
// store refuses never shows as made. Give it an accessible name: it has no title of its own.
class VTSwitch : public QAbstractButton {
    Q_OBJECT
public:
    explicit VTSwitch(QWidget* parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

Q_SIGNALS:
    // The value the person asked for: the opposite of what the switch shows.
    void requested(bool on);

protected:
    void nextCheckState() override;
    void paintEvent(QPaintEvent* event) override;
};

} // namespace veltrune
