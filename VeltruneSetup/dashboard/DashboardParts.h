#pragma once

#include "VeltruneSetup/components/WidgetVisibility.h"

#include "hosted/client/ErrorCopy.h"
#include "hosted/status/VTRole.h"

#include <QDateTime>
#include <QUrl>
#include <QWidget>

#include <functional>
#include <optional>

class QHBoxLayout;

namespace veltrune {

class SetupStore;
class ThemeColor;
class VTButton;
class VTIconTile;
class VTInlineError;
class VTPage;
class VTRow;
class VTSpinner;
class VTStatusPill;
class VTStatusValue;
class VTText;

// Small pieces the dashboard's pages share.

// A small spinner in place of a control while its action runs.
VTSpinner* smallSpinner(const QString& objectName);

// A horizontal box of controls, vertically centred, `spacing` apart, sized to its content.
QWidget* controlStack(int spacing, QHBoxLayout** layout);

// A formatted text remembered under a key that names everything it depends on. The time formats
// build a date-pattern generator on every call (about half a millisecond each), which a page of a
// hundred rows cannot afford on every store change. Keys that involve the current time use it to
// the minute (timeKeyNow), so a relative time is at most a minute late.
QString memoizedText(const QString& key, const std::function<QString()>& make);
// The current time as a key part: to the minute.
QString timeKeyNow(const QDateTime& now);

// The symbol to draw for `name`: the name itself, or a stand-in for one the symbol set lacks.
QString dashboardSymbol(const QString& name);

// The first control a person could reach below `part` on its page (shown, enabled, taking Tab
// focus, not inside `part`), in reading order: where the focus goes when everything it held went.
QWidget* firstControlBelow(QWidget* part);

// Hands `url` to the desktop through the store, only when it is an https link with a host.
void openHttpsLink(SetupStore& store, const QUrl& url);

// Setters that leave a component alone when it already shows what is asked: most components
// lay themselves out again on every call, and a sync() calls them on every store change.
void setRowTitle(VTRow* row, const QString& title);
void setRowSubtitle(VTRow* row, const std::optional<QString>& subtitle,
                    std::optional<VTRole> role = std::nullopt);
void setPillStatus(VTStatusPill* pill, const VTStatusValue& status);
void setTileSymbol(VTIconTile* tile, const QString& symbol);
void setTileRole(VTIconTile* tile, VTRole role);
void setTextColor(VTText* text, const ThemeColor& color);
void setButtonTitle(VTButton* button, const QString& title);
void setPageTexts(VTPage* page, const QString& title, const QString& subtitle);

} // namespace veltrune
