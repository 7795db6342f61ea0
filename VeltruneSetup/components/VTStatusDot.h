#pragma once

#include "hosted/status/VTRole.h"

#include <QWidget>

namespace veltrune {

class VTPulseDot;

// An 8-point dot in a tone's colour, breathing while `live`; one element spoken as `spokenLabel`.
class VTStatusDot : public QWidget {
    Q_OBJECT
public:
    VTStatusDot(VTRole role, bool live, const QString& spokenLabel, QWidget* parent = nullptr);

    void setStatus(VTRole role, bool live, const QString& spokenLabel);
    VTRole role() const { return m_role; }
    bool isLive() const { return m_live; }
    VTPulseDot* pulseDot() const { return m_pulse; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    VTRole m_role;
    bool m_live;
    VTPulseDot* m_pulse;
};

} // namespace veltrune
