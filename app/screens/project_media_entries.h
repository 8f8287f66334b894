#pragma once
// The media of a project that the duplicate sheet offers to leave out of the copy.

#include <QString>

#include <functional>
#include <vector>

class ProjectModel;

struct ProjectMediaEntry {
    enum class Icon { video, sticker, voiceOver, music };
    QString label;              // "Step 2 · Video 1"
    Icon icon = Icon::video;
    bool defaultClear = true;   // starts ticked for removal
    // Removes that media from a copy of the project; finds its step and input by
    // position and does nothing when the copy has no such position.
    std::function<void(ProjectModel&)> clear;
};

// Per step in order: video inputs holding media, sticker inputs holding items, the
// voice-over and the background music (which alone starts kept).
std::vector<ProjectMediaEntry> collectProjectMedia(const ProjectModel& project);
