#pragma once
// The 76 px tool strip under the composite screens: its buttons depend on the selected
// layer and the screen's variant. A button either runs an action or toggles a popup
// (its id names both).

#include <QString>
#include <QWidget>

#include <functional>
#include <vector>

struct StudioEditorModel;

class StudioToolBar : public QWidget {
    Q_OBJECT
public:
    struct Tool {
        QString label;
        QString id;      // action or popup id ("split", "fg_size", ...)
        bool enabled = true;
        bool active = false;
        QString icon = {}; // the icon font's glyph, when the tool's state chooses it
        bool operator==(const Tool&) const = default;
    };
    static std::vector<Tool> toolsFor(const StudioEditorModel& m);
    // The full-canvas frame studio's rail: "Add", the focused box's or text's tools (the
    // clip's stay off it), then "Fit", enabled while the canvas view is moved.
    static std::vector<Tool> railToolsFor(const StudioEditorModel& m, bool canvasMoved);
    // The icon font's name of the glyph over a tool's label (empty: label only).
    static QString iconFor(const QString& id, const QString& label);

    explicit StudioToolBar(QWidget* parent = nullptr);
    void refresh(const StudioEditorModel& m);
    // The full-canvas frame studio stacks its buttons in a vertical rail.
    void setRail(bool rail);
    bool rail() const { return rail_; }
    void setCanvasMoved(bool moved) { canvasMoved_ = moved; }

    std::function<void(const QString& id)> onTool;

private:
    std::vector<Tool> shown_;
    bool rail_ = false;
    bool canvasMoved_ = false;
};
