/*
 * Keeps the program's fonts: reads the catalogue, downloads faces, caches them on disk and
 * registers them under a name with the toolkit and fontconfig. One shared state object holds all
 * of this, without a lock, so calls belong on one thread. Picker downloads pass through a queue
 * with a few slots; cacheFont and cacheFontVariant fetch directly and record their file in a
 * manifest. A face counts as present once its name is registered, and a name already registered is
 * not loaded again. Start with init, then the two load methods, so that lookups find the
 * catalogue, the cached files and the user's own fonts.
 */
#include "app/services/font_service.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFuture>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QPromise>
#include <QRawFont>
#include <QSaveFile>
#include <QTimer>

#include <fontconfig/fontconfig.h>
#include <nlohmann/json.hpp>
#include <qcoro/qcorofuture.h>
#include <qcoro/qcoronetworkreply.h>
#include <qcoro/qcorotask.h>

#include <algorithm>
#include <deque>
#include <memory>
#include <set>
#include <stdexcept>

#include "app/config/app_assets.h"
#include "app/config/env.h"
#include "app/utils/app_dirs.h"
#include "app/utils/app_logger.h"
#include "app/utils/atomic_json_file.h"
#include "app/utils/font_name_table.h"
#include "app/utils/json_reader.h"

namespace {

using Json = FontService::Json;

// Limits the picker queue only; cacheFont and cacheFontVariant call downloadBytes directly and
// take no slot.
constexpr int kMaxRunning = 3;
const QString kTag = QStringLiteral("FontService");

// One family with assets of its own. The weights are those to look for; registerPreloadedFonts and
// getFontBytes still check that each asset exists.
struct Preloaded {
    const char* family;
    QList<int> weights;
};

// Built on first use, so it does not depend on the order in which static objects are set up. The
// weights are in ascending order, which getFontBytes relies on when two of them are equally near.
const std::vector<Preloaded>& preloaded()
{
    static const std::vector<Preloaded> list{
        {"Poppins", {100, 200, 300, 400, 500, 600, 700, 800, 900}},
        {"Baloo2", {400, 500, 600, 700, 800}},
        {"Hind", {300, 400, 500, 600, 700}},
        {"Mukta", {200, 300, 400, 500, 600, 700, 800}},
        {"Tiro Devanagari Hindi", {400}},
    };
    return list;
}

// Families that ensureFontReadyForExport accepts without a download. The preloaded ones have to be
// here too: they register as "Hind|400" and the like, so a check for the bare name "Hind" would
// not find them.
const QStringList& systemFamilies()
{
    static const QStringList names{
        QStringLiteral("Arial"),   QStringLiteral("Helvetica"), QStringLiteral("Times New Roman"),
        QStringLiteral("Courier New"), QStringLiteral("Georgia"), QStringLiteral("Verdana"),
        QStringLiteral("Impact"),  QStringLiteral("Comic Sans MS"), QStringLiteral("Trebuchet MS"),
        QStringLiteral("Roboto"),  QStringLiteral("Baloo2"),    QStringLiteral("Hind"),
        QStringLiteral("Mukta"),   QStringLiteral("Poppins"),   QStringLiteral("Tiro Devanagari Hindi")};
    return names;
}

struct DownloadTask {
    QString name;
    QString url;
    int session = 0;
    bool preview = false;
    // Shared because a QPromise can only be moved, while a task is copied out of the queue and
    // into the download. Each way out of the queue has to finish it, or the callers awaiting it
    // would hang.
    std::shared_ptr<QPromise<void>> done;
};

// Everything the service remembers. resetForTesting assigns a new value into the same object, so
// references taken from st() stay valid across a co_await, though the contents may have changed.
struct FontState {
    std::vector<FontEntry> catalogue;
    // The indexes fit one particular catalogue, so init replaces both together.
    std::map<QString, std::vector<size_t>> bySubset; // subset -> catalogue indexes
    // Key to file path. The key is the bare family for the regular face and "family|variant" for
    // others, such as "Lora|700italic". An entry can outlive its file, so read it through
    // manifestFile.
    std::map<QString, QString> manifest;
    std::map<QString, FontFace> faces;               // registered name -> face
    std::map<QString, QByteArray> previewBytes;      // "<family>_preview" -> menu face
    // Names whose picker download failed; emptied by each new preview session.
    std::set<QString> failed;
    QList<CustomFontEntry> customFonts;
    std::deque<DownloadTask> queue;
    // Queued or running downloads by name, so a second request for a name waits for the first
    // instead of fetching it again.
    std::map<QString, QFuture<void>> pending;
    // Slots in use; raised in processQueue and lowered at the end of executeDownload.
    int running = 0;
    int session = 0;
    QString assetOverride;
    int httpTimeoutMs = 15000;
};

FontState& st()
{
    static FontState s;
    return s;
}

// Counts resets of the state: a download that was running when the state was reset
// finishes its promise and leaves the new state alone (its slot is not among the new
// state's running ones).
int& fontStateGeneration()
{
    // Kept outside FontState because a reset overwrites that object, while the count has to go on
    // rising.
    static int generation = 0;
    return generation;
}

// A missing key gives an empty list, but a value of another type throws, null included. Elements
// that are not text are kept in their JSON form, so the number 700 becomes "700".
QStringList textList(const Json& item, const char* key)
{
    QStringList out;
    if (!item.contains(key))
        return out;
    const Json& list = item[key];
    if (!list.is_array())
        throw std::invalid_argument(std::string("\"") + key + "\" is not a list");
    for (const Json& v : list)
        out << (v.is_string() ? QString::fromStdString(v.get<std::string>()) : QString::fromStdString(v.dump()));
    return out;
}

// A missing key and null both read as empty text; a value of another type throws. On an item that
// is no object, contains() is false, so the result is empty there too.
QString text(const Json& item, const char* key)
{
    if (!item.contains(key) || item[key].is_null())
        return QString();
    if (!item[key].is_string())
        throw std::invalid_argument(std::string("\"") + key + "\" is not text");
    return QString::fromStdString(item[key].get<std::string>());
}

// A font file starts with one of the sfnt tags; web fonts and error pages do not.
bool looksLikeFont(const QByteArray& bytes)
{
    // Twelve bytes is the length of the header that opens an sfnt file, so anything shorter cannot
    // be a font.
    if (bytes.size() < 12)
        return false;
    const QByteArray tag = bytes.left(4);
    // The first tag needs its length given: it begins with a zero byte, and as a plain C string it
    // would end there.
    return tag == QByteArray("\x00\x01\x00\x00", 4) || tag == "OTTO" || tag == "true" || tag == "ttcf";
}

QNetworkAccessManager* network()
{
    // The manager belongs to the application object and is deleted with it. The QPointer then
    // turns null, and the next call makes a new manager for the current application.
    static QPointer<QNetworkAccessManager> manager;
    if (!manager)
        manager = new QNetworkAccessManager(QCoreApplication::instance());
    return manager;
}

// One GET with the service's time limit; the body of a 200 answer, else nothing.
QCoro::Task<std::optional<QByteArray>> downloadBytes(QString url)
{
    // Catalogue addresses may be server paths, resolved against the backend's files.
    if (!url.isEmpty() && !Env::isAbsoluteUrl(url))
        url = Env::fileUrl(url).value_or(QString());
    // Reached both for an entry without an address and for a server path that could not be
    // resolved.
    if (url.isEmpty())
        co_return std::nullopt;
    QNetworkReply* reply = network()->get(QNetworkRequest(QUrl(url)));
    // deleteLater, since the coroutine may resume from within the reply's own finished signal,
    // where deleting the reply at once is not allowed.
    std::unique_ptr<QNetworkReply, void (*)(QNetworkReply*)> guard(reply, [](QNetworkReply* r) { r->deleteLater(); });
    QTimer limit;
    limit.setSingleShot(true);
    // The abort is posted to the reply rather than called inside the timer's signal. If the reply
    // is deleted first, Qt drops the posted call.
    QObject::connect(&limit, &QTimer::timeout, reply, [reply] {
        QMetaObject::invokeMethod(reply, &QNetworkReply::abort, Qt::QueuedConnection);
    });
    // The timer is not restarted as data arrives, so the limit covers the whole transfer and not
    // just a silent connection.
    limit.start(st().httpTimeoutMs);
    if (!reply->isFinished())
        co_await qCoro(reply).waitForFinished();
    // Without an HTTP answer, as after an abort, the attribute is unset and the status reads 0,
    // which fails the test below.
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (status != 200 || reply->error() != QNetworkReply::NoError) {
        qDebug().noquote() << "FontService._downloadBytes error:" << url << status << reply->errorString();
        co_return std::nullopt;
    }
    co_return reply->readAll();
}

// Writes a downloaded face under a temporary name, renames it into place and registers
// it; a body that is no font leaves nothing behind.
bool storeAndRegister(const QString& name, const QString& path, const QByteArray& bytes)
{
    if (!looksLikeFont(bytes)) {
        AppLogger::warn(kTag, QStringLiteral("Not a font file for ") + name);
        return false;
    }
    QDir().mkpath(QFileInfo(path).path());
    QSaveFile out(path);
    // A short write returns before commit, so an earlier file at this path stays as it was.
    if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size() || !out.commit())
        return false;
    if (FontService::registerFontFile(name, path))
        return true;
    // The first bytes looked right but the toolkit could not load the face. The file goes, so that
    // no later start finds it.
    QFile::remove(path);
    return false;
}

QCoro::Task<void> saveManifestEntry(QString key, QString path)
{
    // Memory is updated before the file, so manifestFile sees the new entry while the write is
    // still under way.
    st().manifest[key] = path;
    auto task = AtomicJsonFile::update(FontService::manifestPath(), [key, path](Json& doc) {
        // A manifest holding something other than an object is started afresh, because setting a
        // key on an array or on text would throw.
        if (!doc.is_object())
            doc = Json::object();
        doc[key.toStdString()] = path.toStdString();
        return true;
    });
    co_await task;
}

bool fontFileExists(const QString& path)
{
    return !path.isEmpty() && QFileInfo(path).isFile();
}

// Empty when the key is unknown or its file has gone, so callers treat a deleted cache file like
// one never fetched.
QString manifestFile(const QString& key)
{
    const auto it = st().manifest.find(key);
    return it != st().manifest.end() && fontFileExists(it->second) ? it->second : QString();
}

// Nothing means the file could not be opened; an empty file still gives an empty array.
std::optional<QByteArray> readBytes(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return std::nullopt;
    return f.readAll();
}

void processQueue();

// One picker download: a regular face goes to a file in the private temporary folder
// and is registered from there; a menu face is kept in memory as a raw font only.
QCoro::Task<void> executeDownload(DownloadTask task)
{
    FontState& s = st();
    // Taken before the first suspension. If it differs afterwards, the state was reset while the
    // download ran, and the slot and pending entry of this task no longer exist.
    const int generation = fontStateGeneration();
    try {
        if (!FontService::isFontRegistered(task.name) && task.session == s.session) {
            const std::optional<QByteArray> bytes = co_await downloadBytes(task.url);
            // Only the promise is settled here. Lowering the new state's running count for a slot
            // it never gave out would let too many downloads start.
            if (generation != fontStateGeneration()) {
                task.done->finish();
                co_return;
            }
            bool ok = false;
            if (bytes && looksLikeFont(*bytes)) {
                if (task.preview) {
                    // Loaded once at 16 pixels just to prove the bytes usable; previewFont builds
                    // the face again at the size it is asked for.
                    ok = QRawFont(*bytes, 16).isValid();
                    if (ok) {
                        s.previewBytes[task.name] = *bytes;
                        FontStateNotifier::instance().raise();
                    }
                } else {
                    const QString dir = AppDirs::cacheSubDirSync(QStringLiteral("font_previews"));
                    // The regular face is registered under the bare family name. It gets no
                    // manifest entry, so loadCachedFonts does not bring it back at the next start.
                    ok = !dir.isEmpty() &&
                         storeAndRegister(task.name, dir + QLatin1Char('/') + FontService::safeName(task.name) + QStringLiteral(".ttf"), *bytes);
                }
            }
            if (!ok) {
                s.failed.insert(task.name);
                FontStateNotifier::instance().raise();
            }
        }
    } catch (const std::exception& e) {
        qDebug().noquote() << "FontService download error [" + task.name + "]:" << e.what();
        if (generation == fontStateGeneration()) {
            s.failed.insert(task.name);
            FontStateNotifier::instance().raise();
        }
    }
    task.done->finish();
    if (generation != fontStateGeneration())
        co_return;
    // The slot and the name are released before the queue is looked at again, otherwise the next
    // waiting task would find no free slot.
    --s.running;
    s.pending.erase(task.name);
    processQueue();
}

void processQueue()
{
    FontState& s = st();
    // Both conditions are read anew each time round, because executeDownload can finish without
    // suspending, for example on an empty address, and then calls this function from inside the
    // loop.
    while (s.running < kMaxRunning && !s.queue.empty()) {
        DownloadTask task = s.queue.front();
        s.queue.pop_front();
        // A task from an older session is dropped without a download. Its promise is still
        // finished, so the caller wakes up and finds no face registered.
        if (task.session == s.session) {
            ++s.running;
            executeDownload(task); // finishes the task's promise itself and never fails
        } else {
            task.done->finish();
            s.pending.erase(task.name);
        }
    }
}

// Weight class and italic bit of the face's OS/2 table (the toolkit's own answer only
// tells bold from regular).
std::pair<int, bool> weightAndItalic(const QRawFont& raw)
{
    // Reading the italic bit touches bytes 62 and 63, so a table under 64 bytes falls back to the
    // toolkit's answer, which is reduced here to 400 or 700.
    const QByteArray os2 = raw.isValid() ? raw.fontTable("OS/2") : QByteArray();
    if (os2.size() < 64)
        return {raw.isValid() && raw.weight() >= QFont::Bold ? 700 : 400, raw.isValid() && raw.style() != QFont::StyleNormal};
    // Font tables store the high byte first: the bytes 0x02 0xBC give 2 * 256 + 188 = 700. The
    // weight class is at offset 4, and bit 0 of the field at 62 marks italic.
    const auto u16 = [&](int at) { return (static_cast<uchar>(os2[at]) << 8) | static_cast<uchar>(os2[at + 1]); };
    return {u16(4), (u16(62) & 1) != 0};
}

} // namespace

// ---- FontEntry ----------------------------------------------------------------------

QString FontEntry::regularUrl() const
{
    const QString regular = fileFor(QStringLiteral("regular"));
    if (!regular.isEmpty())
        return regular;
    // A family without a "regular" file, say one with "700" alone, is shown with the first file it
    // lists.
    return files.empty() ? QString() : files.front().second;
}

QString FontEntry::fileFor(const QString& variant) const
{
    for (const auto& [name, url] : files)
        if (name == variant)
            return url;
    return QString();
}

// A field of the wrong type throws, and init then gives up the whole catalogue. A missing family
// only leaves the name empty, and init skips that entry.
FontEntry FontEntry::fromJson(const Json& item)
{
    if (!item.is_object())
        throw std::invalid_argument("a catalogue entry is not an object");
    FontEntry e;
    e.family = text(item, "family");
    e.menu = text(item, "menu");
    text(item, "category"); // accepted, not kept
    e.variants = textList(item, "variants");
    e.subsets = textList(item, "subsets");
    if (item.contains("files")) {
        if (!item["files"].is_object())
            throw std::invalid_argument("\"files\" is not a map");
        for (const auto& [variant, url] : item["files"].items())
            e.files.emplace_back(QString::fromStdString(variant),
                                 url.is_string() ? QString::fromStdString(url.get<std::string>()) : QString::fromStdString(url.dump()));
    }
    return e;
}

// ---- notifier -----------------------------------------------------------------------

FontStateNotifier& FontStateNotifier::instance()
{
    static FontStateNotifier notifier;
    return notifier;
}

// The value rises with each call, so two signals in a row never carry the same number and a
// listener that compares values sees every change.
void FontStateNotifier::raise()
{
    ++value_;
    emit changed(value_);
}

// ---- paths and names ------------------------------------------------------------------

QString FontService::fontsCacheDir()
{
    return AppDirs::files() + QStringLiteral("/cache/fonts");
}

QString FontService::customFontsDir()
{
    return fontsCacheDir() + QStringLiteral("/custom");
}

QString FontService::manifestPath()
{
    return fontsCacheDir() + QStringLiteral("/font_manifest.json");
}

QString FontService::catalogueAssetPath()
{
    if (!st().assetOverride.isEmpty())
        return st().assetOverride;
    return AppAssets::path(QStringLiteral("assets/fonts.json"));
}

// Replaces each character other than an ASCII letter, a digit or an underscore, so "Tiro
// Devanagari Hindi" becomes "Tiro_Devanagari_Hindi". Path separators and dots are replaced as
// well, so the result is a single file name part.
QString FontService::safeName(const QString& family)
{
    QString out = family;
    for (QChar& c : out)
        if (!(c.isLetterOrNumber() && c.unicode() < 128) && c != QLatin1Char('_'))
            c = QLatin1Char('_');
    return out;
}

bool FontService::isPreloadedFamily(const QString& family)
{
    return std::any_of(preloaded().begin(), preloaded().end(),
                       [&](const Preloaded& p) { return family == QLatin1String(p.family); });
}

bool FontService::isSystemFamily(const QString& family)
{
    return systemFamilies().contains(family);
}

// Builds the path without checking that the asset exists; callers do that. Spaces are dropped and
// a weight outside the table counts as 400. Poppins at 700 italic gives "Poppins-BoldItalic.ttf",
// at 400 italic "Poppins-Italic.ttf" and at 450 upright "Poppins-Regular.ttf".
QString FontService::preloadedAssetPath(const QString& family, int weight, bool italic)
{
    if (!isPreloadedFamily(family))
        return QString();
    static const std::map<int, QString> kWeightNames{
        {100, QStringLiteral("Thin")},    {200, QStringLiteral("ExtraLight")}, {300, QStringLiteral("Light")},
        {400, QStringLiteral("Regular")}, {500, QStringLiteral("Medium")},     {600, QStringLiteral("SemiBold")},
        {700, QStringLiteral("Bold")},    {800, QStringLiteral("ExtraBold")},  {900, QStringLiteral("Black")}};
    const auto it = kWeightNames.find(weight);
    const int w = it == kWeightNames.end() ? 400 : weight;
    const QString weightName = kWeightNames.at(w);
    QString name = QString(family).remove(QLatin1Char(' '));
    if (italic)
        name += w == 400 ? QStringLiteral("-Italic") : QLatin1Char('-') + weightName + QStringLiteral("Italic");
    else
        name += QLatin1Char('-') + weightName;
    return QStringLiteral("assets/preloaded_fonts/") + name + QStringLiteral(".ttf");
}

// ---- registration --------------------------------------------------------------------

bool FontService::registerFontFile(const QString& name, const QString& path)
{
    FontState& s = st();
    // A known name succeeds without a look at the path. To load another file under the same name,
    // erase it from faces first, as cacheFont and addCustomFont do.
    if (s.faces.count(name))
        return true;
    const int id = QFontDatabase::addApplicationFont(path);
    const QStringList families = id < 0 ? QStringList() : QFontDatabase::applicationFontFamilies(id);
    if (families.isEmpty()) {
        qDebug().noquote() << "FontService._registerFont error [" + name + "]: not a usable font" << path;
        return false;
    }
    // The native text layer finds the same file through fontconfig.
    FcConfigAppFontAddFile(FcConfigGetCurrent(), reinterpret_cast<const FcChar8*>(QFile::encodeName(path).constData()));
    const auto [weight, italic] = weightAndItalic(QRawFont(path, 16));
    // The toolkit's own family name is stored because it can differ from the name the face is
    // registered under; drawing code needs the former.
    s.faces[name] = {families.first(), weight, italic, path};
    FontStateNotifier::instance().raise();
    return true;
}

// Registers each face under a name with weight and style, such as "Poppins|700" or
// "Poppins|700italic". Weights and italics without an asset are passed over.
void FontService::registerPreloadedFonts()
{
    for (const Preloaded& p : preloaded())
        for (const bool italic : {false, true})
            for (const int weight : p.weights) {
                const QString asset = preloadedAssetPath(QLatin1String(p.family), weight, italic);
                if (AppAssets::exists(asset))
                    registerFontFile(QString::fromLatin1(p.family) + QLatin1Char('|') + QString::number(weight) +
                                         (italic ? QStringLiteral("italic") : QString()),
                                     AppAssets::path(asset));
            }
}

// Also true for a menu face held in memory, under its "_preview" name. face() returns nothing for
// such a name; previewFont is the one to ask.
bool FontService::isFontRegistered(const QString& name)
{
    return st().faces.count(name) > 0 || st().previewBytes.count(name) > 0;
}

bool FontService::isFontFailed(const QString& name)
{
    return st().failed.count(name) > 0;
}

QStringList FontService::registeredFamilies()
{
    QStringList names;
    for (const auto& [name, face] : st().faces)
        names << name;
    return names;
}

std::optional<FontFace> FontService::face(const QString& name)
{
    const auto it = st().faces.find(name);
    if (it == st().faces.end())
        return std::nullopt;
    return it->second;
}

std::optional<QRawFont> FontService::previewFont(const QString& name, qreal pixelSize)
{
    const auto it = st().previewBytes.find(name);
    if (it == st().previewBytes.end())
        return std::nullopt;
    return QRawFont(it->second, pixelSize);
}

// ---- start-up ------------------------------------------------------------------------

QCoro::Task<void> FontService::init()
{
    FontState& s = st();
    try {
        QFile f(catalogueAssetPath());
        if (!f.open(QIODevice::ReadOnly))
            throw std::runtime_error(("cannot open " + f.fileName()).toStdString());
        const QByteArray bytes = f.readAll();
        JsonReadFailure failure;
        const std::optional<Json> read = readJson(bytes, kJsonFileCap, &failure);
        if (!read)
            throw std::runtime_error("the catalogue is " + (failure.reason + QLatin1Char(' ') + failure.detail).toStdString());
        const Json& doc = *read;
        if (!doc.is_object())
            throw std::runtime_error("the catalogue is not a JSON object");
        // Entries and index are built in local variables and moved into the state only when
        // complete, so an error midway leaves the earlier catalogue in use.
        std::vector<FontEntry> entries;
        if (doc.contains("items")) {
            if (!doc["items"].is_array())
                throw std::runtime_error("\"items\" is not a list");
            for (const Json& item : doc["items"]) {
                FontEntry e = FontEntry::fromJson(item);
                if (!e.family.isEmpty())
                    entries.push_back(std::move(e));
            }
        }
        std::map<QString, std::vector<size_t>> bySubset;
        for (size_t i = 0; i < entries.size(); ++i)
            for (const QString& subset : entries[i].subsets)
                bySubset[subset].push_back(i);
        s.catalogue = std::move(entries);
        s.bySubset = std::move(bySubset);
        qDebug().noquote() << QStringLiteral("FontService: loaded %1 fonts, %2 subsets").arg(s.catalogue.size()).arg(s.bySubset.size());
    } catch (const std::exception& e) {
        qDebug().noquote() << "FontService.init() error:" << e.what();
    }
    // Outside the try block, so the shipped faces are available even when the catalogue cannot be
    // read.
    registerPreloadedFonts();
    co_return;
}

QCoro::Task<void> FontService::loadCachedFonts()
{
    FontState& s = st();
    try {
        const QString path = manifestPath();
        if (!QFileInfo::exists(path))
            co_return;
        const Json doc = co_await AtomicJsonFile::read(path);
        if (!doc.is_object())
            throw std::runtime_error("the manifest is not a JSON object");
        std::map<QString, QString> manifest;
        for (const auto& [key, value] : doc.items())
            if (value.is_string()) // a malformed element is skipped
                manifest[QString::fromStdString(key)] = QString::fromStdString(value.get<std::string>());
        // Entries whose file is missing stay in the manifest but are not registered; a later
        // cacheFont fetches them again and overwrites the path.
        s.manifest = manifest;
        for (const auto& [key, file] : manifest)
            if (fontFileExists(file))
                registerFontFile(key, file);
        qDebug().noquote() << QStringLiteral("FontService: loaded %1 cached fonts").arg(manifest.size());
    } catch (const std::exception& e) {
        qDebug().noquote() << "FontService.loadCachedFonts error:" << e.what();
    }
}

QCoro::Task<void> FontService::loadCustomFonts()
{
    FontState& s = st();
    try {
        const QString path = customFontsDir() + QStringLiteral("/custom_fonts.json");
        if (!QFileInfo::exists(path))
            co_return;
        const Json doc = co_await AtomicJsonFile::read(path);
        if (!doc.is_array())
            throw std::runtime_error("the custom font list is not a JSON array");
        QList<CustomFontEntry> list;
        for (const Json& element : doc) {
            CustomFontEntry e;
            try {
                e.family = text(element, "family");
                e.fileName = text(element, "fileName");
                e.filePath = text(element, "filePath");
                e.addedAt = QDateTime::fromString(text(element, "addedAt"), Qt::ISODateWithMs);
            } catch (const std::invalid_argument&) {
                continue; // a malformed element is skipped, never the whole list
            }
            // An element that is no object gets through the reads above with empty fields instead
            // of an exception, so it is turned away here.
            if (!element.is_object())
                continue;
            // A missing or unreadable date does not cost the user the font; the time of loading
            // stands in for it.
            if (!e.addedAt.isValid())
                e.addedAt = QDateTime::currentDateTime();
            list.push_back(e);
        }
        s.customFonts = list;
        for (const CustomFontEntry& e : list)
            if (fontFileExists(e.filePath))
                registerFontFile(e.family, e.filePath);
        qDebug().noquote() << QStringLiteral("FontService: loaded %1 custom fonts").arg(list.size());
    } catch (const std::exception& e) {
        qDebug().noquote() << "FontService.loadCustomFonts error:" << e.what();
    }
}

namespace {

// Writes the complete list each time. It is copied into JSON before the first suspension, so later
// changes to the state do not mix into this write. A failure is only logged, and the font stays
// usable until the program ends.
QCoro::Task<void> saveCustomFonts()
{
    Json list = Json::array();
    for (const CustomFontEntry& e : st().customFonts)
        list.push_back({{"family", e.family.toStdString()},
                        {"fileName", e.fileName.toStdString()},
                        {"filePath", e.filePath.toStdString()},
                        {"addedAt", e.addedAt.toString(Qt::ISODateWithMs).toStdString()}});
    try {
        const QString path = FontService::customFontsDir() + QStringLiteral("/custom_fonts.json");
        co_await AtomicJsonFile::write(path, list);
    } catch (const std::exception& e) {
        qDebug().noquote() << "FontService._saveCustomManifest error:" << e.what();
    }
}

} // namespace

// Copies the user's file into the custom folder, registers the copy and lists it. A family already
// listed returns its existing entry without copying anything. Nothing is returned when the file
// cannot be read, is no font, has no usable name or does not load.
QCoro::Task<std::optional<CustomFontEntry>> FontService::addCustomFont(QString path)
{
    FontState& s = st();
    try {
        QFile in(path);
        if (!in.open(QIODevice::ReadOnly))
            co_return std::nullopt;
        const QByteArray bytes = in.readAll();
        const FontNameTable::Kind kind = FontNameTable::kindOf(bytes);
        if (kind == FontNameTable::Kind::none)
            co_return std::nullopt;
        // The name stored inside the font comes first; the file name serves only when the font
        // gives none.
        const QString family = FontNameTable::family(bytes).value_or(FontNameTable::familyFromFileName(path));
        if (family.isEmpty())
            co_return std::nullopt;
        for (const CustomFontEntry& e : s.customFonts)
            if (e.family == family)
                co_return e;
        const QDateTime now = QDateTime::currentDateTime();
        // A collection is recognised by its content, whatever the file is called. For a single
        // font only the ending tells otf from ttf, and any other ending is saved as ttf.
        const QString extension = kind == FontNameTable::Kind::collection ? QStringLiteral("ttc")
                                  : path.toLower().endsWith(QStringLiteral(".otf")) ? QStringLiteral("otf")
                                                                                     : QStringLiteral("ttf");
        // The time in milliseconds keeps copies apart: "My Font" added at 1000 ms is stored as
        // "My_Font_1000.ttf", and adding it again after a removal gives a new path.
        const QString copy = customFontsDir() + QLatin1Char('/') + safeName(family) + QLatin1Char('_') +
                             QString::number(now.toMSecsSinceEpoch()) + QLatin1Char('.') + extension;
        QDir().mkpath(customFontsDir());
        QSaveFile out(copy);
        if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size() || !out.commit())
            throw std::runtime_error("cannot write " + copy.toStdString());
        s.faces.erase(family); // a family removed earlier registers again
        if (!registerFontFile(family, copy)) {
            QFile::remove(copy); // a damaged font is neither kept nor listed
            co_return std::nullopt;
        }
        const CustomFontEntry entry{family, FontNameTable::fileNameOf(path), copy, now};
        s.customFonts.push_back(entry);
        co_await saveCustomFonts();
        FontStateNotifier::instance().raise();
        co_return entry;
    } catch (const std::exception& e) {
        qDebug().noquote() << "FontService.addCustomFont error:" << e.what();
    }
    co_return std::nullopt;
}

QCoro::Task<void> FontService::removeCustomFont(QString family)
{
    FontState& s = st();
    const auto it = std::find_if(s.customFonts.begin(), s.customFonts.end(),
                                 [&](const CustomFontEntry& e) { return e.family == family; });
    if (it == s.customFonts.end())
        co_return;
    // The file goes first because the path lives in the entry that the next line erases.
    QFile::remove(it->filePath);
    s.customFonts.erase(it);
    s.faces.erase(family);
    co_await saveCustomFonts();
    FontStateNotifier::instance().raise();
}

QList<CustomFontEntry> FontService::customFonts()
{
    return st().customFonts;
}

// ---- catalogue -----------------------------------------------------------------------

const std::vector<FontEntry>& FontService::catalogue()
{
    return st().catalogue;
}

// The pointers lead into the catalogue's own storage, so they hold only until init or a reset
// replaces it. An unknown subset gives an empty list.
std::vector<const FontEntry*> FontService::fontsForSubset(const QString& subset)
{
    std::vector<const FontEntry*> out;
    const auto it = st().bySubset.find(subset);
    if (it != st().bySubset.end())
        for (const size_t i : it->second)
            out.push_back(&st().catalogue[i]);
    return out;
}

QStringList FontService::familiesFor(const QString& subset)
{
    QStringList names;
    for (const FontEntry* e : fontsForSubset(subset))
        names << e->family;
    return names;
}

const FontEntry* FontService::findEntry(const QString& family)
{
    for (const FontEntry& e : st().catalogue)
        if (e.family == family)
            return &e;
    return nullptr;
}

const std::map<QString, QString>& FontService::manifest()
{
    return st().manifest;
}

// ---- picker downloads ----------------------------------------------------------------

int FontService::startNewPreviewSession()
{
    FontState& s = st();
    ++s.session;
    // Finishing the promises wakes the callers that wait for queued fonts; they return without a
    // face. Downloads already running are left to complete and keep their slots and pending
    // entries.
    for (DownloadTask& task : s.queue) {
        task.done->finish();
        s.pending.erase(task.name);
    }
    s.queue.clear();
    s.failed.clear();
    return s.session;
}

int FontService::previewSession()
{
    return st().session;
}

// Returns once the download has ended, whether or not it worked, so the caller checks
// isFontRegistered or isFontFailed afterwards. A request for a name already pending joins that
// download, even if it was started in an earlier session.
QCoro::Task<void> FontService::ensureFontReady(FontEntry entry, int session, bool preview)
{
    FontState& s = st();
    const QString name = preview ? entry.family + QStringLiteral("_preview") : entry.family;
    if (isFontRegistered(name))
        co_return;
    QFuture<void> done;
    if (const auto it = s.pending.find(name); it != s.pending.end()) {
        done = it->second;
    } else {
        auto promise = std::make_shared<QPromise<void>>();
        promise->start();
        done = promise->future();
        // Has to be entered before processQueue runs. A download that ends at once erases its name
        // there; entered later, the finished future would stay and keep every later request from
        // downloading.
        s.pending[name] = done;
        s.queue.push_back({name, preview ? entry.menu : entry.regularUrl(), session, preview, promise});
        processQueue();
    }
    if (!done.isFinished())
        co_await done;
}

// ---- disk cache ----------------------------------------------------------------------

QCoro::Task<void> FontService::cacheFont(FontEntry entry)
{
    try {
        // All three must hold: listed, registered and still on disk. A face registered by the
        // picker alone is therefore fetched again, this time into the lasting cache.
        if (st().manifest.count(entry.family) && isFontRegistered(entry.family) && fontFileExists(manifestFile(entry.family)))
            co_return;
        const std::optional<QByteArray> bytes = co_await downloadBytes(entry.regularUrl());
        if (!bytes)
            co_return;
        const QString path = fontsCacheDir() + QLatin1Char('/') + safeName(entry.family) + QStringLiteral(".ttf");
        st().faces.erase(entry.family); // a re-fetched file registers again
        if (!storeAndRegister(entry.family, path, *bytes))
            co_return;
        co_await saveManifestEntry(entry.family, path);
    } catch (const std::exception& e) {
        qDebug().noquote() << "FontService.cacheFont error [" + entry.family + "]:" << e.what();
    }
}

QCoro::Task<void> FontService::cacheFontVariant(FontEntry entry, QString variant)
{
    const QString key = entry.family + QLatin1Char('|') + variant;
    try {
        const QString url = entry.fileFor(variant);
        if (url.isEmpty() || (st().manifest.count(key) && isFontRegistered(key)))
            co_return;
        // The file is there from an earlier run but not registered yet, so no download is needed.
        if (const QString cached = manifestFile(key); !cached.isEmpty()) {
            registerFontFile(key, cached);
            co_return;
        }
        const std::optional<QByteArray> bytes = co_await downloadBytes(url);
        if (!bytes)
            co_return;
        const QString path = fontsCacheDir() + QLatin1Char('/') + safeName(entry.family) + QLatin1Char('_') + variant +
                             QStringLiteral(".ttf");
        if (!storeAndRegister(key, path, *bytes))
            co_return;
        co_await saveManifestEntry(key, path);
    } catch (const std::exception& e) {
        qDebug().noquote() << "FontService.cacheFontVariant error [" + key + "]:" << e.what();
    }
}

// For the variants "regular", "italic", "700" and "700italic" the result is {400, 700}: italics
// are skipped and "regular" counts as 400. A family in neither list is offered 400 and 700.
QList<int> FontService::getWeightsForFamily(const QString& family)
{
    for (const Preloaded& p : preloaded())
        if (family == QLatin1String(p.family))
            return p.weights;
    const FontEntry* entry = findEntry(family);
    if (!entry)
        return {400, 700};
    QList<int> weights;
    for (const QString& v : entry->variants) {
        if (v.contains(QStringLiteral("italic")))
            continue;
        bool ok = false;
        const int w = v == QStringLiteral("regular") ? 400 : v.toInt(&ok);
        // toInt is not called for "regular", so ok stays false there and the name has to be tested
        // again. Text that is no number is dropped.
        if ((ok || v == QStringLiteral("regular")) && w > 0 && !weights.contains(w))
            weights << w;
    }
    std::sort(weights.begin(), weights.end());
    // A family with italic faces only still has its regular weight to offer.
    if (weights.isEmpty())
        weights << 400;
    return weights;
}

QCoro::Task<void> FontService::ensureFontReadyForExport(QString family)
{
    if (isSystemFamily(family) || isFontRegistered(family))
        co_return;
    // A cached file that no longer loads does not end the search; the catalogue download below is
    // tried next.
    if (const QString cached = manifestFile(family); !cached.isEmpty() && registerFontFile(family, cached))
        co_return;
    if (const FontEntry* entry = findEntry(family)) {
        // A copy, because the pointer leads into the catalogue, which may be replaced while the
        // download is awaited.
        const FontEntry copy = *entry;
        co_await cacheFont(copy);
    }
    if (!isFontRegistered(family))
        AppLogger::warn(kTag, QStringLiteral("No face for \"%1\"; its text is drawn with the fallback face").arg(family));
}

// Searches the shipped assets, then the user's fonts, then the cached variant, then the cached
// regular face. It never downloads, so call ensureFontReadyForExport or one of the cache methods
// first.
std::optional<QByteArray> FontService::getFontBytes(const QString& family, bool italic, int weight)
{
    if (isPreloadedFamily(family)) {
        // A weight that is not shipped takes the nearest shipped one.
        QList<int> weights = getWeightsForFamily(family);
        // The sort is stable, so the lighter of two equally near weights wins: asked for 450, Hind
        // tries 400 before 500. For 900 it starts with 700, its heaviest.
        std::stable_sort(weights.begin(), weights.end(),
                         [weight](int a, int b) { return std::abs(a - weight) < std::abs(b - weight); });
        for (const int w : weights) {
            const QString asset = preloadedAssetPath(family, w, italic);
            if (AppAssets::exists(asset))
                return readBytes(AppAssets::path(asset));
            // Only the nearest weight is logged, so a family without italics does not write a line
            // for each weight it has.
            if (w == weights.front())
                qDebug().noquote() << "FontService.getFontBytes: asset not found" << asset;
        }
    }
    // A custom family has a single file, which answers for every weight and slant. One that cannot
    // be read lets the search go on.
    for (const CustomFontEntry& e : st().customFonts)
        if (e.family == family && fontFileExists(e.filePath))
            if (auto bytes = readBytes(e.filePath))
                return bytes;
    // The keys match those of cacheFontVariant: italic 400 is "family|italic", italic 700 is
    // "family|700italic" and upright 700 is "family|700". Upright 400 leaves the key empty and
    // goes straight to the bare family below.
    QString key;
    if (italic)
        key = weight == 400 ? family + QStringLiteral("|italic") : family + QStringLiteral("|%1italic").arg(weight);
    else if (weight != 400)
        key = family + QStringLiteral("|%1").arg(weight);
    if (!key.isEmpty())
        if (const QString file = manifestFile(key); !file.isEmpty())
            return readBytes(file);
    if (const QString file = manifestFile(family); !file.isEmpty())
        return readBytes(file);
    return std::nullopt;
}

namespace {

// A family without a file of ours (a system family, or one no font provides): the face
// fontconfig picks for it, so the engine draws the face the desk shows.
LiveFontSource liveFontFromFontconfig(const QString& family)
{
    LiveFontSource out;
    FcPattern* pattern = FcPatternCreate();
    if (!pattern)
        return out;
    const QByteArray name = family.toUtf8();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(name.constData()));
    FcPatternAddInteger(pattern, FC_WEIGHT, FC_WEIGHT_BOLD);
    FcPatternAddInteger(pattern, FC_SLANT, FC_SLANT_ROMAN);
    // Both substitutions must come before FcFontMatch: the first applies the configured aliases,
    // the second fills in what the pattern leaves open.
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    if (FcPattern* match = FcFontMatch(nullptr, pattern, &result)) {
        FcChar8* file = nullptr;
        int weight = FC_WEIGHT_REGULAR;
        if (FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch && file && *file) {
            FcPatternGetInteger(match, FC_WEIGHT, 0, &weight);
            // The file text belongs to the match, so it is copied before the pattern is destroyed.
            out.path = QStringLiteral("file:") + QString::fromUtf8(reinterpret_cast<const char*>(file));
            // Fontconfig counts weights on its own scale, where bold is 200, so the value is
            // converted before the comparison with 700. Bold was only a wish; the face found may
            // be lighter.
            out.bold = FcWeightToOpenType(weight) >= 700;
        }
        FcPatternDestroy(match);
    }
    FcPatternDestroy(pattern);
    return out;
}

} // namespace

// Takes the first name of a comma list, so "Hind, Arial" looks for "Hind", and prefers a bold
// face. The prefix "file:" or "asset:" tells where the path leads, and the flag whether the face
// is itself bold. With only a regular file cached, the flag is false.
LiveFontSource FontService::liveFontSource(const QString& fontFamily)
{
    const QString family = fontFamily.section(QLatin1Char(','), 0, 0).trimmed();
    if (family.isEmpty())
        return {};
    if (const QString bold = manifestFile(family + QStringLiteral("|700")); !bold.isEmpty())
        return {QStringLiteral("file:") + bold, true};
    if (isPreloadedFamily(family))
        return {QStringLiteral("asset:") + preloadedAssetPath(family, 700, false), true};
    if (const QString regular = manifestFile(family); !regular.isEmpty())
        return {QStringLiteral("file:") + regular, false};
    return liveFontFromFontconfig(family);
}

// ---- tests ---------------------------------------------------------------------------

void FontService::setCatalogueAssetForTesting(const QString& path)
{
    st().assetOverride = path;
}

void FontService::setHttpTimeoutForTesting(int ms)
{
    st().httpTimeoutMs = ms;
}

// Queued promises are finished before the state is dropped, so no caller is left waiting. The
// catalogue override survives, while the time limit returns to its default. Raising the generation
// makes downloads still running leave the new state alone.
void FontService::resetForTesting()
{
    const QString keep = st().assetOverride;
    FontState& s = st();
    for (DownloadTask& task : s.queue)
        task.done->finish();
    s = FontState{};
    s.assetOverride = keep;
    ++fontStateGeneration();
}
