#pragma once

#include <QAbstractButton>
#include <QList>
#include <QWidget>

namespace veltrune {

// A segmented control: one segment per title, exactly one chosen, at most `maxWidth` points wide.
// Its label stays out of view but names it for screen readers; each segment is a radio button
// spoken by its title. Choosing a segment emits picked() with its index; setCurrentIndex() does not.
class WizardSegmentedPicker : public QWidget {
    Q_OBJECT
public:
    WizardSegmentedPicker(const QString& label, const QStringList& titles, int maxWidth,
                          QWidget* parent = nullptr);

    int currentIndex() const { return m_current; }
    void setCurrentIndex(int index);
    QAbstractButton* segment(int index) const { return m_segments.value(index); }
    int count() const { return int(m_segments.size()); }

Q_SIGNALS:
    void picked(int index);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QList<QAbstractButton*> m_segments;
    int m_current = -1;
};

} // namespace veltrune
