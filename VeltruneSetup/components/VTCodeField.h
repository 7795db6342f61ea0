#pragma once

#include <QWidget>

#include <functional>

class QLineEdit;

namespace veltrune {

// A one-time-code entry of `length` digit boxes. A practically invisible input over the boxes
// takes the typing, pasting and autofill; the boxes only draw what it holds. Only decimal digits
// are kept (digits of any script become ASCII digits), cut to `length`; each change that leaves a
// full code calls `onComplete` with it (callers must tolerate repeated calls). A click anywhere on
// the field, or its appearing, gives the input focus; while it has focus the next box to fill (or
// the last one) is outlined in the accent colour. Spoken as `spokenLabel` with the value "Empty"
// or the digits one by one; the input is marked sensitive.
class VTCodeField : public QWidget {
    Q_OBJECT
public:
    VTCodeField(int length, const QString& spokenLabel, std::function<void(const QString&)> onComplete,
                QWidget* parent = nullptr);

    QString code() const { return m_code; }
    // Sets the code as the caller's binding would: filtered like typing, and a full code completes.
    void setCode(const QString& code);

    int length() const { return m_length; }
    bool isFocused() const;
    // The outlined box, or -1 while the field does not have focus.
    int activeBox() const;
    QLineEdit* input() const { return m_input; }
    // The spoken value: "Empty", or the digits separated by blanks.
    QString spokenValue() const;

    // Keeps decimal digits (of any script, as ASCII digits) and drops everything else; cut to
    // `length` characters.
    static QString filtered(const QString& text, int length);

    // Where box `index` is drawn: box 0 at the leading edge.
    QRectF boxRect(int index) const;

    QSize sizeHint() const override;

Q_SIGNALS:
    void codeChanged(const QString& code);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void codeDidChange(const QString& value);

    int m_length;
    std::function<void(const QString&)> m_onComplete;
    QString m_code;
    QLineEdit* m_input;
};

} // namespace veltrune
