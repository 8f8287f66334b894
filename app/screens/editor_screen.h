#pragma once

#include <QWidget>

#include <memory>

class ProjectModel;

// The news-video editor, opened full screen on one project. For now it shows the
// project's name; the editing steps, preview and saving come with the editor itself.
class EditorScreen : public QWidget {
    Q_OBJECT
public:
    EditorScreen(ProjectModel project, bool liveFrame = false, QWidget* parent = nullptr);
    ~EditorScreen() override;

    const ProjectModel& project() const { return *project_; }
    bool liveFrame() const { return liveFrame_; }

private:
    std::unique_ptr<ProjectModel> project_;
    bool liveFrame_;
};
