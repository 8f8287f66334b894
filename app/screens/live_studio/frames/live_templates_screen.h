#pragma once
// "My saved templates": the frame designs stored for this canvas (and those stored
// without a size), newest first, each a tile with its boxes. A tap closes the page with
// that frame's result map; the close button closes it with nothing. It starts empty and
// reads the store the first time it is shown, so it shows its empty message until then.

#include <QWidget>

#include <vector>

#include "app/models/project_type_config.h"
#include "app/services/live/live_frame_store.h"

class LayoutMakerGrid;
class ZqEmpty;

class LiveTemplatesScreen : public QWidget {
    Q_OBJECT
public:
    explicit LiveTemplatesScreen(ProjectTypeConfig projectType, QWidget* parent = nullptr);

    const ProjectTypeConfig& projectType() const { return projectType_; }
    const std::vector<LiveFrameEntry>& frames() const { return frames_; }
    bool emptyShown() const;

    // Reads the store again and redraws.
    void _reload();
    void choose(const LiveFrameEntry& entry);
    void closeEmpty();

protected:
    void showEvent(QShowEvent* event) override;

private:
    bool matches(const LiveFrameEntry& entry) const;
    void rebuild();

    ProjectTypeConfig projectType_;
    std::vector<LiveFrameEntry> frames_;
    bool loaded_ = false;
    LayoutMakerGrid* grid_ = nullptr;
    ZqEmpty* empty_ = nullptr;
};
