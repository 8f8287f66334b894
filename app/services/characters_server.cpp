/*
 * Serves a web page and a JSON interface through which phones read and change live variables and
 * the election board, and upload media. A data request passes the common gate, then the PIN check,
 * then its handler; handlers run on request threads, use the server object inside hop jobs and
 * bring results back through shared pointers. start settles a PIN, binds a port and then opens the
 * tunnel, while stop closes the tunnel before the port. A file goes out only if _servable knows
 * its path from a recent upload, a media variable or a party logo.
 */
#include "app/services/characters_server.h"

#include "app/services/ip_camera_lan.h"
#include "app/services/lan_tunnel.h"

#include <nlohmann/json.hpp>
#include "app/services/phone_http_server.h"
#include "app/services/settings_service.h"
#include "app/utils/json_reader.h"

#include <httplib.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QNetworkInterface>
#include <QRandomGenerator>
#include <QRegularExpression>

#include <algorithm>
#include <mutex>
#include <set>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// What the request threads share with the server object. Held by the handlers, so it
// outlives a stopped server; the server object itself is reached only through the hop.
struct CharactersIo {
    std::shared_ptr<PhoneUiHop> hop;
    // Turns null when the server object is destroyed, so each hop job tests its copy before using
    // it.
    QPointer<CharactersServer> server;
    // Atomic because several request threads count at the same time.
    std::atomic<int> requestCount{0};
    std::mutex writingMutex;
    std::set<QString> writing;   // final paths that an upload is writing now
};

namespace {

using CharHop = std::shared_ptr<PhoneUiHop>;

void charNoBody(httplib::Response& res, int status)
{
    res.status = status;
    res.body.clear();
}

void charJson(httplib::Response& res, int status, const Json& body)
{
    res.status = status;
    res.set_content(body.dump(), "application/json; charset=utf-8");
}

// Passes the length along, so text with a zero byte in it is not cut short; invalid UTF-8 turns
// into replacement characters.
QString charQ(const std::string& s)
{
    return QString::fromUtf8(s.data(), qsizetype(s.size()));
}

// 0 also stands for a missing file, a folder or a device, so the result cannot tell these from an
// empty file.
qint64 charFileSize(const QString& path)
{
    struct stat st {};
    if (path.trimmed().isEmpty() || ::stat(QFile::encodeName(path).constData(), &st) != 0 || !S_ISREG(st.st_mode))
        return 0;
    return qint64(st.st_size);
}

// The PIN gate: true to go on; otherwise the answer is set.
bool charGate(CharactersIo& io, const httplib::Request& req, httplib::Response& res)
{
    // The pin parameter wins over the x-pin header, even when the parameter is there but empty.
    const std::string given = req.has_param("pin") ? req.get_param_value("pin") : req.get_header_value("x-pin");
    struct Out {
        PinResult r;
        QString device;
    };
    // Shared rather than on the stack: a job that outlasts its request still writes to live
    // memory. The other handlers pass their results the same way.
    auto out = std::make_shared<Out>();
    QPointer<CharactersServer> server = io.server;
    const QString remote = charQ(req.remote_addr);
    const QString peer = charQ(req.get_header_value("x-tun-peer"));
    const QString pin = charQ(given);
    if (!io.hop->runSync([server, out, remote, peer, pin] {
            if (!server)
                return;
            // The device is worked out and checked in one job, so the guard's counts are changed
            // on the hop's side and not by several request threads at once.
            out->device = server->_deviceOf(remote, peer);
            out->r = server->guard.check(out->device, server->pin(), pin);
            if (out->r.justLocked)
                server->_notify();
        })) {
        charNoBody(res, 503);
        return false;
    }
    if (out->r.ok) {
        PhoneHttpServer::noteSignedIn(out->device);
        return true;
    }
    if (!out->r.blocked) {
        charJson(res, 401, Json{{"ok", false}, {"error", "pin"}, {"left", out->r.left}});
        return false;
    }
    // The cast drops fractions, so 400 ms would be announced as 0 seconds; the clamp keeps the
    // number between 1 and 7200.
    const qint64 secs = std::clamp<qint64>(std::chrono::duration_cast<std::chrono::seconds>(out->r.wait).count(), 1, 7200);
    charJson(res, 429, Json{{"ok", false}, {"error", "blocked"}, {"wait", secs}});
    return false;
}

// Reads a JSON body of at most 1 MiB: 0 and the object, or the status to answer.
int charReadJson(CharactersIo& io, const httplib::Request& req, const httplib::ContentReader& reader, Json& out)
{
    if (req.has_header("Content-Length")) {
        const std::string declared = req.get_header_value("Content-Length");
        // The length test comes first: twelve digits cannot overflow stoll. The leading "0" gives
        // stoll a digit to read, so an empty or non-numeric value counts as 0 instead of throwing.
        if (declared.size() > 12 || std::stoll("0" + declared) > CharactersServer::kJsonLimit)
            return 413;
    }
    std::string body;
    bool over = false;
    const bool read = reader([&](const char* data, size_t n) {
        // Counted again while reading, since a chunked body declares no length. The test stands
        // before the append, so the string does not grow past the limit.
        if (body.size() + n > size_t(CharactersServer::kJsonLimit)) {
            over = true;
            return false;
        }
        body.append(data, n);
        return !io.hop->stopping();
    });
    if (over)
        return 413;
    // A reader that we stopped for shutdown gives 503; a transfer that broke off by itself is
    // answered as a bad request.
    if (!read)
        return io.hop->stopping() ? 503 : 400;
    // Strict UTF-8, parsed whole; anything but an object ends in 500.
    std::optional<Json> parsed = readJson(std::string_view(body), size_t(CharactersServer::kJsonLimit));
    if (!parsed || !parsed->is_object())
        return 500;
    out = std::move(*parsed);
    return 0;
}

// "name" and "index" of /api/set and /api/delete; an index that is not a number throws.
bool charNameIndex(const Json& body, QString& name, int& index)
{
    name = jsonread::textForm(jsonread::find(body, "name"));
    const Json* idx = jsonread::find(body, "index");
    if (idx && !idx->is_number())
        throw JsonReadError("index", "number expected");
    // A missing index becomes -1, which makes the result false and the answer 400.
    const std::int64_t i = idx ? jsonread::numberToInt64(*idx, "index") : -1;
    // Clamped before narrowing to int: 4294967296 becomes the largest int, where a plain cast
    // would wrap it to 0 and hit the first value.
    index = int(std::clamp<std::int64_t>(i, -1, INT32_MAX));
    return !name.isEmpty() && index >= 0;
}

void charData(CharactersIo& io, httplib::Response& res)
{
    auto items = std::make_shared<std::vector<LiveVariable>>();
    QPointer<CharactersServer> server = io.server;
    // Copies the variables out in one job. The JSON and the file sizes are then worked out on the
    // request thread, so a slow disk does not hold up the hop.
    if (!io.hop->runSync([server, items] {
            if (server && server->variables)
                *items = server->variables().desk();
        })) {
        charNoBody(res, 503);
        return;
    }
    Json list = Json::array();
    for (const LiveVariable& v : *items) {
        const bool text = v.type == LiveVarType::singleLine || v.type == LiveVarType::multiLine;
        // Indexed by the number of the LiveVarType value, so the order and count here must follow
        // that enum.
        static const char* labels[] = {"Single line", "Multi line", "Image", "Video", "Audio / Video"};
        Json values = Json::array();
        for (const QString& value : v.values)
            values.push_back(value.toStdString());
        Json item{{"name", v.name.toStdString()},
                  {"type", liveVarTypeName(v.type).toStdString()},
                  {"label", labels[int(v.type)]},
                  {"text", text},
                  {"values", values}};
        // Text variables get no sizes. For media, sizes run in the same order as values, with 0
        // where no regular file is found, so the two lists can be read side by side.
        if (!text) {
            Json sizes = Json::array();
            for (const QString& value : v.values)
                sizes.push_back(charFileSize(value.trimmed()));
            item["sizes"] = sizes;
        }
        list.push_back(item);
    }
    charJson(res, 200, Json{{"ok", true}, {"items", list}});
}

void charElectionGet(CharactersIo& io, httplib::Response& res)
{
    auto board = std::make_shared<Json>();
    QPointer<CharactersServer> server = io.server;
    // Without a server or an election source the phone gets a default board and still a 200, not
    // an error.
    if (!io.hop->runSync([server, board] {
            *board = (server && server->election ? server->election() : ElectionBoard()).toJson();
        })) {
        charNoBody(res, 503);
        return;
    }
    charJson(res, 200, Json{{"ok", true}, {"board", *board}});
}

void charElectionPost(CharactersIo& io, const Json& body, httplib::Response& res)
{
    const Json* stateJson = jsonread::find(body, "state");
    if (!stateJson || !stateJson->is_object()) {
        charNoBody(res, 400);
        return;
    }
    // A wrong-kind field throws here and ends in 500.
    auto state = std::make_shared<ElectionState>(ElectionState::fromJson(*stateJson));
    if (state->id.isEmpty()) {
        charNoBody(res, 400);
        return;
    }
    // Stays false on each early return of the job, so an unknown logo and a server that is gone
    // both end in 400.
    auto accepted = std::make_shared<bool>(false);
    QPointer<CharactersServer> server = io.server;
    if (!io.hop->runSync([server, state, accepted] {
            if (!server)
                return;
            const ElectionBoard board = server->election ? server->election() : ElectionBoard();
            const QStringList recent = server->recentFiles();
            // _servable hands out the logos on the board, so a logo path sent by a phone must
            // already be known: one uploaded recently, or one the party has now. The first unknown
            // logo refuses the whole state, before anything is passed on.
            for (const ElectionParty& p : state->parties) {
                if (!p.logo || p.logo->isEmpty() || recent.contains(*p.logo))
                    continue;
                // Party id and logo must match together, in any state of the board. A path that
                // belongs to another party does not count, unless it is also among the recent
                // files.
                bool same = false;
                for (const ElectionState& s : board.states)
                    for (const ElectionParty& q : s.parties)
                        if (q.id == p.id && q.logo == p.logo)
                            same = true;
                if (!same)
                    return;
            }
            *accepted = true;
            if (server->onElectionState)
                server->onElectionState(*state);
        })) {
        charNoBody(res, 503);
        return;
    }
    if (!*accepted) {
        charNoBody(res, 400);
        return;
    }
    charJson(res, 200, Json{{"ok", true}});
}

void charSetOrDelete(CharactersIo& io, const Json& body, bool set, httplib::Response& res)
{
    QString name;
    int index = -1;
    if (!charNameIndex(body, name, index)) {
        charNoBody(res, 400);
        return;
    }
    const QString value = jsonread::textForm(jsonread::find(body, "value"));
    auto refused = std::make_shared<bool>(false);
    QPointer<CharactersServer> server = io.server;
    if (!io.hop->runSync([server, refused, set, name, index, value] {
            if (!server)
                return;
            // Deleting works for media values as well; the type check further down concerns
            // setting only.
            if (!set) {
                if (server->onDeleteValue)
                    server->onDeleteValue(name, index);
                // Open panels follow what a phone changed.
                server->_notify();
                return;
            }
            // _servable also hands out the paths held in media values, so a path typed on a phone
            // must not become one. A name that no variable has is not refused here and goes on to
            // onSetValue.
            if (server->variables) {
                const LiveVariables vars = server->variables();
                const LiveVariable* v = vars.byName(name);
                // A media value changes only through an upload.
                if (v && v->type != LiveVarType::singleLine && v->type != LiveVarType::multiLine) {
                    *refused = true;
                    return;
                }
            }
            if (server->onSetValue)
                server->onSetValue(name, index, value);
            server->_notify();
        })) {
        charNoBody(res, 503);
        return;
    }
    if (*refused) {
        charNoBody(res, 400);
        return;
    }
    charJson(res, 200, Json{{"ok", true}});
}

struct CharRange {
    qint64 start = 0;
    // Inclusive, as in the header. The -1 together with ok = false marks a range that cannot be
    // met.
    qint64 end = -1;
    bool ok = false;
};

// One byte range of a "bytes=" header against a file of `size` bytes; several ranges
// are read as their first. A suffix "-n" is the last n bytes.
CharRange charParseRange(const std::string& header, qint64 size)
{
    CharRange r;
    // Cuts off "bytes=", which the caller must have checked for: on a header shorter than six
    // characters substr throws.
    std::string spec = header.substr(6);
    if (const size_t comma = spec.find(','); comma != std::string::npos)
        spec = spec.substr(0, comma);
    const size_t dash = spec.find('-');
    // An empty file has no byte to give, so every range on it fails.
    if (size <= 0 || dash == std::string::npos)
        return r;
    const QString first = charQ(spec.substr(0, dash)).trimmed();
    const QString second = charQ(spec.substr(dash + 1)).trimmed();
    bool okA = false;
    bool okB = false;
    const qint64 a = first.toLongLong(&okA);
    const qint64 b = second.toLongLong(&okB);
    if (first.isEmpty()) {
        if (!okB || b <= 0)
            return r;
        // Of 1000 bytes, "-200" gives 800 to 999. A suffix longer than the file, such as "-5000",
        // starts at 0 and gives all of it.
        r.start = std::max<qint64>(0, size - b);
        r.end = size - 1;
    } else {
        // Of 1000 bytes, "900-" gives 900 to 999 and "0-4999" is cut to 0 to 999, while "1000-"
        // fails because it begins after the last byte. An end before the start, as in "500-400",
        // fails too.
        if (!okA || a < 0 || a >= size)
            return r;
        r.start = a;
        if (second.isEmpty())
            r.end = size - 1;
        else if (!okB || b < a)
            return r;
        else
            r.end = std::min(b, size - 1);
    }
    r.ok = true;
    return r;
}

void charServeFile(CharactersIo& io, const httplib::Request& req, httplib::Response& res)
{
    const QString path = charQ(req.get_param_value("p")).trimmed();
    auto servable = std::make_shared<bool>(false);
    QPointer<CharactersServer> server = io.server;
    // Asked before the disk is touched, so a path that is not on offer gets 403 whether or not
    // such a file exists.
    if (!io.hop->runSync([server, servable, path] { *servable = server && server->_servable(path); })) {
        charNoBody(res, 503);
        return;
    }
    if (!*servable) {
        charNoBody(res, 403);
        return;
    }
    // Only absolute paths of regular files: a value such as /dev/zero is never read.
    struct stat st {};
    if (!QDir::isAbsolutePath(path) || ::stat(QFile::encodeName(path).constData(), &st) != 0 || !S_ISREG(st.st_mode)) {
        charNoBody(res, 404);
        return;
    }
    const qint64 size = qint64(st.st_size);
    qint64 start = 0;
    qint64 end = size - 1;
    const std::string range = req.get_header_value("Range");
    const bool ranged = range.rfind("bytes=", 0) == 0;
    if (ranged) {
        const CharRange r = charParseRange(range, size);
        if (!r.ok) {
            // The asterisk form carries the real size, from which the client can choose a range
            // that fits.
            res.status = 416;
            res.set_header("Content-Range", "bytes */" + std::to_string(size));
            return;
        }
        start = r.start;
        end = r.end;
        res.status = 206;
        res.set_header("Content-Range",
                       "bytes " + std::to_string(start) + "-" + std::to_string(end) + "/" + std::to_string(size));
        // The range is ours: the library would slice the answer again by the raw header
        // and announce a range past the end of the file.
        const_cast<httplib::Request&>(req).ranges.clear();
    } else {
        res.status = 200;
    }
    res.set_header("Accept-Ranges", "bytes");
    // Replaces the no-store every answer starts with: a phone may keep a file it plays.
    res.headers.erase("Cache-Control");
    // set_header adds to a multimap and does not replace, so without the erase both Cache-Control
    // values would be sent.
    res.set_header("Cache-Control", "private, max-age=300");
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        charNoBody(res, 404);
        return;
    }
    // The content provider runs after this function has returned and keeps a copy of this pointer;
    // the descriptor is closed when the last copy goes, on the early return below as well as after
    // a transfer.
    auto file = std::shared_ptr<int>(new int(fd), [](int* f) {
        ::close(*f);
        delete f;
    });
    // end is inclusive, hence the + 1. An empty file has end = -1 and length 0; a ranged request
    // for it was already answered with 416.
    const qint64 length = end - start + 1;
    if (length <= 0) {
        // The library never ends a zero-length provider.
        res.set_content("", CharactersServer::_mimeFor(path).toStdString());
        return;
    }
    CharHop hop = io.hop;
    res.set_content_provider(size_t(length), CharactersServer::_mimeFor(path).toStdString(),
                             [file, start, length, size, hop](size_t offset, size_t want, httplib::DataSink& sink) {
                                 // Called again and again with a growing offset. Returning false
                                 // breaks the transfer off, so shutdown does not wait for a long
                                 // video to finish.
                                 if (hop->stopping() || qint64(offset) >= length)
                                     return false;
                                 char buf[64 * 1024];
                                 // offset counts from the start of the answer, not of the file:
                                 // for the range 1000-1999, offset 500 is read at 1500.
                                 const qint64 at = start + qint64(offset);
                                 const size_t n = std::min<size_t>({want, sizeof buf, size_t(length - qint64(offset)),
                                                                    size_t(std::max<qint64>(0, size - at))});
                                 const ssize_t got = ::pread(*file, buf, n, off_t(at));
                                 // A file that became shorter after stat gives 0 here. The
                                 // announced length can then no longer be met, so the transfer is
                                 // broken off.
                                 if (got <= 0)
                                     return false;
                                 return sink.write(buf, size_t(got));
                             });
}

QString charNowMs()
{
    return QString::number(QDateTime::currentMSecsSinceEpoch());
}

QString charWithMs(const QString& name)
{
    const int dot = name.lastIndexOf('.');
    // The time goes before the extension, which _mimeFor needs: with the clock at 123, "a.png"
    // becomes "a_123.png". A dot in first place starts no extension, so ".x" becomes ".x_123".
    if (dot > 0)
        return name.left(dot) + "_" + charNowMs() + name.mid(dot);
    return name + "_" + charNowMs();
}

void charUpload(CharactersIo& io, const httplib::Request& req, httplib::Response& res,
                const httplib::ContentReader& reader)
{
    struct Folder {
        QString path;
        bool present = false;
    };
    auto folder = std::make_shared<Folder>();
    QPointer<CharactersServer> server = io.server;
    // Looking up the folder is itself asynchronous, so this uses run with a done callback and a
    // ten-second limit. Each way through the job must call done, the failing ones too, or the
    // request thread would wait for the whole limit.
    const bool handed = io.hop->run(
        [server, folder](const PhoneUiHop::Done& done) {
            if (!server || !server->uploadFolder) {
                done();
                return;
            }
            folder->present = true;
            server->uploadFolder().then(
                [folder, done](const QString& path) {
                    folder->path = path;
                    done();
                },
                [done](const std::exception&) { done(); });
        },
        std::chrono::seconds(10));
    // No folder source, a failed lookup, an empty path and a lookup that took too long all look
    // alike to the phone.
    if (!handed || !folder->present || folder->path.trimmed().isEmpty()) {
        charNoBody(res, 503);
        return;
    }
    if (req.has_header("Content-Length")) {
        const std::string declared = req.get_header_value("Content-Length");
        // Refuses a too large upload before anything is written. Fifteen digits fit a 64-bit
        // number, and the leading "0" makes an empty value read as 0.
        if (declared.size() > 15 || std::stoll("0" + declared) > CharactersServer::kUploadLimit) {
            charNoBody(res, 413);
            return;
        }
    }
    const QString name = CharactersServer::_safeName(charQ(req.get_header_value("x-name")));
    const QString var = charQ(req.get_header_value("x-var"));
    bool indexOk = false;
    int index = charQ(req.get_header_value("x-index")).trimmed().toInt(&indexOk);
    // With -1 the file is still stored and its path returned, but no variable is set. That is also
    // the way for a phone to upload a file that belongs to no variable, such as a party logo.
    if (!indexOk)
        index = -1;

    const QString root = QDir(folder->path).absolutePath();
    const QString day = CharactersServer::dayFolderFor(root, QDateTime::currentDateTime());
    if (!QDir().mkpath(day)) {
        charNoBody(res, 500);
        return;
    }
    // The safe name has no separators; this check keeps it that way.
    const QString canonicalDay = QFileInfo(day).canonicalFilePath();
    const QString canonicalRoot = QFileInfo(root).canonicalFilePath();
    // The added slashes make the comparison end at a folder name, so "/data/up2" does not pass as
    // lying inside "/data/up". canonicalFilePath resolves links and is empty for a path that does
    // not exist.
    if (canonicalDay.isEmpty() || !(canonicalDay + "/").startsWith(canonicalRoot + "/") || name.contains('/')) {
        charNoBody(res, 500);
        return;
    }

    // Claim a final name no file has and no other upload writes.
    QString finalName = name;
    QString finalPath;
    {
        // The test and the insert share one lock; otherwise two uploads of the same name could
        // both find it free and both claim it.
        std::lock_guard lock(io.writingMutex);
        finalPath = canonicalDay + "/" + finalName;
        if (QFileInfo::exists(finalPath) || io.writing.count(finalPath)) {
            finalName = charWithMs(name);
            finalPath = canonicalDay + "/" + finalName;
        }
        io.writing.insert(finalPath);
    }
    // Gives the name back on every way out from here, the error returns included. Declared after
    // the claim, so it does not release a name that was not taken.
    struct Unclaim {
        CharactersIo& io;
        QString path;
        ~Unclaim()
        {
            std::lock_guard lock(io.writingMutex);
            io.writing.erase(path);
        }
    } unclaim{io, finalPath};

    // Written under a hidden name first, so a half-received file does not show up under its final
    // one. O_EXCL refuses a part file that is already there, perhaps left from a broken run, and a
    // second name with the time in it is tried.
    QString partPath = canonicalDay + "/." + finalName + ".part";
    int fd = ::open(QFile::encodeName(partPath).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0 && errno == EEXIST) {
        partPath = canonicalDay + "/." + charWithMs(finalName) + ".part";
        fd = ::open(QFile::encodeName(partPath).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    }
    if (fd < 0) {
        charNoBody(res, 500);
        return;
    }
    qint64 count = 0;
    bool over = false;
    bool failed = false;
    const bool read = reader([&](const char* data, size_t n) {
        if (io.hop->stopping())
            return false;
        count += qint64(n);
        // Counted here: a chunked body has no declared length to refuse.
        if (count > CharactersServer::kUploadLimit) {
            over = true;
            return false;
        }
        size_t done = 0;
        while (done < n) {
            // write may take fewer bytes than it is given, so the loop goes on from where it
            // stopped; an interrupted call is simply repeated.
            const ssize_t w = ::write(fd, data + done, n - done);
            if (w < 0 && errno == EINTR)
                continue;
            if (w <= 0) {
                failed = true;
                return false;
            }
            done += size_t(w);
        }
        return true;
    });
    // Closed before the outcome is judged, so no way out leaks the descriptor. The result counts
    // because some file systems report a failed write only at close.
    const bool closed = ::close(fd) == 0;
    if (over || failed || !read || !closed || io.hop->stopping()) {
        ::unlink(QFile::encodeName(partPath).constData());
        // Too large is 413, shutdown 503, a disk error 500; what remains is a client that broke
        // off, answered with 400. The order matters, since more than one of these can be true at
        // once.
        charNoBody(res, over ? 413 : (io.hop->stopping() ? 503 : (failed || !closed ? 500 : 400)));
        return;
    }
    // Linked to its name without replacing a file that appeared meanwhile.
    int moved = ::renameat2(AT_FDCWD, QFile::encodeName(partPath).constData(), AT_FDCWD,
                            QFile::encodeName(finalPath).constData(), RENAME_NOREPLACE);
    // The claim covers this server's uploads only, so another program may have made the file
    // since. The second try takes a name with the time in it.
    if (moved != 0 && errno == EEXIST) {
        finalName = charWithMs(name);
        const QString other = canonicalDay + "/" + finalName;
        moved = ::renameat2(AT_FDCWD, QFile::encodeName(partPath).constData(), AT_FDCWD,
                            QFile::encodeName(other).constData(), RENAME_NOREPLACE);
        // unclaim holds its own copy of the path, so the name claimed at first is still the one
        // released.
        finalPath = other;
    }
    if (moved != 0) {
        ::unlink(QFile::encodeName(partPath).constData());
        charNoBody(res, 500);
        return;
    }
    const QString stored = finalPath;
    if (!io.hop->runSync([server, stored, var, index] {
            if (!server)
                return;
            // Noted before the value is set, so the phone or a panel can already load the file
            // when the change is announced. The path is the canonical one, and _servable compares
            // exact text, so phones must ask for it as returned here.
            server->_noteWritten(stored);
            if (!var.isEmpty() && index >= 0 && server->onSetValue)
                server->onSetValue(var, index, stored);
        })) {
        charNoBody(res, 503);
        return;
    }
    charJson(res, 200, Json{{"ok", true}, {"path", stored.toStdString()}, {"name", finalName.toStdString()}});
}

QByteArray charPage()
{
    QFile page(QStringLiteral(":/web/data_desk.html"));
    // A page that cannot be opened gives an empty document instead of an error.
    return page.open(QIODevice::ReadOnly) ? page.readAll() : QByteArray();
}

void charRoutes(PhoneHttpServer& phone, const std::shared_ptr<CharactersIo>& io)
{
    httplib::Server& http = phone.http();
    http.set_payload_max_length(size_t(CharactersServer::kUploadLimit));
    // Runs ahead of the routes; returning true means the answer is complete and no route is to
    // handle the request.
    phone.setGate([io](const httplib::Request& req, httplib::Response& res) {
        // fetch_add returns the count before this request, so just the first one announces a
        // change. Each start makes a new CharactersIo, so the first request after a restart is
        // announced again.
        if (io->requestCount.fetch_add(1) == 0) {
            QPointer<CharactersServer> server = io->server;
            io->hop->run([server](const PhoneUiHop::Done& done) {
                if (server)
                    server->_notify();
                done();
            }, std::chrono::milliseconds(0));
        }
        res.set_header("Cache-Control", "no-store");
        if (const int refused = PhoneHttpServer::refusal(req)) {
            charNoBody(res, refused);
            return true;
        }
        return false;
    });
    // Handlers let reading errors escape on purpose of this handler: a JsonReadError from a
    // wrong-kind field, for example, ends here as a bare 500.
    http.set_exception_handler([](const httplib::Request&, httplib::Response& res, std::exception_ptr) {
        res.status = 500;
        res.body.clear();
        res.headers.erase("Content-Type");
    });

    // The page is handed out without a PIN and holds no data; what it shows comes from the /api
    // routes, which ask for one. The policy lets it load and call nothing but this server, apart
    // from blob images it makes itself.
    auto page = [](const httplib::Request&, httplib::Response& res) {
        const QByteArray html = charPage();
        res.set_header("Content-Security-Policy",
                       "default-src 'none'; script-src 'unsafe-inline'; style-src 'unsafe-inline'; "
                       "img-src 'self' blob:; media-src 'self'; connect-src 'self'");
        res.set_header("X-Content-Type-Options", "nosniff");
        res.set_header("Referrer-Policy", "no-referrer");
        res.set_content(html.toStdString(), "text/html; charset=utf-8");
    };
    const char* pagePath = R"(/(index\.html)?)";
    phone.get(pagePath, page);
    phone.post(pagePath, 0, [page](const httplib::Request& req, httplib::Response& res, const httplib::ContentReader&) {
        page(req, res);
    });

    phone.get("/api/data", [io](const httplib::Request& req, httplib::Response& res) {
        if (charGate(*io, req, res))
            charData(*io, res);
    });
    phone.post("/api/data", 0, [io](const httplib::Request& req, httplib::Response& res, const httplib::ContentReader&) {
        if (charGate(*io, req, res))
            charData(*io, res);
    });
    phone.get("/api/election", [io](const httplib::Request& req, httplib::Response& res) {
        if (charGate(*io, req, res))
            charElectionGet(*io, res);
    });
    phone.get("/api/file", [io](const httplib::Request& req, httplib::Response& res) {
        if (charGate(*io, req, res))
            charServeFile(*io, req, res);
    });
    phone.post("/api/upload", size_t(CharactersServer::kUploadLimit),
              [io](const httplib::Request& req, httplib::Response& res, const httplib::ContentReader& reader) {
                  if (charGate(*io, req, res))
                      charUpload(*io, req, res, reader);
              });
    // Shared by the three JSON routes: kind 0 is the election, 1 sets a value, 2 deletes one. The
    // PIN is checked before the body is read, so a phone without it cannot make the server collect
    // and parse a megabyte.
    auto jsonRoute = [io](int kind) {
        return [io, kind](const httplib::Request& req, httplib::Response& res, const httplib::ContentReader& reader) {
            if (!charGate(*io, req, res))
                return;
            Json body;
            if (const int status = charReadJson(*io, req, reader, body)) {
                charNoBody(res, status);
                return;
            }
            if (kind == 0)
                charElectionPost(*io, body, res);
            else
                charSetOrDelete(*io, body, kind == 1, res);
        };
    };
    phone.post("/api/election", size_t(CharactersServer::kJsonLimit), jsonRoute(0));
    phone.post("/api/set", size_t(CharactersServer::kJsonLimit), jsonRoute(1));
    phone.post("/api/delete", size_t(CharactersServer::kJsonLimit), jsonRoute(2));
}

} // namespace

CharactersServer& CharactersServer::instance()
{
    // Made on first use and not deleted, so its destructor does not run during the teardown of
    // static objects at exit.
    static CharactersServer* server = new CharactersServer();
    return *server;
}

CharactersServer::CharactersServer(QObject* parent) : QObject(parent) {}

CharactersServer::~CharactersServer()
{
    // Stops the request threads while the members that their jobs use still exist; members are
    // destroyed only after this body.
    if (_http)
        _http->stop();
}

int CharactersServer::requestCount() const
{
    // stop leaves _io in place and the next start replaces it, so the count of the last run can
    // still be read afterwards.
    return _io ? _io->requestCount.load() : 0;
}

void CharactersServer::_notify()
{
    ++_changes;
    emit changed();
}

QCoro::Task<void> CharactersServer::start()
{
    // _http alone is not enough as a guard: it stays empty while the PIN is being fetched, and a
    // second call in that time would start a second server.
    if (_http || _state == ServerState::starting)
        co_return;
    _state = ServerState::starting;
    _errorText.reset();
    _notify();
    co_await _ensurePin();
    // stop may have run during the wait and set the state to off; going on would open a port that
    // the user has just closed.
    if (_state != ServerState::starting)
        co_return;

    auto http = std::make_unique<PhoneHttpServer>(this);
    auto io = std::make_shared<CharactersIo>();
    io->hop = http->hop();
    io->server = this;
    charRoutes(*http, io);
    int error = 0;
    const int bound = http->bind(bindHost, firstPort, lastPort, &error);
    if (bound < 0) {
        // _http is still empty here, so start can be called again after the error; the unused
        // server object goes with this scope.
        _state = ServerState::error;
        _errorText = _plainError(error);
        _notify();
        co_return;
    }
    _port = bound;
    // Set before the tunnel starts, because the tunnel's port callback gives 0 as long as _http is
    // empty.
    _http = std::move(http);
    _io = io;
    _addresses = _localAddresses();
    _state = ServerState::running;
    _notify();
    _http->serve();

    // Started after the bind so that its phones reach a listening port.
    auto starting = _makeTunnel().start();
    co_await starting;
}

QCoro::Task<void> CharactersServer::stop()
{
    // Taken out of the member before the first wait, so from here on showingOnline is false, the
    // tunnel's port callback gives 0 and a second stop finds no server to stop twice.
    std::unique_ptr<PhoneHttpServer> http = std::move(_http);
    _state = ServerState::off;
    _errorText.reset();
    _notify();
    // The tunnel first, so that no phone reaches a closing port.
    if (_tunnel) {
        auto stopping = _tunnel->stop();
        co_await stopping;
    }
    if (http)
        http->stop();
    co_return;
}

QCoro::Task<void> CharactersServer::_ensurePin()
{
    if (!_pin.isEmpty())
        co_return;
    std::optional<QString> stored;
    // Settings that cannot be read count as having no stored PIN; a new one is then made and saved
    // below.
    try {
        stored = co_await SettingsService::getRemotePin();
    } catch (const std::exception&) {
    }
    if (stored && _looksLikePin(*stored)) {
        _pin = *stored;
        co_return;
    }
    co_await setPin();
}

QCoro::Task<void> CharactersServer::setPin(const QString& wish)
{
    QString next = wish.trimmed();
    // An empty or unsuitable wish gets a random PIN. The upper bound is exclusive, so the number
    // lies between 100000 and 999999 and has six digits without padding.
    if (!_looksLikePin(next))
        next = QString::number(QRandomGenerator::system()->bounded(100000, 1000000));
    _pin = next;
    // Wrong tries against the old PIN say nothing about the new one, so counts and blocks begin
    // afresh.
    guard.reset();
    _notify();
    // The PIN already applies in memory; if saving fails it holds for this run, and the next one
    // reads whatever is stored.
    try {
        co_await SettingsService::setRemotePin(next);
    } catch (const std::exception&) {
    }
}

QCoro::Task<void> CharactersServer::newOnlineCode()
{
    auto renewing = _makeTunnel().newCode();
    co_await renewing;
    _notify();
}

LanTunnel& CharactersServer::_makeTunnel()
{
    // One tunnel is made on first need and kept over stop and start. Its callbacks read the port
    // at the time of the call, so a restart on another port needs no new tunnel.
    if (!_tunnel)
        _tunnel = std::make_unique<LanTunnel>([] { return IpCameraLan::standard().publicIce(); }, [this] { _notify(); },
                                              [this] { return _http ? _port : 0; });
    return *_tunnel;
}

void CharactersServer::unblockAll()
{
    guard.unblockAll();
    _notify();
}

QString CharactersServer::lanUrl() const
{
    // Bound to one address, the server is reachable there only: a LAN link would not work.
    if (!bindHost.isEmpty() && bindHost != QLatin1String("0.0.0.0"))
        return QStringLiteral("http://%1:%2").arg(bindHost).arg(_port);
    // With no usable network address the link still works on this computer.
    if (_addresses.isEmpty())
        return QStringLiteral("http://localhost:%1").arg(_port);
    return QStringLiteral("http://%1:%2").arg(_addresses.first()).arg(_port);
}

bool CharactersServer::showingOnline() const
{
    return _http && _tunnel && _tunnel->ready();
}

QString CharactersServer::url() const
{
    return showingOnline() ? _tunnel->onlineUrl() : lanUrl();
}

QString CharactersServer::dayFolderFor(const QString& root, const QDateTime& moment)
{
    // Goes by local time, so an upload just after midnight lands in the new day's folder, which
    // sits inside a folder for its month.
    const QDateTime local = moment.toLocalTime();
    return root + "/" + local.toString(QStringLiteral("yyyy-MM")) + "/" + local.toString(QStringLiteral("yyyy-MM-dd"));
}

QString CharactersServer::_plainError(int errnoValue)
{
    // No socket at all: no port would have worked, so the sentence points at the system.
    if (PhoneHttpServer::noSocketToBeHad(errnoValue))
        return QStringLiteral("The system would not let the app open a port. Allow it through the firewall and try again.");
    if (errnoValue == EACCES)
        return QStringLiteral("The system refused the port. Allow the app through the firewall and try again.");
    return QStringLiteral("The remote page could not be started.");
}

bool CharactersServer::_looksLikePin(const QString& text)
{
    static const QRegularExpression six(QStringLiteral("^\\d{6}$"));
    return six.match(text).hasMatch();
}

QString CharactersServer::_safeName(const QString& given)
{
    QString name = given;
    // Cuts at either kind of slash, as a phone or browser may send a whole path: "C:\pics\x#1.png"
    // becomes "x#1.png" here and "x_1.png" after the replacement.
    const int cut = std::max(name.lastIndexOf('/'), name.lastIndexOf('\\'));
    name = name.mid(cut + 1).trimmed();
    static const QRegularExpression unsafe(QStringLiteral("[^A-Za-z0-9._ -]"));
    name.replace(unsafe, QStringLiteral("_"));
    // Leading dots go, so that an upload cannot be a hidden file or be called ".."; a name made of
    // dots alone ends up empty and gets one with the time in it.
    while (name.startsWith('.'))
        name.remove(0, 1);
    if (name.isEmpty())
        name = "file_" + charNowMs();
    // Keeps the end and not the beginning, so that the extension survives.
    if (name.size() > 80)
        name = name.right(80);
    return name;
}

QString CharactersServer::_mimeFor(const QString& path)
{
    // Goes by the extension alone, in any case of letters; the content is not looked at. Anything
    // not in the table is sent as plain bytes.
    const int dot = path.lastIndexOf('.');
    const QString ext = dot < 0 ? QString() : path.mid(dot + 1).toLower();
    static const std::pair<const char*, const char*> table[] = {
        {"jpg", "image/jpeg"},  {"jpeg", "image/jpeg"},      {"png", "image/png"},         {"webp", "image/webp"},
        {"gif", "image/gif"},   {"bmp", "image/bmp"},        {"mp4", "video/mp4"},         {"m4v", "video/mp4"},
        {"mov", "video/quicktime"}, {"webm", "video/webm"}, {"mkv", "video/x-matroska"}, {"mp3", "audio/mpeg"},
        {"m4a", "audio/mp4"},   {"aac", "audio/mp4"},        {"wav", "audio/wav"}};
    for (const auto& [e, mime] : table)
        if (ext == QLatin1String(e))
            return QString::fromLatin1(mime);
    return QStringLiteral("application/octet-stream");
}

QStringList CharactersServer::_localAddresses()
{
    QStringList found;
    for (const QHostAddress& a : QNetworkInterface::allAddresses()) {
        // Loopback and link-local addresses are left out because a phone on the same network could
        // not open a link to them.
        if (a.protocol() != QAbstractSocket::IPv4Protocol || a.isLoopback() || a.isLinkLocal())
            continue;
        const QString text = a.toString();
        if (!text.startsWith(QLatin1String("169.254.")))
            found.append(text);
    }
    // lanUrl shows the first entry, so the address a phone most likely shares comes first: 192.168
    // networks, then 10, then 172, then the rest. The sort is stable, so equals keep the system's
    // order.
    auto rank = [](const QString& a) {
        if (a.startsWith(QLatin1String("192.168.")))
            return 0;
        if (a.startsWith(QLatin1String("10.")))
            return 1;
        if (a.startsWith(QLatin1String("172.")))
            return 2;
        return 3;
    };
    std::stable_sort(found.begin(), found.end(), [&](const QString& a, const QString& b) { return rank(a) < rank(b); });
    return found;
}

QString CharactersServer::_deviceOf(const QString& remote, const QString& tunPeer) const
{
    static const QRegularExpression peerId(QStringLiteral("^[a-z0-9]{8,24}$"));
    // The header is believed only from the tunnel's own address and for a phone the
    // tunnel admitted now; any page or local process can write it.
    if (!tunPeer.isEmpty() && remote == QLatin1String("127.0.0.1") && peerId.match(tunPeer).hasMatch() && _tunnel
        && _tunnel->isAdmitted(tunPeer))
        return "t:" + tunPeer;
    // The two prefixes keep tunnel ids and addresses apart in the guard. Tunnel phones arrive from
    // the loopback address, so without an id of their own one phone's wrong PINs would block them
    // all.
    return "ip:" + (remote.isEmpty() ? QStringLiteral("?") : remote);
}

void CharactersServer::_noteWritten(const QString& path)
{
    // Removing the path first moves a repeated one to the newest place, so it is not listed twice.
    // A path pushed out at the limit can still be served if a media variable or a party logo holds
    // it.
    _recentFiles.removeAll(path);
    _recentFiles.append(path);
    while (_recentFiles.size() > kRecentFiles)
        _recentFiles.removeFirst();
}

bool CharactersServer::_servable(const QString& path) const
{
    // Must run inside a hop job, as it reads the recent files and calls the variables and election
    // sources.
    const QString p = path.trimmed();
    if (p.isEmpty())
        return false;
    if (_recentFiles.contains(p))
        return true;
    if (variables) {
        const LiveVariables vars = variables();
        // Text variables are passed over: a phone may set them to anything, so a path written into
        // one must not open that file.
        for (const LiveVariable& v : vars.items)
            if (v.type != LiveVarType::singleLine && v.type != LiveVarType::multiLine && v.values.contains(p))
                return true;
    }
    if (election) {
        const ElectionBoard board = election();
        for (const ElectionState& s : board.states)
            for (const ElectionParty& party : s.parties)
                if (party.logo && *party.logo == p)
                    return true;
    }
    return false;
}
