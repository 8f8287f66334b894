// Importing a model file as a new studio, and the engines' studio calls.
#include "app/services/live/live_studio_service.h"

#include "app/services/live/live_channel_call.h"
#include "app/services/live/live_preview_session.h"
#include "app/utils/json_reader.h"

#include <qcoro/qcorotask.h>

#include <QDir>
#include <QFileInfo>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <stdexcept>

namespace fs = std::filesystem;

namespace {

constexpr std::size_t kStudioEngineJsonMaxBytes = 16 * 1024 * 1024;

const QString& liveStudioOpenError()
{
    static const QString text = QStringLiteral("This file could not be opened as a 3D studio.");
    return text;
}

const QString& liveStudioSaveError()
{
    static const QString text = QStringLiteral("The studio could not be saved. Check the folder.");
    return text;
}

// The files a .gltf names outside itself ("data:" URIs excepted), as relative paths;
// nothing when one leaves the model's folder, is missing or clashes with a studio file.
std::optional<std::vector<fs::path>> liveStudioGltfParts(const fs::path& model)
{
    std::ifstream in(model, std::ios::binary);
    if (!in)
        return std::nullopt;
    std::ostringstream text;
    text << in.rdbuf();
    const std::optional<Json> doc = readJson(text.str(), 64 * 1024 * 1024);
    if (!doc || !doc->is_object())
        return std::nullopt;
    std::error_code ec;
    // Resolves links and ".." in the folder, as is done below for each part, so that the two paths
    // can be compared and a link leading out of the folder is refused.
    const fs::path base = fs::canonical(model.parent_path(), ec);
    if (ec)
        return std::nullopt;
    // Only the first component of a part is looked up here, so views/a.png is refused while
    // textures/views/a.png is not.
    static const std::set<std::string> reserved{"studio.json", "studio.json.tmp", "model.glb", "model.gltf",
                                                "views", "thumb.jpg", "thumb.jpg.tmp"};
    std::vector<fs::path> parts;
    for (const char* list : {"buffers", "images"}) {
        const auto entries = doc->find(list);
        if (entries == doc->end() || !entries->is_array())
            continue;
        for (const Json& entry : *entries) {
            if (!entry.is_object() || !entry.contains("uri") || !entry["uri"].is_string())
                continue;
            const std::string uri = entry["uri"].get<std::string>();
            if (uri.rfind("data:", 0) == 0)
                continue;
            // Normalised first: a/../b.bin becomes b.bin, and a ".." that is still in front means
            // the path climbs out of the folder.
            const fs::path relative = fs::path(uri).lexically_normal();
            if (uri.empty() || relative.is_absolute() || relative.empty() || *relative.begin() == ".."
                || reserved.count(relative.begin()->string()))
                return std::nullopt;
            const fs::path source = fs::canonical(base / relative, ec);
            if (ec || !fs::is_regular_file(source, ec))
                return std::nullopt;
            auto b = base.begin();
            auto s = source.begin();
            // Compared component by component, because as plain text /m/ab/x.bin would seem to lie
            // inside /m/a.
            for (; b != base.end(); ++b, ++s) {
                if (s == source.end() || *b != *s)
                    return std::nullopt;
            }
            parts.push_back(relative);
        }
    }
    return parts;
}

bool liveStudioIsGltf(const fs::path& model)
{
    // Only the text after the last dot counts, in any case, so Stage.v2.GLTF qualifies.
    return QFileInfo(QString::fromStdString(model.string())).suffix().toLower() == QLatin1String("gltf");
}

// Copies the model (and a .gltf's parts) into `folder`; the document's "model" name,
// or nothing.
std::optional<std::string> liveStudioCopyModel(const fs::path& model, const std::vector<fs::path>& parts,
                                               const fs::path& folder)
{
    // The folder must exist and hold no model yet, since copy_file refuses an existing target.
    // After a failure the files copied so far stay behind, and importModel() removes them with the
    // folder.
    std::error_code ec;
    if (!liveStudioIsGltf(model)) {
        if (!fs::copy_file(model, folder / "model.glb", ec) || ec)
            return std::nullopt;
        return std::string("model.glb");
    }
    if (!fs::copy_file(model, folder / "model.gltf", ec) || ec)
        return std::nullopt;
    for (const fs::path& part : parts) {
        const fs::path target = folder / part;
        if (fs::exists(target, ec))
            continue;   // the same file named twice
        // The error is not tested here: if the directory could not be made, the copy that follows
        // fails and reports it.
        fs::create_directories(target.parent_path(), ec);
        if (!fs::copy_file(model.parent_path() / part, target, ec) || ec)
            return std::nullopt;
    }
    return std::string("model.gltf");
}

QString liveStudioChannel(bool preview)
{
    return QString::fromLatin1(preview ? LivePreviewSession::kChannel : LiveChannelCall::programChannel());
}

// Folds failures into none: a call that throws, a reply that is not text, text that does not
// parse, or JSON that is no object. Callers need no try block of their own. Parameters are taken
// by value so that they live in the coroutine frame across the wait.
QCoro::Task<std::optional<Json>> liveStudioJsonCall(bool preview, QString method, engine::EncodableMap arguments)
{
    try {
        const LiveChannelCall::Outcome outcome
            = co_await LiveChannelCall::call(liveStudioChannel(preview), method, engine::EncodableValue(arguments));
        const std::string* text = outcome.value ? outcome.value->getIf<std::string>() : nullptr;
        if (!text)
            co_return std::nullopt;
        std::optional<Json> doc = readJson(*text, kStudioEngineJsonMaxBytes);
        if (!doc || !doc->is_object())
            co_return std::nullopt;
        co_return doc;
    } catch (...) {
        co_return std::nullopt;
    }
}

// Waits for the call to finish but drops its outcome, so a caller cannot tell a failed command
// from one that was carried out.
QCoro::Task<void> liveStudioCommand(bool preview, QString method, engine::EncodableMap arguments)
{
    try {
        co_await LiveChannelCall::call(liveStudioChannel(preview), method, engine::EncodableValue(arguments));
    } catch (...) {
    }
}

// Asks on the program channel, not the preview one, and wants "ok" to be the boolean true; facts
// without it count as a failed inspection.
QCoro::Task<std::optional<Json>> liveStudioInspectCall(engine::EncodableMap arguments)
{
    std::optional<Json> facts = co_await liveStudioJsonCall(false, QStringLiteral("studioInspect"), std::move(arguments));
    if (!facts || facts->value("ok", Json()) != true)
        co_return std::nullopt;
    co_return facts;
}

} // namespace

// Inspects the model and its parts before anything is written, then picks a free folder, copies
// the model and saves the document. A failed step reports through onError, which may be empty, and
// returns none; a candidate folder whose status cannot be read ends in an exception instead.
QCoro::Task<std::optional<QString>> LiveStudioService::importModel(QString file, QString name,
                                                                   std::function<void(const QString&)> onError)
{
    // Capturing the parameter by reference holds across co_await, because a coroutine's parameters
    // live in its frame.
    auto fail = [&onError](const QString& message) {
        if (onError)
            onError(message);
    };
    std::error_code ec;
    const fs::path model(file.toStdString());
    // Anything but a regular file (a FIFO would block the copy) is refused up front.
    if (file.isEmpty() || !fs::is_regular_file(model, ec)) {
        fail(liveStudioOpenError());
        co_return std::nullopt;
    }
    std::optional<Json> facts = co_await inspect(file);
    // A .gltf whose parts cannot all be copied into the studio would not load from it.
    std::optional<std::vector<fs::path>> parts = std::vector<fs::path>{};
    // Other formats keep the empty list from above, so parts without a value can only mean a .gltf
    // that cannot be copied whole.
    if (facts && liveStudioIsGltf(model))
        parts = liveStudioGltfParts(model);
    if (!facts || !parts) {
        fail(liveStudioOpenError());
        co_return std::nullopt;
    }
    const QString library = libraryFolder();
    if (library.isEmpty()) {
        fail(liveStudioSaveError());
        co_return std::nullopt;
    }
    const QString base = QDir(library).filePath(_safeName(name));
    QString candidate = base;
    // Tries Name, then Name 2, Name 3 and so on. symlink_status does not follow links, so a
    // dangling link counts as taken too.
    for (int n = 2; fs::symlink_status(fs::path(candidate.toStdString()), ec).type() != fs::file_type::not_found;
         ++n) {
        // An unreadable status is not "not found" either. If it came back for each candidate, the
        // loop would have no end, hence the exception.
        if (ec && ec != std::errc::no_such_file_or_directory)
            throw std::runtime_error("The studio folder could not be checked.");
        candidate = base + QStringLiteral(" %1").arg(n);
    }
    const fs::path folder(candidate.toStdString());
    fs::create_directories(folder.parent_path(), ec);
    // create_directory returns false for a folder that already exists, so one that appeared after
    // the loop's check is refused and not shared.
    if (ec || !fs::create_directory(folder, ec) || ec) {
        fail(liveStudioSaveError());
        co_return std::nullopt;
    }
    // The folder is removed on any failure; "studio.json" comes last, so a crash
    // leaves only a folder that the list does not show.
    const std::optional<std::string> copied = liveStudioCopyModel(model, *parts, folder);
    if (!copied) {
        fs::remove_all(folder, ec);
        fail(liveStudioSaveError());
        co_return std::nullopt;
    }
    Json doc = buildDefaultAsset(name, *facts);
    // Replaces the "model.glb" that buildDefaultAsset() enters, which would not match the file
    // copied for a .gltf.
    doc["model"] = *copied;
    try {
        save(candidate, doc);
    } catch (const std::exception&) {
        fs::remove_all(folder, ec);
        fail(liveStudioSaveError());
        co_return std::nullopt;
    }
    co_return candidate;
}

// The calls build their arguments outside any coroutine body (GCC 12 cannot keep the
// string-literal keys of an argument list in a coroutine frame).
QCoro::Task<std::optional<Json>> LiveStudioService::inspect(QString path)
{
    return liveStudioInspectCall(LiveChannelCall::args({{"path", path.toStdString()}}));
}

// Tied to the preview channel and the workspace window, as are setView() and status(); goShot()
// and playMotion() let the caller choose both.
QCoro::Task<std::optional<Json>> LiveStudioService::pick(double x, double y)
{
    return liveStudioJsonCall(true, QStringLiteral("studioPick"),
                              LiveChannelCall::args({{"win", kWorkspaceWindow}, {"x", x}, {"y", y}}));
}

QCoro::Task<void> LiveStudioService::setView(Json pose)
{
    // The replace handler substitutes invalid UTF-8. By default dump() would throw, and as it runs
    // before liveStudioCommand() is entered, the catch there would not see it.
    return liveStudioCommand(
        true, QStringLiteral("studioView"),
        LiveChannelCall::args({{"win", kWorkspaceWindow},
                               {"pose", pose.dump(-1, ' ', false, Json::error_handler_t::replace)}}));
}

QCoro::Task<std::optional<Json>> LiveStudioService::status()
{
    return liveStudioJsonCall(true, QStringLiteral("studioStatus"), LiveChannelCall::args({{"win", kWorkspaceWindow}}));
}

QCoro::Task<void> LiveStudioService::goShot(int win, QString shot, bool preview)
{
    return liveStudioCommand(preview, QStringLiteral("studioShot"),
                             LiveChannelCall::args({{"win", win}, {"shot", shot.toStdString()}, {"ms", -1}}));
}

QCoro::Task<void> LiveStudioService::playMotion(int win, QString id, bool preview, double fromSec, bool play)
{
    return liveStudioCommand(
        preview, QStringLiteral("studioMotion"),
        LiveChannelCall::args({{"win", win}, {"id", id.toStdString()}, {"from", fromSec}, {"play", play}}));
}
