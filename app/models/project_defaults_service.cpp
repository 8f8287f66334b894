/*
 * Reads and changes one JSON file of project defaults: the font, the global logo with a position
 * per ratio label, and, under a key for each project size, the last output resolution, scroll and
 * lband settings. Getters load the whole store through readAll and pick out their part. Savers put
 * their edit into a callable and give it to modify, which reads, changes and writes as one
 * exclusive step, so two saves cannot overwrite each other's members. A member of the wrong type
 * ends as an error text in the reply or status.
 */
#include "app/models/project_defaults_service.h"

#include "app/utils/app_dirs.h"
#include "app/utils/save_failure_notice.h"
#include "app/utils/atomic_json_file.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <functional>

using namespace jsonread;

namespace {

// Held in a function so that it is built on first use. While it is empty, dataFolder answers the
// app's own files folder.
QString& dataFolderOverride()
{
    static QString folder;
    return folder;
}

QString dataFolder()
{
    return dataFolderOverride().isEmpty() ? AppDirs::files() : dataFolderOverride();
}

// Fills in what the entry lacks: {"posX": 0.9} gives posX 0.9, posY 0.5 and scale 0.15. Other
// members of the entry are not passed on.
Json positionDefaults(const Json& entry)
{
    Json m = Json::object();
    m["posX"] = real(entry, "posX", 0.5);
    m["posY"] = real(entry, "posY", 0.5);
    m["scale"] = real(entry, "scale", 0.15);
    return m;
}

// The whole store: a map, or a new empty map for a missing or unreadable file or a
// value that is not a map. Waits for queued writes first.
QCoro::Task<Json> readAll()
{
    const QString path = ProjectDefaultsService::storePath();
    // Without this wait, a getter called right after a save could read the file as it was before
    // that save.
    co_await AtomicJsonFile::flush(path);
    Json doc = co_await AtomicJsonFile::read(path, AtomicJsonFile::Shape::Object);
    if (!doc.is_object())
        doc = Json::object();
    co_return doc;
}

// One read-change-write cycle on the file's write chain. `change` answers whether to
// write; a JsonReadError from it fails the operation and nothing is written.
QCoro::Task<DefaultsStatus> modify(std::function<bool(Json& store)> change)
{
    const QString path = ProjectDefaultsService::storePath();
    // The step writes to this local by reference. That holds because modify stays suspended, with
    // its locals alive, until the step has finished.
    QString error;
    // The whole cycle runs as one step on the file's write chain. Tasks and callables
    // are built as locals: temporaries inside a co_await expression are not safe with
    // g++ 12.
    std::function<QCoro::Task<void>()> step = [path, change, &error]() -> QCoro::Task<void> {
        // Reads directly and not through readAll, whose flush waits for the queued writes that
        // this step itself belongs to.
        Json doc = co_await AtomicJsonFile::read(path, AtomicJsonFile::Shape::Object);
        if (!doc.is_object())
            doc = Json::object();
        bool write = false;
        try {
            // When change throws, write stays false. Edits it had already made exist only in this
            // local document and are dropped with it.
            write = change(doc);
        } catch (const JsonReadError& e) {
            error = QString::fromStdString(e.what());
        }
        if (!write)
            co_return;
        const QString text = QString::fromStdString(doc.dump());
        // The step already runs inside runExclusive for this path, hence the unlocked form of the
        // write.
        auto task = AtomicJsonFile::writeRawUnlocked(path, text);
        if (!co_await std::move(task)) {
            // A failed write is told twice: in the returned status for the caller and through the
            // failure notice.
            error = QStringLiteral("the defaults could not be saved: ") + AtomicJsonFile::lastError(path);
            SaveFailureNotice::report(QStringLiteral("Project defaults"), AtomicJsonFile::lastError(path));
        }
    };
    try {
        auto task = AtomicJsonFile::runExclusive(path, step);
        co_await std::move(task);
    } catch (const std::exception& e) {
        error = QString::fromStdString(e.what());
    } catch (...) {
        error = QStringLiteral("unknown error while writing the defaults store");
    }
    if (!error.isEmpty())
        qWarning().noquote() << "ProjectDefaultsService:" << error;
    // An empty error means success, also when change answered false and nothing was written.
    co_return DefaultsStatus{error};
}

// The project size's map, created when missing; any other kind is a type error.
Json& sizeEntry(Json& store, const QString& typeKey)
{
    const std::string key = ss(typeKey);
    // Indexing adds a null member when the key is missing, so a missing entry and a stored null
    // both become an empty map. The returned reference points into store, and edits through it are
    // what modify writes.
    Json& entry = store[key];
    if (entry.is_null())
        entry = Json::object();
    // Throws for any other type, which stops the save, so a value of an unexpected kind stays in
    // the file untouched.
    requireMap(entry, key);
    return entry;
}

// Does for the fixed "globalLogo" key what sizeEntry does for a project size.
Json& logoEntry(Json& store)
{
    Json& logo = store["globalLogo"];
    if (logo.is_null())
        logo = Json::object();
    requireMap(logo, "globalLogo");
    return logo;
}

// Turns a read error into a reply that carries only the error text, with the value left as it was
// constructed.
template<class T>
DefaultsReply<T> failed(const JsonReadError& e)
{
    DefaultsReply<T> r;
    r.error = QString::fromStdString(e.what());
    qWarning().noquote() << "ProjectDefaultsService:" << r.error;
    return r;
}

} // namespace

QString ProjectDefaultsService::storePath()
{
    return dataFolder() + QLatin1Char('/') + fileName();
}

// Takes effect from the next call on, since storePath is worked out anew each time. An empty
// folder switches back to the app's own.
void ProjectDefaultsService::setDataFolderForTesting(const QString& folder)
{
    dataFolderOverride() = folder;
}

// 1920 by 1080 gives "1920x1080". The order counts, so the upright 1080 by 1920 has its own key
// and its own defaults.
QString ProjectDefaultsService::typeKey(int width, int height)
{
    return QString::number(width) + QLatin1Char('x') + QString::number(height);
}

// The key is taken by value because the coroutine suspends in readAll before using it; a reference
// to a caller's temporary could be gone by then. A size with no entry gives a reply without an
// error and with its value not filled in.
QCoro::Task<DefaultsReply<Json>> ProjectDefaultsService::getDefaults(QString typeKey)
{
    const Json store = co_await readAll();
    try {
        DefaultsReply<Json> r;
        if (const Json* e = optMap(store, ss(typeKey)))
            r.value = *e;
        co_return r;
    } catch (const JsonReadError& e) {
        co_return failed<Json>(e);
    }
}

QCoro::Task<DefaultsReply<Json>> ProjectDefaultsService::getFont()
{
    const Json store = co_await readAll();
    try {
        DefaultsReply<Json> r;
        if (const Json* f = optMap(store, "font")) {
            r.value = *f;
        } else {
            // The built-in font for a store that has none. It is only returned and not written to
            // the file.
            Json d = Json::object();
            d["fontFamily"] = "Poppins";
            d["isBold"] = true;
            d["isItalic"] = false;
            d["fontWeight"] = 700;
            r.value = d;
        }
        co_return r;
    } catch (const JsonReadError& e) {
        co_return failed<Json>(e);
    }
}

QCoro::Task<DefaultsStatus> ProjectDefaultsService::saveFont(QString fontFamily, int fontWeight, bool isBold, bool isItalic)
{
    // Captures copies, since the callable runs later, when its turn on the write chain comes. The
    // font map is replaced as a whole, so members not set here do not survive a save.
    std::function<bool(Json&)> change = [=](Json& store) {
        Json f = Json::object();
        f["fontFamily"] = ss(fontFamily);
        f["isBold"] = isBold;
        f["isItalic"] = isItalic;
        f["fontWeight"] = fontWeight;
        store["font"] = std::move(f);
        return true;
    };
    auto task = modify(change);
    co_return co_await std::move(task);
}

QCoro::Task<DefaultsReply<QSize>> ProjectDefaultsService::getLastOutputResolution(QString typeKey)
{
    const Json store = co_await readAll();
    try {
        DefaultsReply<QSize> r;
        if (const Json* e = optMap(store, ss(typeKey))) {
            within(ss(typeKey), [&] {
                const Json* w = find(*e, "lastOutputW");
                const Json* h = find(*e, "lastOutputH");
                // The size counts only when both sides are stored; with just one the reply carries
                // no resolution and no error.
                if (w && h)
                    r.value = QSize(strictInt32(*e, "lastOutputW", 0), strictInt32(*e, "lastOutputH", 0));
                // The result goes straight into r, so this value only gives within something to
                // return.
                return 0;
            });
        }
        co_return r;
    } catch (const JsonReadError& e) {
        co_return failed<QSize>(e);
    }
}

QCoro::Task<DefaultsStatus> ProjectDefaultsService::saveLastOutputResolution(QString typeKey, std::optional<int> width,
                                                                             std::optional<int> height)
{
    std::function<bool(Json&)> change = [=](Json& store) {
        Json& entry = sizeEntry(store, typeKey);
        // The two sides are kept as a pair: a width of 1280 without a height erases both, so no
        // half-updated size is left for getLastOutputResolution.
        if (width && height) {
            entry["lastOutputW"] = *width;
            entry["lastOutputH"] = *height;
        } else {
            entry.erase("lastOutputW");
            entry.erase("lastOutputH");
        }
        return true;
    };
    auto task = modify(change);
    co_return co_await std::move(task);
}

// Replaces the "scroll" map of this size as a whole and leaves its other members, such as "lband"
// and the last output size, alone. An unset text or image path is stored as null.
QCoro::Task<DefaultsStatus> ProjectDefaultsService::saveScroll(QString typeKey, ScrollDefaults s)
{
    std::function<bool(Json&)> change = [=](Json& store) {
        Json& entry = sizeEntry(store, typeKey);
        Json m = Json::object();
        m["scrollText"] = s.scrollText ? Json(ss(*s.scrollText)) : Json(nullptr);
        m["scrollFontSize"] = s.scrollFontSize;
        m["scrollTextColor"] = s.scrollTextColor;
        m["scrollBgColor"] = s.scrollBgColor;
        m["scrollHeight"] = s.scrollHeight;
        m["scrollSpeed"] = s.scrollSpeed;
        m["scrollFontFamily"] = ss(s.scrollFontFamily);
        m["scrollImagePath"] = s.scrollImagePath ? Json(ss(*s.scrollImagePath)) : Json(nullptr);
        m["scrollImagePosition"] = ss(s.scrollImagePosition);
        entry["scroll"] = std::move(m);
        return true;
    };
    auto task = modify(change);
    co_return co_await std::move(task);
}

// The items are stored in the order given and replace the earlier list, so the caller has to pass
// all of them, not only the changed ones.
QCoro::Task<DefaultsStatus> ProjectDefaultsService::saveLband(QString typeKey, std::vector<LBandItem> items,
                                                              bool lbandAdvanced, bool lbandAnimate, QString lbandType)
{
    std::function<bool(Json&)> change = [=](Json& store) {
        Json& entry = sizeEntry(store, typeKey);
        Json list = Json::array();
        for (const auto& i : items)
            list.push_back(i.toJson());
        Json m = Json::object();
        m["items"] = std::move(list);
        m["lbandType"] = ss(lbandType);
        m["lbandAdvanced"] = lbandAdvanced;
        m["lbandAnimate"] = lbandAnimate;
        entry["lband"] = std::move(m);
        return true;
    };
    auto task = modify(change);
    co_return co_await std::move(task);
}

// Answers the logo entry as stored, with its positions map included.
QCoro::Task<DefaultsReply<Json>> ProjectDefaultsService::getGlobalLogo()
{
    const Json store = co_await readAll();
    try {
        DefaultsReply<Json> r;
        if (const Json* g = optMap(store, "globalLogo"))
            r.value = *g;
        co_return r;
    } catch (const JsonReadError& e) {
        co_return failed<Json>(e);
    }
}

QCoro::Task<DefaultsReply<Json>> ProjectDefaultsService::getGlobalLogoPosition(QString ratioLabel)
{
    const Json store = co_await readAll();
    try {
        DefaultsReply<Json> r;
        const Json* logo = optMap(store, "globalLogo");
        // Goes down one level at a time, and a missing level ends the search with no position and
        // no error. Each within call names the level being read, so that a type error can tell
        // where it lies.
        const Json* positions = logo ? within("globalLogo", [&] { return optMap(*logo, "positions"); }) : nullptr;
        const Json* entry = positions ? within("globalLogo.positions", [&] { return optMap(*positions, ss(ratioLabel)); })
                                      : nullptr;
        if (entry)
            r.value = within("globalLogo.positions." + ss(ratioLabel), [&] { return positionDefaults(*entry); });
        co_return r;
    } catch (const JsonReadError& e) {
        co_return failed<Json>(e);
    }
}

QCoro::Task<DefaultsStatus> ProjectDefaultsService::saveGlobalLogoPosition(QString ratioLabel, double posX, double posY,
                                                                           double scale)
{
    std::function<bool(Json&)> change = [=](Json& store) {
        // Creates the logo entry and its positions map when missing, so a position can be saved
        // before any logo is. Only the given ratio label is replaced; the positions of the others
        // stay.
        Json& logo = logoEntry(store);
        Json& positions = logo["positions"];
        if (positions.is_null())
            positions = Json::object();
        requireMap(positions, "globalLogo.positions");
        Json e = Json::object();
        e["posX"] = posX;
        e["posY"] = posY;
        e["scale"] = scale;
        positions[ss(ratioLabel)] = std::move(e);
        return true;
    };
    auto task = modify(change);
    co_return co_await std::move(task);
}

QCoro::Task<DefaultsStatus> ProjectDefaultsService::saveGlobalLogoMeta(std::int64_t logoDurationMs, bool logoIsImage,
                                                                       std::optional<QString> logoPath,
                                                                       std::optional<StudioData> studio,
                                                                       std::optional<QString> logoThumbnailPath,
                                                                       double logoAspectRatio)
{
    std::function<bool(Json&)> change = [=](Json& store) {
        // The logo entry is built anew below, so the saved positions are copied out first; without
        // this, choosing another logo would lose them for every ratio. A logo entry or positions
        // map of the wrong type throws here and nothing is saved.
        Json previous = Json::object();
        if (const Json* old = optMap(store, "globalLogo")) {
            if (const Json* p = within("globalLogo", [&] { return optMap(*old, "positions"); }))
                previous = *p;
        }
        Json m = Json::object();
        m["logoPath"] = logoPath ? Json(ss(*logoPath)) : Json(nullptr);
        m["logoIsImage"] = logoIsImage;
        m["logoDurationMs"] = logoDurationMs;
        m["logoThumbnailPath"] = logoThumbnailPath ? Json(ss(*logoThumbnailPath)) : Json(nullptr);
        m["logoAspectRatio"] = logoAspectRatio;
        // Left out when not given, which also drops the studio data of the logo before it, since
        // nothing but the positions is carried over.
        if (studio)
            m["studio"] = studio->toJson();
        m["positions"] = std::move(previous);
        store["globalLogo"] = std::move(m);
        return true;
    };
    auto task = modify(change);
    co_return co_await std::move(task);
}

QCoro::Task<DefaultsStatus> ProjectDefaultsService::clearGlobalLogoPositions()
{
    std::function<bool(Json&)> change = [](Json& store) {
        const Json* logo = optMap(store, "globalLogo");
        // With no logo there is nothing to clear; false skips the write and the operation still
        // succeeds.
        if (!logo)
            return false;
        // optMap has shown that the entry is a map, so indexing into it cannot fail on its type.
        // It is reached through store because the pointer above is const.
        store["globalLogo"]["positions"] = Json::object();
        return true;
    };
    auto task = modify(change);
    co_return co_await std::move(task);
}

// Compares canonical paths, in which symbolic links and ".." are resolved, so a path that only
// looks as if it lay in the folder does not match. A canonical path is empty for something that
// does not exist, which gives false, as does a path that leads to a folder.
bool ProjectDefaultsService::isInsideFolder(const QString& path, const QString& folder)
{
    if (path.isEmpty() || folder.isEmpty())
        return false;
    const QFileInfo file(path);
    const QString resolvedFile = file.canonicalFilePath();
    const QString resolvedFolder = QFileInfo(folder).canonicalFilePath();
    if (resolvedFile.isEmpty() || resolvedFolder.isEmpty() || !QFileInfo(resolvedFile).isFile())
        return false;
    // The closing slash keeps a sibling with the same beginning out: "/data/app" must not match
    // "/data/app2/logo.png". A root folder already ends with one.
    const QString prefix = resolvedFolder.endsWith(QLatin1Char('/')) ? resolvedFolder : resolvedFolder + QLatin1Char('/');
    return resolvedFile.startsWith(prefix);
}

QCoro::Task<DefaultsStatus> ProjectDefaultsService::clearGlobalLogo()
{
    const Json store = co_await readAll();
    try {
        if (const Json* logo = optMap(store, "globalLogo")) {
            const QString folder = dataFolder();
            // Both paths are read before either file is removed, so a wrong-typed second path
            // fails the operation while both files are still there.
            const auto files = within("globalLogo", [&] {
                return std::vector<std::optional<QString>>{optString(*logo, "logoPath"),
                                                           optString(*logo, "logoThumbnailPath")};
            });
            for (const auto& f : files) {
                // Only files under the data folder are deleted; a logo that was picked from
                // elsewhere on the disk stays where it is.
                if (f && isInsideFolder(*f, folder))
                    QFile::remove(*f); // errors of a deletion are ignored
            }
        }
    } catch (const JsonReadError& e) {
        // Ends here on a wrong-typed logo entry, so that entry stays in the store.
        co_return DefaultsStatus{QString::fromStdString(e.what())};
    }
    // Erasing an absent key does nothing, so clearing twice succeeds as well.
    std::function<bool(Json&)> change = [](Json& store) {
        store.erase("globalLogo");
        return true;
    };
    auto task = modify(change);
    co_return co_await std::move(task);
}
