#pragma once
// The 3D studios of the live studio: the studio library (one folder per studio holding
// "studio.json", its model, "thumb.jpg" and "views/"), the studio document with its
// migration, the default studio of an imported model, the studio description the engine
// renders and the engines' studio calls.
//
// Every file operation accepts only a direct child of the library folder: folder names
// reach here from scene JSON (pasted scene code, packages), and a studio's "model" must
// resolve to a regular file inside its own folder.

#include "app/models/live/live_scene.h"

#include <qcoro/qcorofwd.h>

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <functional>
#include <optional>
#include <utility>
#include <vector>

class LiveStudioService {
public:
    // One studio of the library list.
    struct StudioEntry {
        QString folder;                 // absolute path
        QString name;
        QDateTime modified;             // of its "studio.json"
        std::optional<QString> thumb;   // "thumb.jpg" when it exists
    };
    struct Sphere {
        std::vector<double> centre;
        double radius = 0.5;
    };

    // Home folder / the edition's display name made folder-safe / "My Studios".
    static QString libraryFolder();
    // A text made safe as one folder name: the characters no file system takes become
    // blanks, runs of white space one blank; "Studio" when nothing (or "." or "..") is left.
    static QString _safeName(const QString& name);

    // The studios of the library, newest first (equal times by folder name).
    static std::vector<StudioEntry> list();
    // The migrated document of a studio folder, or nothing. Unchanged files are served
    // from a cache keyed by the canonical folder.
    static std::optional<Json> load(const QString& folder);
    // Upgrades a schema-1 document to schema 2 in place.
    static Json& migrate(Json& doc);
    // Writes "studio.json" by temporary file and rename and sets "schema" 2 in `doc`.
    // Raises std::runtime_error on any failure; the old file then stays as it was.
    static void save(const QString& folder, Json& doc);
    // Copies a model into a new studio folder with its default document; the new folder,
    // or nothing after `onError` got the reason.
    static QCoro::Task<std::optional<QString>> importModel(QString file, QString name,
                                                          std::function<void(const QString&)> onError);
    // The model file a studio document names, when it is a regular file inside the folder.
    static QString modelPath(const QString& folder, const Json& doc);
    // "views/<id>.jpg" of the folder; empty for an id outside [A-Za-z0-9_-].
    static QString viewThumbPath(const QString& folder, const QString& viewId);
    // Thumbnail writes by temporary file and rename; failures are ignored.
    static void saveViewThumb(const QString& folder, const QString& viewId, const QByteArray& jpeg);
    static void saveThumb(const QString& folder, const QByteArray& jpeg);
    // The workspace preferences (".workspace.json" of the library).
    static Json prefs();
    static void setPref(bool advanced);

    // The default studio of a model from the engine's model facts.
    static Json buildDefaultAsset(const QString& name, const Json& facts);
    static Sphere sphere(const Json& doc);
    // A camera pose that frames the whole studio; fov in degrees, yaw in radians.
    static Json frameAll(const Json& doc, double fov = 45.0, double yaw = 0.0);
    // The first three entries of a list as numbers, else the default.
    static std::vector<double> v3(const Json& value, const std::vector<double>& fallback = {0.0, 0.0, 0.0});
    static std::vector<QString> screenObjects(const Json& facts);
    static Json glowGroups(const Json& facts);
    static QString colourName(double r, double g, double b);
    static std::int64_t argbOf(const std::vector<double>& rgb);
    static Json _newPresenter(const Json& slotList, const std::vector<double>& pos, double yaw = 0.0);

    // Every value of the settings' "slots" map that is a finite number within 0..int32
    // max, as an integer, in map order.
    static std::vector<int> slotWins(const Json& vstudio);
    // The studio description of a studio window ("{}" when nothing loads). `dir` must be
    // a direct child of the library folder.
    static QString engineJson(const Json& vstudio, const std::optional<Json>& assetOverride = std::nullopt,
                              bool edit = false, const std::optional<Json>& view = std::nullopt);
    static QString engineJsonIn(const QString& library, const Json& vstudio,
                                const std::optional<Json>& assetOverride = std::nullopt, bool edit = false,
                                const std::optional<Json>& view = std::nullopt);

    // The engines' studio calls. The workspace calls address window 900 of the preview.
    static constexpr int kWorkspaceWindow = 900;
    static QCoro::Task<std::optional<Json>> inspect(QString path);
    static QCoro::Task<std::optional<Json>> pick(double x, double y);
    static QCoro::Task<void> setView(Json pose);
    static QCoro::Task<std::optional<Json>> status();
    static QCoro::Task<void> goShot(int win, QString shot, bool preview);
    static QCoro::Task<void> playMotion(int win, QString id, bool preview, double fromSec = 0.0, bool play = true);

    // slotWins and engineJson for LiveScene::toNativePayload.
    static const LiveStudioLink& link();

    // Test seams: counts document reads; replaces the rename of a save.
    static void setReadCounterForTesting(int* counter);
    using RenameFunction = std::function<bool(const QString& from, const QString& to)>;
    static void setRenameForTesting(RenameFunction fn);
    // Drops the load cache.
    static void clearCacheForTesting();
};
