/*
 * Writes, lists and opens .mbvt packages. The plain header carries the section lengths, so pack
 * enciphers the manifest before it writes the header, and unpack checks those lengths against the
 * file before it reads the sections in the same order. Listing stops after the header and
 * thumbnail and needs no key. open runs unpack on a worker and hands out the deciphered video's
 * cache path with a manifest whose outside paths have been filtered. Both writers go through a
 * temporary file, so an interrupted run leaves no partial file under the final name.
 */
#include "app/services/live/mbvt_store.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QtConcurrent/QtConcurrentRun>

#include <openssl/evp.h>
#include <openssl/rand.h>
#include <qcoro/qcorofuture.h>
#include <qcoro/qcorotask.h>

#include <cmath>
#include <cstring>

#include "app/config/env.h"
#include "app/services/live_package_cipher.h"
#include "app/services/live_package_paths.h"
#include "app/utils/app_dirs.h"
#include "app/utils/app_logger.h"
#include "app/utils/json_reader.h"

using Json = nlohmann::ordered_json;

namespace {

const QString kMbvtTag = QStringLiteral("MbvtStore");

// Writing byte by byte keeps the layout independent of the machine's byte order: 1 is stored as 01
// 00.
void mbvtPutLe16(QByteArray& out, quint16 v)
{
    out.append(char(v & 0xFF));
    out.append(char((v >> 8) & 0xFF));
}

void mbvtPutLe32(QByteArray& out, quint32 v)
{
    for (int i = 0; i < 4; ++i)
        out.append(char((v >> (8 * i)) & 0xFF));
}

// The caller must make sure that four bytes exist from `at` on. The cast to quint8 comes first,
// since a negative char would otherwise spread its sign over the higher bytes.
quint32 mbvtLe32(const QByteArray& bytes, int at)
{
    quint32 v = 0;
    for (int i = 0; i < 4; ++i)
        v |= quint32(quint8(bytes[at + i])) << (8 * i);
    return v;
}

quint16 mbvtLe16(const QByteArray& bytes, int at)
{
    return quint16(quint8(bytes[at]) | (quint8(bytes[at + 1]) << 8));
}

// A non-negative whole JSON number that fits the file's arithmetic, or nothing.
std::optional<qint64> mbvtLength(const Json& header, const char* key, std::optional<qint64> fallback)
{
    // An absent key gives the fallback but a bad value gives nothing, so unpack can tell a package
    // without a thumbnail from one with a malformed length.
    const auto it = header.find(key);
    if (it == header.end())
        return fallback;
    // Must come before the signed test, which is also true for unsigned numbers: a value above the
    // qint64 range would then be converted before it is bounded.
    if (it->is_number_unsigned())
        return it->get<quint64>() <= quint64(1) << 53 ? std::optional<qint64>(qint64(it->get<quint64>()))
                                                      : std::nullopt;
    if (it->is_number_integer())
        return it->get<qint64>() >= 0 ? std::optional<qint64>(it->get<qint64>()) : std::nullopt;
    // 1024.0 is accepted and 10.5 is not. The bounds are checked before the cast, as in the
    // integer branches.
    if (it->is_number_float()) {
        const double d = it->get<double>();
        if (std::isfinite(d) && d >= 0 && d <= 9.0e15 && std::floor(d) == d)
            return qint64(d);
    }
    return std::nullopt;
}

// A header text of the wrong type does not stop a package from opening: a name given as the number
// 12 reads as "12".
QString mbvtText(const Json& value)
{
    if (value.is_string())
        return QString::fromStdString(value.get<std::string>());
    if (value.is_null())
        return QString();
    return QString::fromStdString(value.dump());
}

// Every section needs a fresh IV. All packages share one key, and in counter mode a repeated IV
// would repeat the key stream. RAND_bytes reports success only by returning 1.
bool mbvtRandomIv(QByteArray& iv)
{
    iv = QByteArray(16, '\0');
    return RAND_bytes(reinterpret_cast<unsigned char*>(iv.data()), 16) == 1;
}

// The sizes are checked before the copies into fixed arrays, whose 32 and 16 bytes have to match
// the cipher's constants. Null stands both for a wrong size and for a cipher that did not start,
// so callers need one test.
std::unique_ptr<LivePackageCipher> mbvtCipher(const QByteArray& key, const QByteArray& iv)
{
    if (key.size() != LivePackageCipher::kKeyBytes || iv.size() != LivePackageCipher::kCounterBytes)
        return nullptr;
    unsigned char k[32];
    unsigned char c[16];
    std::memcpy(k, key.constData(), 32);
    std::memcpy(c, iv.constData(), 16);
    auto cipher = std::make_unique<LivePackageCipher>(k, c);
    return cipher->ok() ? std::move(cipher) : nullptr;
}

// The version travels with the header because the readers treat it differently: unpack refuses a
// later one, listing ignores it.
struct MbvtHead {
    quint16 version = 0;
    Json header;
};

// The head and header of an open package, bounded: H from 1 to 1 MiB and within
// the file.
std::optional<MbvtHead> mbvtReadHead(QFile& file, QString* error)
{
    // On success the file position is left right behind the header, where the thumbnail starts;
    // readHeaderSync and unpack both count on that. `error` must not be null here.
    const QByteArray head = file.read(MbvtStore::kHeadBytes);
    if (head.size() < MbvtStore::kHeadBytes || !MbvtStore::isMagic(head)) {
        *error = QStringLiteral("not a template package");
        return std::nullopt;
    }
    const quint32 h = mbvtLe32(head, 8);
    // Checked before the read, which could otherwise be asked for up to 4 GiB. In a file of 100
    // bytes the header can have at most 88, as the head takes 12.
    if (h == 0 || h > MbvtStore::kMaxHeaderBytes || qint64(h) > file.size() - MbvtStore::kHeadBytes) {
        *error = QStringLiteral("header length %1 out of bounds").arg(h);
        return std::nullopt;
    }
    const QByteArray text = file.read(h);
    JsonReadFailure failure;
    auto header = text.size() == qint64(h) ? readJson(text, h, &failure) : std::nullopt;
    if (!header || !header->is_object()) {
        *error = QStringLiteral("header is not a JSON object");
        return std::nullopt;
    }
    return MbvtHead{mbvtLe16(head, 4), std::move(*header)};
}

// Empties every outside path of the manifest that is not an existing regular
// file outside our own folders: a crafted package must not point the studio at
// our files. An imported package may name any file of the user, so with
// `onlyInside` set its paths are kept only inside that folder, the texts' fill
// pictures included.
int mbvtClearPaths(Json& manifest, const QStringList& ownFolders, const QString& onlyInside)
{
    int cleared = 0;
    // Absent, non-string and empty values are left alone and not counted, so the result is the
    // number of paths really dropped.
    auto check = [&](Json& holder, const char* key) {
        if (!holder.is_object())
            return;
        const auto it = holder.find(key);
        if (it == holder.end() || !it->is_string() || it->get<std::string>().empty())
            return;
        const QString path = QString::fromStdString(it->get<std::string>());
        const QFileInfo info(path);
        // The two rules replace each other rather than add up: the folder open passes as
        // `onlyInside` lies within our own files folder, so applying both would drop every path.
        const bool kept = onlyInside.isEmpty()
                              ? !LivePackagePaths::isWithinAny(path, ownFolders)
                              : LivePackagePaths::isWithinAny(path, {onlyInside});
        // A relative path is emptied too, because what it names would depend on the working
        // directory.
        if (info.isAbsolute() && info.isFile() && kept)
            return;
        *it = "";
        ++cleared;
    };
    // Tested with contains first, since operator[] on a changeable object would insert a missing
    // key as null.
    if (manifest.contains("studio")) {
        check(manifest["studio"], "bgPath");
        check(manifest["studio"], "overlayPath");
    }
    check(manifest, "overlayPath");
    if (!onlyInside.isEmpty() && manifest.contains("texts") && manifest["texts"].is_array()) {
        for (Json& text : manifest["texts"]) {
            if (text.is_object() && text.contains("full"))
                check(text["full"], "fillImage");
        }
    }
    return cleared;
}

// Returns false every time, so pack can set the reason and leave in one statement. A null `error`
// is accepted.
bool mbvtFail(QString* error, const QString& reason)
{
    if (error)
        *error = reason;
    return false;
}

} // namespace

QByteArray MbvtStore::key()
{
    // SHA-256 yields 32 bytes whatever the phrase's length, which is the key size mbvtCipher
    // copies.
    return QCryptographicHash::hash(Env::mbvtPassPhrase().toUtf8(), QCryptographicHash::Sha256);
}

bool MbvtStore::isMagic(const QByteArray& bytes)
{
    return bytes.size() >= 4 && bytes.startsWith("MBVT");
}

// Works on its own copy of the bytes, so the caller's array stays as it was. Failure gives an
// empty array, which looks just like the result for empty input; callers therefore compare the
// sizes.
QByteArray MbvtStore::ctr(const QByteArray& key, const QByteArray& iv, QByteArray bytes)
{
    auto cipher = mbvtCipher(key, iv);
    if (!cipher || !cipher->apply(reinterpret_cast<unsigned char*>(bytes.data()), std::size_t(bytes.size())))
        return QByteArray();
    return bytes;
}

QString MbvtStore::cacheFolder()
{
    return AppDirs::files() + QStringLiteral("/mbvt_cache");
}

// Size and time are part of the key so that a package saved again under the same path normally
// gets a new cache name and does not meet the video of its predecessor.
QString MbvtStore::cacheKey(const QString& path, qint64 size, qint64 mtimeMs)
{
    const QString text = QDir::cleanPath(QFileInfo(path).absoluteFilePath()) + QLatin1Char('|') +
                         QString::number(size) + QLatin1Char('|') + QString::number(mtimeMs);
    return QString::fromLatin1(QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha1).toHex().left(16));
}

QString MbvtStore::cleanExt(const QString& text)
{
    // The result becomes part of a cache file name, so separators and dots must not survive:
    // "../M4V" gives "m4v", and ".MPEG-TS" gives "mpegt" after the cut to five.
    QString out;
    for (const QChar c : text) {
        if ((c >= QLatin1Char('a') && c <= QLatin1Char('z')) || (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) ||
            (c >= QLatin1Char('0') && c <= QLatin1Char('9')))
            out.append(c.toLower());
    }
    out = out.left(5);
    return out.isEmpty() ? QStringLiteral("mp4") : out;
}

bool MbvtStore::pack(const QString& path, const Json& header, const QByteArray& thumb, const QByteArray& manifestText,
                     const QString& videoPath, const QByteArray& key, QString* error)
{
    // Cleared up front, so that text from an earlier call cannot pass for a reason when the video
    // is missing.
    if (error)
        error->clear();
    QFile video(videoPath);
    if (!QFileInfo(videoPath).isFile())
        return false;
    if (!video.open(QIODevice::ReadOnly))
        return mbvtFail(error, QStringLiteral("cannot read the video: ") + video.errorString());
    // This length is the promise the header makes; the copy loop and the final check both measure
    // against it.
    const qint64 videoLen = video.size();

    QByteArray manifestIv, videoIv;
    if (!mbvtRandomIv(manifestIv) || !mbvtRandomIv(videoIv))
        return mbvtFail(error, QStringLiteral("no random bytes"));
    // Enciphering comes before the header is built, which needs the length. An empty manifest
    // passes the size test with any key, but the video cipher below still catches a key of the
    // wrong size.
    const QByteArray manifest = ctr(key, manifestIv, manifestText);
    if (manifest.size() != manifestText.size())
        return mbvtFail(error, QStringLiteral("cipher refused the key"));
    // One cipher object serves the whole video, as the key stream runs on from block to block; the
    // blocks must pass through it once and in file order.
    auto videoCipher = mbvtCipher(key, videoIv);
    if (!videoCipher)
        return mbvtFail(error, QStringLiteral("cipher refused the key"));

    // The lengths are set after the caller's fields are copied, so they replace any lengths the
    // caller put in.
    Json full = header.is_object() ? header : Json::object();
    full["thumbLen"] = thumb.size();
    full["manifestLen"] = manifest.size();
    full["videoLen"] = videoLen;
    const QByteArray headerText = QByteArray::fromStdString(full.dump());
    // The same limit that mbvtReadHead applies, so a package its reader would refuse is not
    // written.
    if (headerText.size() > qint64(kMaxHeaderBytes))
        return mbvtFail(error, QStringLiteral("header too large"));
    // 4 + 2 + 2 + 4 bytes make the 12 of kHeadBytes, with the version at offset 4 and the header
    // length at offset 8, where mbvtReadHead looks for them.
    QByteArray head("MBVT");
    mbvtPutLe16(head, 1);
    mbvtPutLe16(head, 0);
    mbvtPutLe32(head, quint32(headerText.size()));

    // QSaveFile writes to a unique temporary name beside `path`, removes it on
    // failure and renames it over the old package in one step.
    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly))
        return mbvtFail(error, QStringLiteral("cannot write: ") + out.errorString());
    // The order of the writes is the file layout, and the chain stops at the first short write.
    bool written = out.write(head) == head.size() && out.write(headerText) == headerText.size() &&
                   out.write(thumb) == thumb.size() && out.write(manifestIv) == 16 &&
                   out.write(manifest) == manifest.size() && out.write(videoIv) == 16;
    qint64 owed = videoLen;
    QByteArray block;
    while (written && owed > 0) {
        // Never reads beyond the promised length, even if the video has grown: 2.5 MiB goes out as
        // blocks of 1, 1 and 0.5 MiB. An early end leaves the loop with `written` still true, so
        // it is reported as a changed video and not as a failed write.
        block = video.read(std::min(owed, kBlockBytes));
        if (block.isEmpty())
            break;
        written = videoCipher->apply(reinterpret_cast<unsigned char*>(block.data()), std::size_t(block.size())) &&
                  out.write(block) == block.size();
        owed -= block.size();
    }
    if (!written) {
        out.cancelWriting();
        return mbvtFail(error, QStringLiteral("write failed: ") + out.errorString());
    }
    // The header promised V bytes: a video that shrank or grew while read is
    // refused.
    if (owed != 0 || !video.read(1).isEmpty() || video.size() != videoLen) {
        out.cancelWriting();
        return mbvtFail(error, QStringLiteral("the video changed while it was packed"));
    }
    if (!out.commit())
        return mbvtFail(error, QStringLiteral("cannot finish: ") + out.errorString());
    return true;
}

std::optional<MbvtItem> MbvtStore::readHeaderSync(const QString& path, bool withThumb)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    QString error;
    const auto head = mbvtReadHead(file, &error);
    if (!head)
        return std::nullopt;
    Json entry = head->header;
    // The file's real location replaces any path the header claims, and a scene id in the header
    // is dropped, so a package cannot tie itself to a scene in the list.
    entry["path"] = path.toStdString();
    entry.erase("sceneId");
    auto item = MbvtItem::fromJson(entry);
    if (!item)
        return std::nullopt;
    // A malformed length counts as no thumbnail here, so the package is still listed, whereas
    // unpack refuses it.
    const qint64 thumbLen = mbvtLength(head->header, "thumbLen", 0).value_or(0);
    // The length is held against the bytes left behind the header before anything of that size is
    // read.
    if (withThumb && thumbLen > 0 && thumbLen < kMaxThumbBytes && thumbLen <= file.size() - file.pos()) {
        const QByteArray thumb = file.read(thumbLen);
        if (thumb.size() == thumbLen)
            item->thumb = thumb;
    }
    return item;
}

QCoro::Task<std::optional<MbvtItem>> MbvtStore::readHeader(QString path, bool withThumb)
{
    // The path is passed and captured by value, because the coroutine and the worker can outlast
    // the caller's argument.
    QFuture<std::optional<MbvtItem>> reading =
        QtConcurrent::run([path, withThumb] { return MbvtStore::readHeaderSync(path, withThumb); });
    co_return co_await reading;
}

std::optional<MbvtStore::Unpacked> MbvtStore::unpack(const QString& path, const QString& cacheFolder,
                                                     const QString& cacheKey, const QByteArray& key,
                                                     const QStringList& ownFolders, QString* error,
                                                     const QString& onlyInside)
{
    QString reason;
    auto fail = [&](const QString& why) -> std::optional<Unpacked> {
        if (error)
            *error = why;
        return std::nullopt;
    };
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return fail(QStringLiteral("cannot read: ") + file.errorString());
    // Takes the local `reason`, since mbvtReadHead writes to its pointer without a test and
    // `error` may be null.
    const auto head = mbvtReadHead(file, &reason);
    if (!head)
        return fail(reason);
    // Refused before any length is read, as a later version may lay out its sections differently.
    if (head->version > 1)
        return fail(QStringLiteral("made by a later version (%1)").arg(head->version));
    const Json& header = head->header;
    // Only the thumbnail length may be absent and then counts as 0; without either of the other
    // two the package is refused.
    const auto t = mbvtLength(header, "thumbLen", 0);
    const auto m = mbvtLength(header, "manifestLen", std::nullopt);
    const auto v = mbvtLength(header, "videoLen", std::nullopt);
    if (!t || !m || !v)
        return fail(QStringLiteral("lengths are not whole numbers"));
    if (*m > kMaxManifestBytes)
        return fail(QStringLiteral("manifest larger than 64 MiB"));
    // With a header of 200 bytes and a thumbnail of 1000 the manifest's IV starts at 12 + 200 +
    // 1000 = 1212. A manifest of 300 and a video of 5000 then need a file of at least 1212 + 16 +
    // 300 + 16 + 5000 = 6544 bytes.
    const qint64 manifestAt = file.pos() + *t;
    // Each length is at most 2^53, so the sum cannot overflow.
    if (manifestAt + 16 + *m + 16 + *v > file.size())
        return fail(QStringLiteral("the lengths run past the end of the file"));

    if (!file.seek(manifestAt))
        return fail(QStringLiteral("cannot seek"));
    // These three reads leave the position at the first video byte, where the copy loop below goes
    // on; nothing in between may move it.
    const QByteArray manifestIv = file.read(16);
    const QByteArray sealed = file.read(*m);
    const QByteArray videoIv = file.read(16);
    if (manifestIv.size() != 16 || sealed.size() != *m || videoIv.size() != 16)
        return fail(QStringLiteral("short read"));
    // A wrong key still gives bytes of the right length, so it is the JSON parse that normally
    // exposes it.
    const QByteArray manifestText = ctr(key, manifestIv, sealed);
    auto manifest =
        manifestText.size() == sealed.size() ? readJson(manifestText, std::size_t(kMaxManifestBytes)) : std::nullopt;
    if (!manifest || !manifest->is_object())
        return fail(QStringLiteral("manifest is not a JSON object"));

    // The extension comes from the package's own header, so it passes through cleanExt before it
    // joins a path.
    const QString output = cacheFolder + QLatin1Char('/') + cacheKey + QLatin1Char('.') +
                           cleanExt(mbvtText(header.value("videoExt", Json("mp4"))));
    // An earlier unpack is reused on its size alone; the content is not compared. isFile matters
    // for a video of length 0, because a missing file also reports size 0.
    if (QFileInfo(output).size() != *v || !QFileInfo(output).isFile()) {
        auto cipher = mbvtCipher(key, videoIv);
        QSaveFile out(output);
        if (!cipher || !out.open(QIODevice::WriteOnly))
            return fail(QStringLiteral("cannot write the cache: ") + out.errorString());
        qint64 owed = *v;
        bool ok = true;
        while (ok && owed > 0) {
            QByteArray block = file.read(std::min(owed, kBlockBytes));
            // The size check above makes a short read a failing disk, never a cut
            // package.
            ok = !block.isEmpty() &&
                 cipher->apply(reinterpret_cast<unsigned char*>(block.data()), std::size_t(block.size())) &&
                 out.write(block) == block.size();
            owed -= block.size();
        }
        if (!ok) {
            out.cancelWriting();
            return fail(QStringLiteral("cannot write the cache: the video section is cut or unreadable"));
        }
        // The cache name appears only after the last block, so a broken run leaves nothing there
        // that the size test above could take for a whole video.
        if (!out.commit())
            return fail(QStringLiteral("cannot finish the cache: ") + out.errorString());
    }
    Unpacked result;
    // Has to run before the manifest is moved into the result, so that callers receive only the
    // filtered one.
    result.clearedPaths = mbvtClearPaths(*manifest, ownFolders, onlyInside);
    result.videoPath = output;
    result.manifest = std::move(*manifest);
    result.name = mbvtText(header.value("name", Json()));
    return result;
}

QCoro::Task<std::optional<MbvtTemplate>> MbvtStore::open(QString path)
{
    const QFileInfo info(path);
    if (!info.isFile())
        co_return std::nullopt;
    const QString folder = cacheFolder();
    if (!QDir().mkpath(folder)) {
        AppLogger::warn(kMbvtTag, QStringLiteral("cannot create the template cache"));
        co_return std::nullopt;
    }
    const QString cache = cacheKey(path, info.size(), info.lastModified().toMSecsSinceEpoch());
    const QStringList ownFolders = {AppDirs::files(), AppDirs::cache()};
    // An imported package may name files in the cache folder only; for others an empty string
    // selects the rule against our own folders.
    const QString onlyInside = wasImported(path) ? folder : QString();
    // The reason travels back beside the result, as the worker's local string ends with the
    // lambda. The key is computed in the capture, before the worker starts.
    QFuture<std::pair<std::optional<Unpacked>, QString>> unpacking =
        QtConcurrent::run([path, folder, cache, k = key(), ownFolders, onlyInside] {
            QString error;
            auto result = MbvtStore::unpack(path, folder, cache, k, ownFolders, &error, onlyInside);
            return std::make_pair(std::move(result), error);
        });
    auto [result, error] = co_await unpacking;
    if (!result) {
        AppLogger::warn(kMbvtTag, QStringLiteral("cannot open %1: %2").arg(info.fileName(), error));
        co_return std::nullopt;
    }
    // Dropped paths do not stop the opening; only their number is logged, not the paths
    // themselves.
    if (result->clearedPaths > 0)
        AppLogger::info(
            kMbvtTag,
            QStringLiteral("opened %1: %2 outside paths cleared").arg(info.fileName()).arg(result->clearedPaths));
    co_return MbvtTemplate{result->videoPath, std::move(result->manifest), result->name};
}
