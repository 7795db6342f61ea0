#pragma once

#include "VeltruneSetup/components/ProviderID.h"

#include <QIcon>
#include <QWidget>

#include <optional>

namespace veltrune {

class ProviderAppIcons;

// A known provider's square logo, `size` points: the icon of its desktop app when one is installed
// (fitted inside the square, corners cut at 0.22 of the size), else its drawn mark (corners at
// 0.27). Decoration, hidden from assistive technology: the row's own text names the provider.
class ProviderLogoView : public QWidget {
    Q_OBJECT
public:
    ProviderLogoView(ProviderID id, qreal size, QWidget* parent = nullptr);
    // The same, looking for app icons with `icons` instead of the app's shared finder.
    ProviderLogoView(ProviderID id, qreal size, ProviderAppIcons& icons, QWidget* parent = nullptr);

    ProviderID id() const { return m_id; }
    qreal logoSize() const { return m_size; }
    // Whether the logo shows the app's icon now (asked afresh, as painting does).
    bool showsAppIcon() const;
    qreal cornerRadius() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::optional<QIcon> appIcon() const;

    ProviderID m_id;
    qreal m_size;
    ProviderAppIcons* m_icons;
};

} // namespace veltrune
