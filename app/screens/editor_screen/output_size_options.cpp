/*
 * Looks up a fixed table of export sizes by template size and records a pick in the project's
 * override fields. The template size is that of the first step; forProject gives its list,
 * startOption or currentOption takes one entry from that list, and write stores an entry. An empty
 * list means the template size has no choices, so check for it before asking for an option.
 */
#include "app/screens/editor_screen/output_size_options.h"

#include "app/models/project_defaults_service.h"
#include "app/models/project_model.h"

namespace {
// Needs at least one step, since front() of an empty container is undefined. The result refers
// into the project, so it must not outlive a change to the steps.
const TemplateJson& firstTemplateBody(const ProjectModel& project) { return project.steps.front().template_.json; }
} // namespace

std::vector<ResOption> OutputSizeOptions::forTemplate(int width, int height)
{
    const QString key = QStringLiteral("%1x%2").arg(width).arg(height);
    if (key == QLatin1String("1280x720"))
        return {{QStringLiteral("Low"), 854, 480, false}, {QStringLiteral("HD"), 1280, 720, false}, {QStringLiteral("Best"), 1920, 1080, true}};
    // The smallest choice here is the template's own size; for 1080x1080 below it is the
    // recommended one instead.
    if (key == QLatin1String("720x1280"))
        return {{QStringLiteral("Low"), 720, 1280, false}, {QStringLiteral("Best"), 1080, 1920, true}};
    if (key == QLatin1String("1080x1080"))
        return {{QStringLiteral("Low"), 800, 800, false}, {QStringLiteral("Best"), 1080, 1080, true}};
    if (key == QLatin1String("864x1080"))
        return {{QStringLiteral("Low"), 640, 800, false}, {QStringLiteral("Medium"), 864, 1080, false}, {QStringLiteral("Best"), 1080, 1350, true}};
    return {};
}

std::vector<ResOption> OutputSizeOptions::forProject(const ProjectModel& project)
{
    if (project.steps.empty())
        return {};
    const TemplateJson& body = firstTemplateBody(project);
    return forTemplate(body.width, body.height);
}

ResOption OutputSizeOptions::startOption(const std::vector<ResOption>& options, const ProjectModel& project)
{
    const int w = project.effectiveWidth();
    const int h = project.effectiveHeight();
    for (const ResOption& o : options)
        if (o.sameSize(w, h))
            return o;
    for (const ResOption& o : options)
        if (o.recommended)
            return o;
    // Reached when no size matches and nothing is recommended; back() needs a non-empty list.
    return options.back();
}

ResOption OutputSizeOptions::currentOption(const std::vector<ResOption>& options, const ProjectModel& project)
{
    // The fallback differs from startOption: a 1280x720 template with an unlisted project size
    // gives "HD" here, but "Best" there.
    const TemplateJson& body = firstTemplateBody(project);
    for (const ResOption& o : options)
        if (o.sameSize(project.effectiveWidth(), project.effectiveHeight()))
            return o;
    for (const ResOption& o : options)
        if (o.sameSize(body.width, body.height))
            return o;
    return options.back();
}

void OutputSizeOptions::write(ProjectModel& project, const ResOption& option)
{
    const TemplateJson& body = firstTemplateBody(project);
    // On a 1280x720 template "HD" clears both overrides, while "Low" stores 854 and 480. The two
    // fields are set or cleared together, so width and height stay a pair.
    if (option.sameSize(body.width, body.height)) {
        project.overrideWidth.reset();
        project.overrideHeight.reset();
        return;
    }
    project.overrideWidth = option.width;
    project.overrideHeight = option.height;
}

QString OutputSizeOptions::typeKey(const ProjectModel& project)
{
    const TemplateJson& body = firstTemplateBody(project);
    return ProjectDefaultsService::typeKey(body.width, body.height);
}
