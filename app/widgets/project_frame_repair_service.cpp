/*
 * Restores steps whose template reports its gfx clip as missing. `repairIfNeeded` wraps `repair`
 * in a progress dialog; `repair` collects the template ids of the affected steps, fetches matching
 * rows, patches each step from its row, downloads the clip and saves the project if anything was
 * downloaded. The project is changed in place through the pointer, so it has to stay alive until
 * the task ends. Failed requests and downloads are logged and skipped, and the final answer comes
 * from examining the steps again.
 */
#include "app/widgets/project_frame_repair_service.h"

#include <QDebug>
#include <QPointer>
#include <QWidget>

#include <nlohmann/json.hpp>
#include <qcoro/qcorotask.h>

#include "app/models/project_model.h"
#include "app/services/asset_cache_service.h"
#include "app/services/auth_service.h"
#include "app/services/project_service.h"
#include "app/widgets/project_repair_dialog.h"

namespace {

using Json = nlohmann::ordered_json;

// The one shared slot for a replacement saver. While it is empty, saveRepairedProject() uses the
// ProjectService.
ProjectFrameRepairService::Saver& repairSaver()
{
    static ProjectFrameRepairService::Saver saver;
    return saver;
}

// Brings ids of either JSON type to one form: the number 42 and the string "42" both give "42", so
// they match as keys. A missing value or a JSON null gives an empty text.
QString repairTextOf(const Json* value)
{
    if (!value || value->is_null())
        return QString();
    return value->is_string() ? QString::fromStdString(value->get<std::string>()) : QString::fromStdString(value->dump());
}

// The step's subcategory, 0 when it names none. A plain number, not an optional: GCC 12
// with the sanitizers' instrumentation took an inlined optional's empty state for an
// uninitialised value.
qint64 repairSubcategoryOf(const Json& source)
{
    // The key is tested first because reading a missing key from a const JSON object with [] is
    // undefined behaviour.
    if (!source.is_object() || !source.contains("subcategory_id"))
        return 0;
    const Json& v = source["subcategory_id"];
    qint64 id = 0;
    if (v.is_number_integer())
        id = v.get<qint64>();
    else if (v.is_string()) {
        bool ok = false;
        id = QString::fromStdString(v.get<std::string>()).trimmed().toLongLong(&ok);
        if (!ok)
            return 0;
    }
    // Negative ids become 0 as well, so callers only test for > 0. Examples: " 12 " gives 12,
    // "12a" gives 0, -3 gives 0 and 4.5 gives 0.
    return std::max<qint64>(id, 0);
}

// Takes the rows of a counting reply that answer a wanted id not found yet.
void takeRepairRows(const Json& reply, const std::set<QString>& wanted, std::map<QString, Json>& rows)
{
    // The type is tested before get<bool>(), which throws on anything but a boolean. A reply with
    // "status": 1 is therefore ignored.
    if (!reply.is_object() || !reply.contains("status") || !reply["status"].is_boolean() || !reply["status"].get<bool>())
        return;
    const auto templates = reply.find("templates");
    if (templates == reply.end() || !templates->is_array())
        return;
    for (const Json& row : *templates) {
        if (!row.is_object())
            continue;
        const QString id = repairTextOf(row.contains("id") ? &row["id"] : nullptr).trimmed();
        // The first row found for an id wins; a later source cannot replace it.
        if (!id.isEmpty() && wanted.count(id) && !rows.count(id))
            rows.emplace(id, row);
    }
}

// An exception ends here with a log line, so one failed request does not stop the caller from
// asking the next source. `wanted` and `rows` are references and must outlive the task, which the
// caller ensures by awaiting it at once.
QCoro::Task<void> askRepairRows(QCoro::Task<Json> request, const std::set<QString>& wanted, std::map<QString, Json>& rows)
{
    try {
        const Json reply = co_await std::move(request);
        takeRepairRows(reply, wanted, rows);
    } catch (const std::exception& e) {
        qWarning().noquote() << "[FrameRepair] template request failed:" << e.what();
    }
}

// Returns indexes in project order, so callers can go back to the steps in the project itself and
// change them there.
std::vector<size_t> repairAffectedSteps(const ProjectModel& project)
{
    std::vector<size_t> out;
    for (size_t i = 0; i < project.steps.size(); ++i)
        if (project.steps[i].template_.isGfxMissing())
            out.push_back(i);
    return out;
}

QCoro::Task<void> saveRepairedProject(const ProjectModel& project)
{
    if (repairSaver()) {
        auto saving = repairSaver()(project);
        co_await saving;
        co_return;
    }
    auto saving = ProjectService::saveProject(project);
    co_await saving;
}

} // namespace

// Passing an empty saver brings back the normal saving.
void ProjectFrameRepairService::setSaverForTesting(Saver saver) { repairSaver() = std::move(saver); }

bool ProjectFrameRepairService::needsRepair(const ProjectModel& project) { return !repairAffectedSteps(project).empty(); }

// The step's own `templateId` comes first, the id inside `templateSource` second. An empty result
// means the step cannot be matched to a row.
QString ProjectFrameRepairService::templateIdOf(const StepData& step)
{
    const QString own = step.templateId.trimmed();
    if (!own.isEmpty())
        return own;
    const Json& source = step.templateSource;
    return source.is_object() && source.contains("id") ? repairTextOf(&source["id"]).trimmed() : QString();
}

QCoro::Task<bool> ProjectFrameRepairService::repairIfNeeded(QWidget* context, ProjectModel* project)
{
    if (!needsRepair(*project))
        co_return true;
    // The dialog deletes itself on closing, so it may be gone before the repair ends. The QPointer
    // guards each later use, and closing the dialog does not stop the repair.
    QPointer<ProjectRepairDialog> dialog = new ProjectRepairDialog(context ? context->window() : nullptr);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->open();
    bool answer = false;
    try {
        auto repairing = repair(project, [dialog](const QString& text, std::optional<double> progress) {
            if (dialog)
                dialog->setStatus(text, progress);
        });
        answer = co_await repairing;
    } catch (const std::exception& e) {
        qWarning().noquote() << "[FrameRepair] repair failed:" << e.what();
        answer = false;
    }
    if (dialog)
        dialog->finish();
    co_return answer;
}

QCoro::Task<bool> ProjectFrameRepairService::repair(ProjectModel* project, Status status)
{
    const std::vector<size_t> affected = repairAffectedSteps(*project);
    if (affected.empty())
        co_return true;
    status(QStringLiteral("Checking your frames…"), std::nullopt);
    // A set, because steps can share a template: five affected steps using two templates need only
    // two rows. Steps without an id are left out, and if none has one there is nothing to look up.
    std::set<QString> wanted;
    for (size_t i : affected)
        if (const QString id = templateIdOf(project->steps[i]); !id.isEmpty())
            wanted.insert(id);
    if (wanted.empty())
        co_return false;
    auto fetching = fetchTemplateRows(*project, affected, wanted);
    const std::map<QString, Json> rows = co_await fetching;
    if (rows.empty())
        co_return false;
    const int n = int(affected.size());
    int downloads = 0;
    for (int k = 1; k <= n; ++k) {
        StepData& step = project->steps[affected[size_t(k - 1)]];
        const auto row = rows.find(templateIdOf(step));
        // patchClipFields() changes the step as part of this test, so it must come after the check
        // that a row was found. The frame's URL is read only afterwards, from the rebuilt
        // template.
        if (row == rows.end() || !patchClipFields(step, row->second))
            continue;
        const QString url = step.template_.gfxFrameUrl();
        if (url.isEmpty())
            continue;
        const QString text = QStringLiteral("Getting frame %1 of %2…").arg(k).arg(n);
        // Each step owns an equal share of the bar. With three steps, the second starts at 1/3,
        // and half of its download shows 1/3 + 0.5/3 = 0.5. A skipped step leaves its share to be
        // jumped over.
        const double base = double(k - 1) / n;
        status(text, base);
        // Caught per frame, so one failed download leaves the others to go on.
        try {
            auto downloading = AssetCacheService::getFileWithProgress(
                url, [status, text, base, n](double p) { status(text, base + p / n); }, CacheType::gfx);
            step.template_.cachedGfxPath = co_await downloading;
            ++downloads;
        } catch (const std::exception& e) {
            qWarning().noquote() << "[FrameRepair] download failed:" << e.what();
        }
    }
    // With no download finished, nothing is saved, even if some steps had their fields patched in
    // memory.
    if (downloads > 0) {
        status(QStringLiteral("Saving…"), 1.0);
        auto saving = saveRepairedProject(*project);
        co_await saving;
    }
    // Examines all steps again instead of comparing counts, so a step that was skipped or failed
    // and still lacks its clip makes the answer false.
    co_return !needsRepair(*project);
}

// Asks the narrowest source first: the steps' subcategories, then the public templates, then the
// user's own. It stops as soon as every wanted id has a row; ids found nowhere are simply absent
// from the result.
QCoro::Task<std::map<QString, Json>> ProjectFrameRepairService::fetchTemplateRows(const ProjectModel& project,
                                                                                  std::vector<size_t> affected,
                                                                                  std::set<QString> wanted)
{
    std::map<QString, Json> rows;
    std::vector<qint64> subcategories;
    // Keeps each subcategory once, in step order: 7, 7, 3 leads to requests for 7 and 3.
    for (size_t i : affected)
        if (const qint64 sub = repairSubcategoryOf(project.steps[i].templateSource);
            sub > 0 && std::find(subcategories.begin(), subcategories.end(), sub) == subcategories.end())
            subcategories.push_back(sub);
    AuthService& auth = AuthService::instance();
    for (qint64 sub : subcategories) {
        if (rows.size() >= wanted.size())
            break;
        auto asking = askRepairRows(auth.getTemplatesBySubcategoryPublic(sub), wanted, rows);
        co_await asking;
    }
    if (rows.size() < wanted.size()) {
        auto asking = askRepairRows(auth.getPublicTemplates(), wanted, rows);
        co_await asking;
    }
    if (rows.size() < wanted.size()) {
        auto asking = askRepairRows(auth.getMyTemplates(), wanted, rows);
        co_await asking;
    }
    co_return rows;
}

// All checks come before the first write, so a false result leaves the step untouched. On success
// both `templateSource` and `template_` carry the new clip.
bool ProjectFrameRepairService::patchClipFields(StepData& step, const Json& row)
{
    if (!step.templateSource.is_object() || !step.templateSource.contains("json") || !step.templateSource["json"].is_object())
        return false;
    const QString gfx = repairTextOf(row.contains("gfx_mp4") ? &row["gfx_mp4"] : nullptr).trimmed();
    if (gfx.isEmpty())
        return false;
    Json& body = step.templateSource["json"];
    body["gfx_mp4"] = gfx.toStdString();
    // A row without this key writes null, so a value from the old clip does not linger beside the
    // new one.
    body["gfx_chroma"] = row.contains("gfx_chroma") ? row["gfx_chroma"] : Json();
    // The template is rebuilt from the whole patched source. The step's current inputs and cached
    // thumbnail path are then carried over from the old template, which has to happen before the
    // move below replaces it.
    TemplateModel rebuilt = TemplateModel::fromJson(Json(step.templateSource));
    rebuilt.json.inputs = step.template_.json.inputs;
    rebuilt.cachedThumbPath = step.template_.cachedThumbPath;
    step.template_ = std::move(rebuilt);
    return true;
}
