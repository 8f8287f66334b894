#pragma once

#include <QString>

#include <functional>
#include <optional>

#include "app/widgets/browse_icons.h"

class QLabel;
class QPushButton;
class QStackedLayout;
class QWidget;

// The views every browsing screen shares: its top bar, the centred failure view with
// "Retry", the centred empty view and section headers.
namespace BrowseStateViews {

QLabel* centredText(const QString& text, int px, double opacity = 1.0, bool bold = false);
// Back arrow (pops the screen), the centred bold title and an optional action at the end.
QWidget* topBar(QWidget* screen, const QString& title, QWidget* action = nullptr);
// An offline icon, the message and a "Retry" button (object name "retryButton").
QWidget* failure(const QString& message, std::function<void()> retry, int iconSize = 36);
// An icon over one or two lines of text; `extra` (may be null) goes below.
QWidget* empty(BrowseIcons::Line icon, const QString& text, int iconSize = 44, const QString& second = QString(),
               QWidget* extra = nullptr);
// A tinted icon badge, the title, an optional count pill and an optional "See All".
QWidget* sectionHeader(BrowseIcons::Line icon, const QString& title, std::optional<int> count = std::nullopt,
                       std::function<void()> seeAll = nullptr);
// Puts `view` in the place of the page `slot` holds (deleted later), keeps it in `slot`
// and shows it.
void swapPage(QStackedLayout* stack, QWidget*& slot, QWidget* view);
// A filled pill button of the browsing screens.
QPushButton* pillButton(const QString& label, std::optional<BrowseIcons::Line> icon = std::nullopt);

} // namespace BrowseStateViews
