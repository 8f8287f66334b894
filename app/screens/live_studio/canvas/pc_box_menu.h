#pragma once
// The right-click menu of the boxes under the pointer on the studio stage: "Box
// settings" for the topmost box when it holds a source, "Crop" (on or off) when that
// box is unlocked and its source crops, then a "Select" list of every
// box there, topmost first. Alt + click may be taken by the window manager, so this list
// is the way that always reaches a box hidden under others. The choice applies only when
// the stage still edits the scene the menu opened on.

#include <QPoint>
#include <QPointF>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

class LiveScene;
class LiveSource;
class PcLayout;
class QMenu;
class QWidget;

struct PcBoxMenuEntry {
    enum class Kind { settings, crop, header, box };
    Kind kind = Kind::box;
    int box = -1;
    QString title;
    QString detail;   // the source's label, or "Empty"
    bool selected = false;
    bool pinned = false;
    bool cropping = false;   // the crop entry's box is in crop mode
};

class PcBoxMenu {
public:
    // The entries for the boxes `under` a point (topmost first); none when there are none.
    static std::vector<PcBoxMenuEntry> entries(const LiveScene& scene, const std::vector<int>& under,
                                               std::optional<int> selected,
                                               const std::function<QString(const LiveSource&)>& label,
                                               std::optional<int> cropBox = std::nullopt);
    // The words a box's source is listed by: its file's name, else its kind.
    static QString sourceLabel(const LiveSource& source);
    // Opens the menu at `global` for the canvas point `at` of a W × H stage (popup, never
    // a nested loop); the menu, or none when no box lies there.
    static QMenu* open(PcLayout& layout, QWidget* parent, QPointF at, QPoint global, double W, double H);
};
