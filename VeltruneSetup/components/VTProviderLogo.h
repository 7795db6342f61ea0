#pragma once

#include <QWidget>

#include <optional>

namespace veltrune {

class ProviderAppIcons;
class ProviderLogoView;

// The square logo of a provider given by its identifier as the services report it: a known
// provider's logo (ProviderLogoView); for an extension provider ("acp:…" or "ext:…", prefixes
// exact) a puzzle-piece symbol on the info tint; for any other identifier the "arrow.up.circle"
// symbol on the tool-row background. Never an element of its own for assistive technology.
class VTProviderLogo : public QWidget {
    Q_OBJECT
public:
    enum class Kind { known, extension, unknown };

    VTProviderLogo(const QString& providerId, qreal size, QWidget* parent = nullptr);
    VTProviderLogo(const QString& providerId, qreal size, ProviderAppIcons& icons, QWidget* parent = nullptr);

    // What an identifier shows.
    static Kind kindFor(const QString& providerId);
    Kind kind() const { return m_kind; }
    // The known provider's logo view; nullptr for the symbol tiles.
    ProviderLogoView* logoView() const { return m_logo; }
    // The tile's symbol and colours under the current appearance (symbol tiles only).
    QString symbol() const;
    QColor symbolColor() const;
    QColor tileColor() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Kind m_kind;
    qreal m_size;
    ProviderLogoView* m_logo = nullptr;
};

} // namespace veltrune
