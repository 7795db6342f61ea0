#pragma once

#include <QStringList>
#include <QWidget>

class QButtonGroup;

namespace veltrune {

// A row of segments, exactly one chosen: the app's segmented picker. Each segment is a
// button spoken as its label; the group is spoken as the picker's title.
class SegmentedPicker : public QWidget {
    Q_OBJECT
public:
    SegmentedPicker(const QString& title, const QStringList& labels, int current = 0, QWidget* parent = nullptr);

    int current() const;
    void setCurrent(int index);
    QStringList labels() const { return m_labels; }
    // The segment button at `index` (for tests and focus).
    QWidget* segment(int index) const;

Q_SIGNALS:
    void currentChanged(int index);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QStringList m_labels;
    QButtonGroup* m_group;
};

} // namespace veltrune
