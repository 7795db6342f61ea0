#pragma once

#include <QWidget>

namespace veltrune {

class VTSpinner;
class VTText;

// A small spinner and a muted text that turns into "Still waiting for this Mac…" 15 seconds after
// the label first appears; it never turns back. Leaving the screen ends the wait early and the
// text turns all the same (unseen). One element, spoken as its text.
class VTPendingLabel : public QWidget {
    Q_OBJECT
public:
    explicit VTPendingLabel(const QString& text, QWidget* parent = nullptr);

    bool isSlow() const { return m_slow; }
    QString shownText() const;
    VTSpinner* spinner() const { return m_spinner; }

    static QString slowText();

private:
    void setSlow();

    QString m_text;
    bool m_slow = false;
    bool m_started = false;
    quint64 m_ticket = 0;
    VTSpinner* m_spinner;
    VTText* m_label;
};

} // namespace veltrune
