#pragma once
// The output sizes a project may be exported at, per template size, and how a choice
// is written into the project: both override fields absent when the option is the
// template's own size, else the option's width and height.

#include <QString>

#include <optional>
#include <vector>

class ProjectModel;

struct ResOption {
    QString label;
    int width = 0;
    int height = 0;
    bool recommended = false;
    bool sameSize(int w, int h) const { return width == w && height == h; }
    bool operator==(const ResOption&) const = default;
};

class OutputSizeOptions {
public:
    // The options of a template size ("1280x720", "720x1280", "1080x1080", "864x1080");
    // none for any other size.
    static std::vector<ResOption> forTemplate(int width, int height);
    static std::vector<ResOption> forProject(const ProjectModel& project);
    // The option equal to the project's current size; else the first recommended one;
    // else the last. Options must not be empty.
    static ResOption startOption(const std::vector<ResOption>& options, const ProjectModel& project);
    // The option equal to the current size; else the template's own size; else the last.
    static ResOption currentOption(const std::vector<ResOption>& options, const ProjectModel& project);
    static void write(ProjectModel& project, const ResOption& option);
    // "1280x720" of the first step's template.
    static QString typeKey(const ProjectModel& project);
};
