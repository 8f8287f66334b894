#pragma once
// The tool rail at the left of the stage monitor: the Frame tool, a thin rule, the
// pinned tools the catalogue knows (in list order) and More, in rows of two inside an
// 80 px column that scrolls when taller than the stage. It follows the desk: pinning,
// the on-air lock, a new frame and the frame selection show at its next build.

#include "app/widgets/desk/zq_icon.h"

#include <QScrollArea>
#include <QString>

#include <vector>

class LiveStudio;
class QMenu;
class RailToolTile;

struct RailTool {
    QString key;
    ZqIcon::Glyph icon = ZqIcon::Glyph::none;
    QString label;
    QString tip;
};

class ToolRail : public QScrollArea {
public:
    static constexpr int kW = 80;

    // The tool catalogue; only its keys are shown.
    static const std::vector<RailTool>& catalogue();
    static const RailTool* tool(const QString& key);

    ToolRail(LiveStudio& screen, QWidget* parent);

    // The tiles by row, as laid out (an empty place is null).
    std::vector<std::vector<RailToolTile*>> rows() const;
    RailToolTile* tile(const QString& label) const;
    QMenu* shownMenu() const { return menu_; }
    // The rail for the present desk state (a build that changes nothing keeps the tiles).
    void build();

private:
    QString stateKey() const;
    RailToolTile* frameTile(QWidget* parent);
    RailToolTile* pinnedTile(const RailTool& tool, bool enabled, QWidget* parent);
    RailToolTile* moreTile(bool enabled, QWidget* parent);
    // A tap: the lock is asked again first.
    bool lockedTap();
    void screenMenu(RailToolTile* tile);

    LiveStudio& screen_;
    QString key_;
    std::vector<std::vector<RailToolTile*>> rows_;
    QMenu* menu_ = nullptr;
};
