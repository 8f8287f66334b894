#pragma once
// Whether a project can be exported, and where the "Export" button sends it.

#include <QString>

#include <vector>

class ProjectModel;
class UserRoles;

class ExportHandOff {
public:
    enum class Route { exportScreen, uploadScreen, choiceSheet };

    // Numbers (from 1) of the steps with no voice-over, no music and no unmuted media
    // longer than 0 s.
    static std::vector<int> stepsWithoutAudioOrVideo(const ProjectModel& project);
    // "Step 2, Step 5 has no audio or video.\n\nAdd at least one ..."
    static QString cannotExportText(const std::vector<int>& steps);
    // Reporters choose (with the export right) or send the project (without it);
    // everyone else exports.
    static Route routeFor(const UserRoles& roles);
};
