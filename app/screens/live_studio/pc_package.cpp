/*
 * Carries a scene or a whole project out to a package file and back. An export asks for a path,
 * builds a JSON object and hands both to writePackage; an import goes through openPackage, which
 * checks the package's kind and its main member before the caller uses the data. attach ties the
 * four operations to the desk's hooks. They are coroutines, so after a wait they test alive and
 * screen_ before touching the studio again. When a read package turns out unusable,
 * LivePackage::discard gets it.
 */
#include "app/screens/live_studio/pc_package.h"

#include "app/models/live/live_ids.h"
#include "app/models/live/live_scene.h"
#include "app/screens/live_studio/base/live_studio.h"
#include "app/screens/live_studio/base/live_studio_state.h"
#include "app/screens/live_studio/base/studio_hooks.h"
#include "app/services/live/live_project_service.h"
#include "app/services/live_package.h"
#include "app/services/settings_service.h"
#include "app/utils/json_reader.h"

#include <qcoro/qcorotask.h>

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLoggingCategory>

#include <array>
#include <limits>
#include <map>

namespace {

Q_LOGGING_CATEGORY(lcPackage, "tarnwick.live.package")

// The channel graphics a project package carries, by their settings keys.
constexpr std::array<const char*, 5> kGlobalKeys{"live_logo", "live_scroll", "live_scroll2", "live_stamp", "live_ads"};

PcPackage::SaveDialog& saveDialogSeam()
{
    static PcPackage::SaveDialog seam;
    return seam;
}

PcPackage::OpenDialog& openDialogSeam()
{
    static PcPackage::OpenDialog seam;
    return seam;
}

void fire(QCoro::Task<void>&& task)
{
    auto started = std::move(task);
    Q_UNUSED(started);
}

QString filterFor(const char* suffix)
{
    return QStringLiteral("*%1").arg(QLatin1String(suffix));
}

} // namespace

PcPackage::PcPackage(LiveStudio* screen)
    : QObject(screen)
    , screen_(screen)
{
    setObjectName(QStringLiteral("pcPackage"));
}

PcPackage* PcPackage::of(const LiveStudio* screen)
{
    return screen ? screen->findChild<PcPackage*>(QStringLiteral("pcPackage"), Qt::FindDirectChildrenOnly) : nullptr;
}

PcPackage* PcPackage::attach(LiveStudio* screen)
{
    if (!screen)
        return nullptr;
    if (PcPackage* existing = of(screen))
        return existing;
    auto* p = new PcPackage(screen);
    QPointer<PcPackage> self(p);
    DeskHooks& desk = screen->hooks().desk;
    // Makes a hook from a member coroutine; it holds a QPointer, so a hook called after this
    // object is gone does nothing.
    auto entry = [self](QCoro::Task<void> (PcPackage::*member)()) {
        return [self, member] {
            if (self)
                fire((self.data()->*member)());
        };
    };
    desk.exportScene = entry(&PcPackage::exportScene);
    desk.importScene = entry(&PcPackage::importScene);
    desk.exportProject = entry(&PcPackage::exportProject);
    desk.importProject = entry(&PcPackage::importProject);
    return p;
}

void PcPackage::setDialogsForTesting(SaveDialog save, OpenDialog open)
{
    saveDialogSeam() = std::move(save);
    openDialogSeam() = std::move(open);
}

// ---- Scenes ----

QCoro::Task<void> PcPackage::exportScene()
{
    if (!screen_)
        co_return;
    const LiveStudioState& s = screen_->state();
    const LiveScene* scene = s.editScene() ? s.editScene() : s.activeScene();
    if (!scene) {
        say(tr("There is no scene to export."));
        co_return;
    }
    const QString target = askSave(tr("Export scene"), scene->name, kSceneSuffix);
    if (target.isEmpty())
        co_return;
    // The JSON and the name are copies made before the wait, so later edits to the scene, or its
    // removal, do not reach the writer.
    Json data = Json::object();
    data["scene"] = scene->toJson();
    data["portrait"] = s.portrait();
    auto writing = writePackage(std::move(data), LivePackage::kSceneKind, scene->name, target, tr("Scene exported."));
    co_await writing;
}

QCoro::Task<void> PcPackage::importScene()
{
    auto alive = alive_;
    auto opening = openPackage(tr("Import scene"), kSceneSuffix, LivePackage::kSceneKind, "scene",
                               tr("That file is not a scene this app can open."), tr("The scene could not be imported."));
    const std::optional<LivePackageData> package = co_await opening;
    if (!*alive || !screen_ || !package)
        co_return;
    std::optional<LiveScene> scene;
    try {
        // openPackage has made sure that "scene" is an object, so find is not null here; its
        // content may still be unreadable, which fromJson reports by throwing.
        scene = withFreshIds(LiveScene::fromJson(*jsonread::find(package->data, "scene")));
    } catch (const JsonReadError& e) {
        qCWarning(lcPackage) << "scene package" << package->name << "unreadable:" << e.what();
    }
    if (!scene) {
        LivePackage::discard(*package);
        say(tr("The scene could not be imported."));
        co_return;
    }
    const Json* portrait = jsonread::find(package->data, "portrait");
    // A missing or non-boolean flag counts as false. The flag, not the studio's present
    // orientation, picks the list, so the new scene may land in the one not on screen.
    const bool upright = portrait && portrait->is_boolean() && portrait->get<bool>();
    screen_->state().book.scenes(upright).scenes.push_back(std::move(*scene));
    screen_->saveScenes();
    screen_->onSceneChanged();
    say(tr("Scene imported."));
}

// Returns a package only when `member` in it is an object. On other outcomes the user has been
// told here, except for a cancelled dialog or a closed studio, so callers leave quietly on
// nullopt.
QCoro::Task<std::optional<LivePackageData>> PcPackage::openPackage(QString title, const char* suffix, int kind,
                                                                  const char* member, QString notThisKind,
                                                                  QString unreadable)
{
    if (!screen_)
        co_return std::nullopt;
    const QString path = askOpen(title, suffix);
    if (path.isEmpty())
        co_return std::nullopt;
    // The kind is read first, so a project picked in the scene dialog is refused before the full
    // read.
    const std::optional<LivePackagePeek> peek = LivePackage::peek(path);
    if (!peek || peek->kind != kind) {
        say(notThisKind);
        co_return std::nullopt;
    }
    auto alive = alive_;
    auto reading = LivePackage::read(path);
    std::optional<LivePackageData> package = co_await reading;
    if (!*alive || !screen_) {
        if (package)
            LivePackage::discard(*package);
        co_return std::nullopt;
    }
    // One null covers three failures: the read failed, the data is not an object, or the member is
    // missing.
    const Json* body = package && package->data.is_object() ? jsonread::find(package->data, member) : nullptr;
    if (!body || !body->is_object()) {
        if (package)
            LivePackage::discard(*package);
        say(unreadable);
        co_return std::nullopt;
    }
    co_return package;
}

// New ids let the same package be imported twice without two scenes, tables, texts or audio
// entries sharing one. Tables go before texts because the texts' links are translated through the
// map: if table "a" becomes "b", a text pointing to "a" then points to "b". A link to a table not
// in the scene is kept as it is.
LiveScene PcPackage::withFreshIds(const LiveScene& scene)
{
    LiveScene fresh = scene.copy();
    fresh.id = LiveIds::next();
    std::map<QString, QString> tableIds;
    for (LiveTable& table : fresh.tables) {
        const QString id = LiveIds::next();
        tableIds[table.id] = id;
        table.id = id;
    }
    for (LiveText& text : fresh.texts) {
        text.id = LiveIds::next();
        if (text.tableId) {
            const auto it = tableIds.find(*text.tableId);
            if (it != tableIds.end())
                text.tableId = it->second;
        }
    }
    for (LiveSceneAudio& audio : fresh.audios)
        audio = audio.copyWithNewId();
    return fresh;
}

// ---- Projects ----

QCoro::Task<void> PcPackage::exportProject()
{
    if (!screen_)
        co_return;
    const QString name = screen_->state().projectName;
    const QString target = askSave(tr("Export project"), name, kProjectSuffix);
    if (target.isEmpty())
        co_return;
    // The encoded text is parsed back so that the book sits in the package as an object, which
    // openPackage demands on import, rather than as a string. The book is taken before the wait
    // for the settings, so edits made meanwhile stay out. No size cap is set for the studio's own
    // data.
    const std::optional<Json> book = readJson(screen_->state().book.encode(screen_->hooks().bookOwners).toUtf8(),
                                              std::numeric_limits<std::size_t>::max());
    auto alive = alive_;
    auto reading = readGlobals();
    Json globals = co_await reading;
    if (!*alive || !screen_)
        co_return;
    Json data = Json::object();
    data["book"] = book.value_or(Json::object());
    data["globals"] = std::move(globals);
    auto writing = writePackage(std::move(data), LivePackage::kProjectKind, name, target, tr("Project exported."));
    co_await writing;
}

QCoro::Task<void> PcPackage::importProject()
{
    auto alive = alive_;
    auto opening = openPackage(tr("Import project"), kProjectSuffix, LivePackage::kProjectKind, "book",
                               tr("That file is not a project this app can open."),
                               tr("The project could not be imported."));
    const std::optional<LivePackageData> package = co_await opening;
    if (!*alive || !screen_ || !package)
        co_return;
    const Json* book = jsonread::find(package->data, "book");
    // The steps run in this order: store the project, write its channel graphics, then switch. If
    // storing fails, the studio keeps both its settings and its open project.
    std::optional<LiveProject> project;
    try {
        auto creating = LiveProjectService::create(package->name, QString::fromStdString(book->dump()));
        project = co_await creating;
    } catch (const std::exception& e) {
        qCWarning(lcPackage) << "the imported project could not be stored:" << e.what();
    }
    // Comes before the test of alive, so the package is discarded even when the studio closed
    // during the wait.
    if (!project)
        LivePackage::discard(*package);
    if (!*alive || !screen_)
        co_return;
    if (!project) {
        say(tr("The project could not be imported."));
        co_return;
    }
    const Json* globals = jsonread::find(package->data, "globals");
    auto applying = applyGlobals(globals && globals->is_object() ? *globals : Json::object());
    co_await applying;
    if (!*alive || !screen_)
        co_return;
    auto switching = screen_->switchLiveProject(project->id);
    co_await switching;
    if (*alive && screen_)
        say(tr("Project imported."));
}

QCoro::Task<void> PcPackage::applyGlobals(Json globals)
{
    auto alive = alive_;
    // A key the package lacks keeps its present setting. The loop uses nothing of the studio, so
    // the writes go on even if the studio closes midway; alive is tested after it.
    for (const char* key : kGlobalKeys) {
        const Json* value = globals.is_object() ? jsonread::find(globals, key) : nullptr;
        if (!value)
            continue;
        auto writing = SettingsService::write(QString::fromLatin1(key), QString::fromStdString(value->dump()));
        co_await writing;
    }
    if (!*alive || !screen_)
        co_return;
    StudioHooks& h = screen_->hooks();
    // The settings were written without the open studio noticing, so it has to load them again;
    // hooks that are not set are skipped.
    for (const StudioHooks::Step& reload : {h.loadSavedLogo, h.loadTickers, h.loadStamp, h.loadAds})
        if (reload)
            reload();
    if (screen_->state().previewOn) {
        auto pushing = screen_->pushActiveScene();
        co_await pushing;
    }
}

QCoro::Task<Json> PcPackage::readGlobals()
{
    Json globals = Json::object();
    for (const char* key : kGlobalKeys) {
        auto reading = SettingsService::readRaw(QString::fromLatin1(key));
        const std::optional<QString> text = co_await reading;
        // Unset and blank settings are left out, as are texts that readJson refuses under its cap;
        // on import such a key leaves the receiving studio's setting alone.
        if (!text || text->trimmed().isEmpty())
            continue;
        if (std::optional<Json> value = readJson(text->toUtf8(), kJsonMessageCap))
            globals[key] = std::move(*value);
    }
    co_return globals;
}

// ---- Files ----

QCoro::Task<void> PcPackage::writePackage(Json data, int kind, QString name, QString target, QString done)
{
    auto alive = alive_;
    auto writing = LivePackage::write(std::move(data), kind, name, target);
    const bool written = co_await writing;
    if (!*alive || !screen_)
        co_return;
    if (!written) {
        // The writer renames a finished file into place, so a failure leaves none there.
        say(tr("The package could not be written to %1.").arg(QDir::toNativeSeparators(target)));
        co_return;
    }
    say(done);
}

QString PcPackage::askSave(const QString& title, const QString& name, const char* suffix)
{
    const QString proposed = QDir::home().filePath(LivePackage::safeName(name) + QLatin1String(suffix));
    QString path;
    if (saveDialogSeam()) {
        path = saveDialogSeam()(screen_, title, proposed);
    } else {
        QFileDialog dialog(screen_, title, proposed, filterFor(suffix));
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        // Skips the suffix's first character: ".abc" would be passed as "abc".
        dialog.setDefaultSuffix(QString::fromLatin1(suffix + 1));
        if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
            path = dialog.selectedFiles().constFirst();
    }
    // The injected dialog may return a path without the suffix, and a typed name may end
    // otherwise: with suffix ".abc", "show.txt" becomes "show.txt.abc" while "show.ABC" stays.
    if (!path.isEmpty() && !path.endsWith(QLatin1String(suffix), Qt::CaseInsensitive))
        path += QLatin1String(suffix);
    return path;
}

QString PcPackage::askOpen(const QString& title, const char* suffix)
{
    if (openDialogSeam())
        return openDialogSeam()(screen_, title, filterFor(suffix));
    return QFileDialog::getOpenFileName(screen_, title, QDir::homePath(), filterFor(suffix));
}

void PcPackage::say(const QString& text)
{
    // Lets callers report without testing screen_ first.
    if (screen_)
        screen_->toast(text);
}
