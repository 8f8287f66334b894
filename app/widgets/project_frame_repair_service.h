#pragma once
// Repairs projects saved by older versions whose video templates lost their graphics
// reference (no "gfx_mp4", no still graphics path): before such a project opens, the
// current template rows are fetched from the backend, the graphics reference and its
// chroma settings are written back into each affected step, the graphics files are
// downloaded into the asset cache and the project is saved once. A blocking "Updating
// your project" dialog shows what is happening meanwhile.

#include <nlohmann/json_fwd.hpp>
#include <qcoro/qcorofwd.h>

#include <QString>

#include <functional>
#include <map>
#include <optional>
#include <set>
#include <vector>

class ProjectModel;
class QWidget;
struct StepData;

class ProjectFrameRepairService {
public:
    using Json = nlohmann::ordered_json;
    // A status text and the progress 0..1, or nothing while it runs without a value.
    using Status = std::function<void(const QString& text, std::optional<double> progress)>;

    static bool needsRepair(const ProjectModel& project);
    // True when nothing was needed or every affected step has its graphics again. The
    // dialog is shown over `context`'s window only while a repair runs.
    static QCoro::Task<bool> repairIfNeeded(QWidget* context, ProjectModel* project);
    static QCoro::Task<bool> repair(ProjectModel* project, Status status);

    // Template rows by id for the wanted ids: by subcategory first, then the public
    // list, then the user's own, stopping once every id has a row. Failed requests are
    // skipped.
    static QCoro::Task<std::map<QString, Json>> fetchTemplateRows(const ProjectModel& project,
                                                                  std::vector<size_t> affected, std::set<QString> wanted);
    // Writes the row's graphics reference into the step's stored body and rebuilds its
    // template (keeping its inputs and thumbnail); false when it could not.
    static bool patchClipFields(StepData& step, const Json& row);
    // The step's template id: its templateId trimmed, else its source's "id" trimmed.
    static QString templateIdOf(const StepData& step);

    // Test seam: replaces the project store's save.
    using Saver = std::function<QCoro::Task<void>(const ProjectModel&)>;
    static void setSaverForTesting(Saver saver);
};
