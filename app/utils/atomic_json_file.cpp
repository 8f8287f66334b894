#include "app/utils/atomic_json_file.h"

#include <QCoreApplication>
#include <QDebug>
#include <QMetaObject>
#include <QString>

#include <nlohmann/json.hpp>
#include <qcoro/qcorotask.h>
#include <qcoro/qcorotimer.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <coroutine>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "app/utils/json_reader.h"

namespace fs = std::filesystem;
using Json = AtomicJsonFile::Json;

namespace {

// ---- chain bookkeeping ---------------------------------------------------------

// The completion of one queued write. Waiters are resumed from the event loop, so a
// long chain never nests one write inside the completion of the previous one.
struct Link {
    bool done = false;
    std::vector<std::coroutine_handle<>> waiters;

    void finish()
    {
        done = true;
        auto pending = std::move(waiters);
        waiters.clear();
        for (auto h : pending) {
            if (auto* app = QCoreApplication::instance())
                QMetaObject::invokeMethod(app, [h]() { h.resume(); }, Qt::QueuedConnection);
            else
                h.resume();
        }
    }
};

struct LinkAwaiter {
    std::shared_ptr<Link> link;
    bool await_ready() const noexcept { return !link || link->done; }
    void await_suspend(std::coroutine_handle<> h) { link->waiters.push_back(h); }
    void await_resume() const noexcept {}
};

std::map<QString, std::shared_ptr<Link>>& chains()
{
    static std::map<QString, std::shared_ptr<Link>> table;
    return table;
}

AtomicJsonFile::RenameFunction& renameFn()
{
    static AtomicJsonFile::RenameFunction fn;
    return fn;
}

AtomicJsonFile::CrashHook& crashHook()
{
    static AtomicJsonFile::CrashHook hook;
    return hook;
}

AtomicJsonFile::TempSuffixFunction& tempSuffixFn()
{
    static AtomicJsonFile::TempSuffixFunction fn;
    return fn;
}

// Why the latest write of each path failed (absent after a success).
std::map<QString, QString>& lastErrors()
{
    static std::map<QString, QString> table;
    return table;
}

// Paths whose leftover temporary files were already looked at in this run.
std::set<std::string>& sweptPaths()
{
    static std::set<std::string> paths;
    return paths;
}

std::atomic<unsigned long long> g_counter{0};
double g_delayScale = 1.0;

constexpr int kRenameDelaysMs[] = {0, 50, 100, 200, 400, 800};
constexpr int kRenameAttempts = 6;
constexpr int kTempNameAttempts = 16;
// A temporary file of a live process older than this is left over all the same (its id
// was reused); no write holds its temporary file for that long.
constexpr auto kStaleTempAge = std::chrono::minutes(10);

void crashPoint(const char* name)
{
    if (crashHook())
        crashHook()(name);
}

void log(const QString& line)
{
    qDebug().noquote() << line;
}

QString errnoText(int err)
{
    return QString::fromLocal8Bit(std::strerror(err));
}

QString q(const std::string& path)
{
    return QString::fromStdString(path);
}

std::string native(const QString& path)
{
    return path.toStdString();
}

// ---- names ---------------------------------------------------------------------------

std::string tempPrefix(const std::string& target)
{
    return target + ".tmp.";
}

// Random bits drawn once per run: with the process id they tell this run's temporary
// files from those of an earlier process that had the same id.
unsigned runId()
{
    static const unsigned id = std::random_device{}();
    return id;
}

// "<pid>-<run>-<counter>": unique within the run by the counter, across runs by the
// process id and the run's random bits.
std::string nextTempSuffix()
{
    if (tempSuffixFn())
        return tempSuffixFn()();
    char buf[64];
    std::snprintf(buf, sizeof buf, "%ld-%08x-%llu", static_cast<long>(::getpid()), runId(),
                  static_cast<unsigned long long>(g_counter++));
    return buf;
}

// A temporary file that no running write can own: another naming, an earlier process
// with this process id, a process that is gone, or simply an old file.
bool isStaleTemp(const fs::directory_entry& entry, const std::string& suffix)
{
    long pid = 0;
    unsigned run = 0;
    unsigned long long counter = 0;
    if (std::sscanf(suffix.c_str(), "%ld-%8x-%llu", &pid, &run, &counter) != 3 || pid <= 0)
        return true;
    if (pid == static_cast<long>(::getpid()))
        return run != runId();
    if (::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH)
        return true;
    std::error_code ec;
    const auto modified = entry.last_write_time(ec);
    return !ec && fs::file_time_type::clock::now() - modified > kStaleTempAge;
}

// Removes the temporary files that earlier runs left beside `target`; once per path
// and run.
void sweepStaleTemps(const std::string& target)
{
    if (!sweptPaths().insert(target).second)
        return;
    fs::path dir = fs::path(target).parent_path();
    if (dir.empty())
        dir = ".";
    const std::string prefix = fs::path(tempPrefix(target)).filename().string();
    std::error_code ec;
    int removed = 0;
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0)
            continue;
        if (isStaleTemp(*it, name.substr(prefix.size())) && ::unlink(it->path().c_str()) == 0)
            ++removed;
    }
    if (removed > 0)
        log(QStringLiteral("AtomicJsonFile: removed %1 leftover temporary file(s) of %2").arg(removed).arg(q(target)));
}

// ---- low-level file steps --------------------------------------------------------

int doRename(const std::string& from, const std::string& to)
{
    if (renameFn())
        return renameFn()(from.c_str(), to.c_str());
    return ::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

bool exists(const std::string& path)
{
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

void syncFolderOf(const std::string& path)
{
    fs::path dir = fs::path(path).parent_path();
    if (dir.empty())
        dir = ".";
    int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    ::fsync(fd);
    ::close(fd);
}

// Reads a whole file. Empty optional with `error` set when it cannot be read.
std::optional<std::string> readBytes(const std::string& path, QString* error)
{
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        if (error)
            *error = errnoText(errno);
        return std::nullopt;
    }
    std::string data;
    char buf[65536];
    for (;;) {
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            if (error)
                *error = errnoText(errno);
            ::close(fd);
            return std::nullopt;
        }
        if (n == 0)
            break;
        data.append(buf, static_cast<size_t>(n));
    }
    ::close(fd);
    return data;
}

bool writeAll(int fd, const char* data, size_t size, int* err)
{
    while (size > 0) {
        ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            *err = errno;
            return false;
        }
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

// Creates a temporary file of `target` under a name nobody else holds (O_EXCL, a new
// candidate after each clash). The open descriptor and its name, or -1 with `err`.
int createTemp(const std::string& target, std::string* name, int* err)
{
    sweepStaleTemps(target);
    for (int attempt = 0; attempt < kTempNameAttempts; ++attempt) {
        *name = tempPrefix(target) + nextTempSuffix();
        int fd = ::open(name->c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd >= 0)
            return fd;
        *err = errno;
        if (*err != EEXIST)
            return -1;
    }
    return -1;
}

// Writes `bytes` to a fresh temporary file of `target` and syncs it to the disk. The
// second half of the text is written after the "mid_write" point. Answers the
// temporary file's name, or nothing with `err` (no file is left behind).
std::optional<std::string> writeTemp(const std::string& target, const std::string& bytes, int* err, bool crashPoints)
{
    std::string tmp;
    int fd = createTemp(target, &tmp, err);
    if (fd < 0)
        return std::nullopt;
    size_t half = bytes.size() / 2;
    bool ok = writeAll(fd, bytes.data(), half, err);
    if (ok && crashPoints)
        crashPoint("mid_write");
    ok = ok && writeAll(fd, bytes.data() + half, bytes.size() - half, err);
    if (ok && ::fsync(fd) != 0) {
        *err = errno;
        ok = false;
    }
    if (::close(fd) != 0 && ok) {
        *err = errno;
        ok = false;
    }
    if (!ok) {
        ::unlink(tmp.c_str());
        return std::nullopt;
    }
    return tmp;
}

// Replaces `path` with `bytes` by way of a fresh temporary name and a rename.
bool replaceFile(const std::string& target, const std::string& path, const std::string& bytes, int* err)
{
    auto tmp = writeTemp(target, bytes, err, false);
    if (!tmp)
        return false;
    if (::rename(tmp->c_str(), path.c_str()) != 0) {
        *err = errno;
        ::unlink(tmp->c_str());
        return false;
    }
    syncFolderOf(path);
    return true;
}

// ---- documents -------------------------------------------------------------------------

// Nesting is scanned before decoding (the shared reader does it): a deeper document
// would be copied and destroyed recursively later on.
std::optional<Json> decode(const std::string& bytes, QString* error)
{
    JsonReadFailure failure;
    std::optional<Json> doc = readJson(std::string_view(bytes), std::numeric_limits<std::size_t>::max(), &failure);
    if (!doc && error)
        *error = failure.detail.isEmpty() ? failure.reason : failure.reason + QStringLiteral(": ") + failure.detail;
    return doc;
}

bool hasShape(const Json& doc, AtomicJsonFile::Shape shape)
{
    switch (shape) {
    case AtomicJsonFile::Shape::Object:
        return doc.is_object();
    case AtomicJsonFile::Shape::Array:
        return doc.is_array();
    case AtomicJsonFile::Shape::Any:
        break;
    }
    return true;
}

const char* shapeName(AtomicJsonFile::Shape shape)
{
    return shape == AtomicJsonFile::Shape::Object ? "an object" : "a list";
}

// The shape a write's text gives its file: a store writes documents of one shape.
AtomicJsonFile::Shape shapeOfText(const std::string& text)
{
    for (char c : text) {
        if (c == '{')
            return AtomicJsonFile::Shape::Object;
        if (c == '[')
            return AtomicJsonFile::Shape::Array;
        if (c != ' ' && c != '\t' && c != '\r' && c != '\n')
            break;
    }
    return AtomicJsonFile::Shape::Any;
}

// The main file's document when it is whole and of the expected shape; otherwise
// nothing, with the reason.
std::optional<Json> readGood(const std::string& file, AtomicJsonFile::Shape shape, QString* error,
                             std::optional<std::string>* bytesOut = nullptr)
{
    std::optional<std::string> bytes = readBytes(file, error);
    if (!bytes)
        return std::nullopt;
    std::optional<Json> doc = decode(*bytes, error);
    if (doc && !hasShape(*doc, shape)) {
        *error = QStringLiteral("not %1").arg(QLatin1String(shapeName(shape)));
        doc.reset();
    }
    if (doc && bytesOut)
        *bytesOut = std::move(bytes);
    return doc;
}

// Keeps a damaged main file as "P.unreadable-<stamp>" before it is replaced, so that
// whatever it still holds can be recovered by hand. An empty file is not worth keeping.
void keepAside(const std::string& target)
{
    struct stat st {};
    if (::stat(target.c_str(), &st) != 0 || st.st_size == 0)
        return;
    char stamp[32];
    const std::time_t now = std::time(nullptr);
    std::tm local {};
    ::localtime_r(&now, &local);
    std::strftime(stamp, sizeof stamp, "%Y%m%d_%H%M%S", &local);
    std::string aside = target + ".unreadable-" + stamp;
    for (int n = 2; exists(aside); ++n)
        aside = target + ".unreadable-" + stamp + "-" + std::to_string(n);
    // A second name for the same bytes: the rename that replaces the main file leaves
    // them under the aside name. Where links are not possible, a copy.
    if (::link(target.c_str(), aside.c_str()) != 0) {
        int err = 0;
        auto bytes = readBytes(target, nullptr);
        if (!bytes || !replaceFile(target, aside, *bytes, &err)) {
            log(QStringLiteral("AtomicJsonFile: could not keep %1 aside: %2").arg(q(target), errnoText(err ? err : errno)));
            return;
        }
    }
    syncFolderOf(aside);
    log(QStringLiteral("AtomicJsonFile: unreadable %1 kept as %2").arg(q(target), q(aside)));
}

// Step 3 of a write: the current main file becomes the backup when it is a whole
// document of the new document's shape; a damaged one is kept aside instead, and a
// good backup is never replaced by it.
void refreshBackup(const std::string& target, AtomicJsonFile::Shape shape)
{
    if (!exists(target))
        return;
    QString why;
    std::optional<std::string> bytes;
    if (!readGood(target, shape, &why, &bytes)) {
        keepAside(target);
        return;
    }
    const std::string bak = target + ".bak";
    int err = 0;
    if (!replaceFile(target, bak, *bytes, &err))
        log(QStringLiteral("AtomicJsonFile: backup refresh failed %1: %2").arg(q(bak), errnoText(err)));
}

void noteOutcome(const QString& path, const QString& error)
{
    if (error.isEmpty())
        lastErrors().erase(path);
    else
        lastErrors()[path] = error;
}

// Steps 1-4 of a write: folder, backup of a good main file, temporary file. Answers the
// temporary path, or nothing when the temporary write failed (logged).
std::optional<std::string> prepareWrite(const QString& path, const std::string& text, bool sync)
{
    const std::string target = native(path);

    std::error_code ec;
    fs::path dir = fs::path(target).parent_path();
    if (!dir.empty() && !fs::exists(dir, ec))
        fs::create_directories(dir, ec);

    refreshBackup(target, shapeOfText(text));

    crashPoint("before_tmp");
    int err = 0;
    std::optional<std::string> tmp = writeTemp(target, text, &err, true);
    if (!tmp) {
        log(QStringLiteral("AtomicJsonFile: tmp write failed %1%2: %3")
                .arg(sync ? QStringLiteral("(sync) ") : QString(), q(tempPrefix(target) + "*"), errnoText(err)));
        noteOutcome(path, errnoText(err));
        return std::nullopt;
    }
    crashPoint("before_rename");
    return tmp;
}

enum class RenameResult { Done, Gone, Failed };

RenameResult tryRename(const QString& path, const std::string& tmp, const std::string& target, int* lastErr)
{
    int err = doRename(tmp, target);
    if (err == 0) {
        crashPoint("after_rename");
        syncFolderOf(target);
        noteOutcome(path, QString());
        return RenameResult::Done;
    }
    *lastErr = err;
    if (!exists(tmp)) {
        log(QStringLiteral("AtomicJsonFile: temporary file of %1 vanished: %2").arg(path, errnoText(err)));
        noteOutcome(path, QStringLiteral("the temporary file vanished"));
        return RenameResult::Gone;
    }
    return RenameResult::Failed;
}

void renameGaveUp(const QString& path, const std::string& tmp, int lastErr, bool sync)
{
    ::unlink(tmp.c_str());
    log(QStringLiteral("AtomicJsonFile: rename failed after %1 retries %2%3: %4")
            .arg(kRenameAttempts)
            .arg(sync ? QStringLiteral("(sync) ") : QString(), path, errnoText(lastErr)));
    noteOutcome(path, errnoText(lastErr));
}

int scaledDelay(int ms)
{
    return static_cast<int>(ms * g_delayScale);
}

// The read with its fallback to the backup. `async` picks the log lines of the
// asynchronous reader (which also announces a restore).
Json readDocument(const QString& path, AtomicJsonFile::Shape shape, bool async)
{
    const std::string target = native(path);
    const std::string bak = target + ".bak";
    sweepStaleTemps(target);
    const bool mainExists = exists(target);
    if (mainExists) {
        QString error;
        if (auto doc = readGood(target, shape, &error))
            return std::move(*doc);
        if (async)
            log(QStringLiteral("AtomicJsonFile: main corrupt %1: %2 \u2014 trying .bak").arg(path, error));
        else
            log(QStringLiteral("AtomicJsonFile: main corrupt (sync) %1: %2").arg(path, error));
    }
    if (!exists(bak))
        return nullptr;
    QString error;
    std::optional<std::string> bytes;
    std::optional<Json> doc = readGood(bak, shape, &error, &bytes);
    if (!doc) {
        log(QStringLiteral("AtomicJsonFile: backup also corrupt %1%2: %3")
                .arg(async ? QString() : QStringLiteral("(sync) "), q(bak), error));
        return nullptr;
    }
    if (mainExists)
        keepAside(target);
    int err = 0;
    if (replaceFile(target, target, *bytes, &err) && async)
        log(QStringLiteral("AtomicJsonFile: restored %1 from .bak").arg(path));
    return std::move(*doc);
}

} // namespace

QCoro::Task<bool> AtomicJsonFile::write(const QString& path, const Json& value)
{
    // Encoding first: an error reaches the caller before anything was written.
    const QString text = QString::fromStdString(value.dump());
    const QString p = path;
    auto written = std::make_shared<bool>(false);
    auto awaited1 = runExclusive(p, [p, text, written]() -> QCoro::Task<void> {
        auto raw = writeRawUnlocked(p, text);
        *written = co_await raw;
    });
    co_await awaited1;
    co_return *written;
}

bool AtomicJsonFile::writeSync(const QString& path, const Json& object)
{
    const std::string text = object.dump();
    auto tmp = prepareWrite(path, text, true);
    if (!tmp)
        return false;
    const std::string target = native(path);
    int lastErr = 0;
    for (int i = 0; i < kRenameAttempts; ++i) {
        if (kRenameDelaysMs[i] > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(scaledDelay(kRenameDelaysMs[i])));
        switch (tryRename(path, *tmp, target, &lastErr)) {
        case RenameResult::Done:
            return true;
        case RenameResult::Gone:
            return false;
        case RenameResult::Failed:
            break;
        }
    }
    renameGaveUp(path, *tmp, lastErr, true);
    return false;
}

QCoro::Task<Json> AtomicJsonFile::read(const QString& path, Shape expected)
{
    co_return readDocument(path, expected, true);
}

Json AtomicJsonFile::readSync(const QString& path, Shape expected)
{
    return readDocument(path, expected, false);
}

QCoro::Task<void> AtomicJsonFile::runExclusive(const QString& path, std::function<QCoro::Task<void>()> step)
{
    const QString key = path;
    auto& table = chains();
    std::shared_ptr<Link> previous;
    if (auto it = table.find(key); it != table.end())
        previous = it->second;
    auto mine = std::make_shared<Link>();
    table[key] = mine;

    LinkAwaiter previousDone{previous};
    co_await previousDone;

    std::exception_ptr error;
    try {
        auto running = step();
        co_await running;
    } catch (...) {
        error = std::current_exception();
    }

    auto& after = chains();
    if (auto it = after.find(key); it != after.end() && it->second == mine)
        after.erase(it);
    mine->finish();
    if (error)
        std::rethrow_exception(error);
}

QCoro::Task<bool> AtomicJsonFile::update(const QString& path, std::function<bool(Json& document)> change,
                                         Shape expected)
{
    const QString p = path;
    auto written = std::make_shared<bool>(true);
    auto awaited2 = runExclusive(p, [p, change, expected, written]() -> QCoro::Task<void> {
        Json doc = readDocument(p, expected, true);
        if (!change(doc))
            co_return;
        const QString text = QString::fromStdString(doc.dump());
        auto raw = writeRawUnlocked(p, text);
        *written = co_await raw;
    });
    co_await awaited2;
    co_return *written;
}

QCoro::Task<bool> AtomicJsonFile::writeRawUnlocked(const QString& path, const QString& text)
{
    const QString p = path;
    auto tmp = prepareWrite(p, text.toStdString(), false);
    if (!tmp)
        co_return false;
    const std::string target = native(p);
    int lastErr = 0;
    for (int i = 0; i < kRenameAttempts; ++i) {
        if (kRenameDelaysMs[i] > 0) {
            auto pause = QCoro::sleepFor(std::chrono::milliseconds(scaledDelay(kRenameDelaysMs[i])));
            co_await pause;
        }
        switch (tryRename(p, *tmp, target, &lastErr)) {
        case RenameResult::Done:
            co_return true;
        case RenameResult::Gone:
            co_return false;
        case RenameResult::Failed:
            break;
        }
    }
    renameGaveUp(p, *tmp, lastErr, false);
    co_return false;
}

QString AtomicJsonFile::lastError(const QString& path)
{
    auto it = lastErrors().find(path);
    return it == lastErrors().end() ? QString() : it->second;
}

QCoro::Task<void> AtomicJsonFile::flush(const QString& path)
{
    std::shared_ptr<Link> last;
    if (auto it = chains().find(path); it != chains().end())
        last = it->second;
    LinkAwaiter lastDone{last};
    co_await lastDone;
}

int AtomicJsonFile::pendingChains()
{
    return static_cast<int>(chains().size());
}

void AtomicJsonFile::setRenameFunctionForTesting(RenameFunction fn)
{
    renameFn() = std::move(fn);
}

void AtomicJsonFile::setRetryDelayScaleForTesting(double scale)
{
    g_delayScale = scale < 0 ? 0 : scale;
}

void AtomicJsonFile::setCrashHookForTesting(CrashHook hook)
{
    crashHook() = std::move(hook);
}

void AtomicJsonFile::setTempSuffixFunctionForTesting(TempSuffixFunction fn)
{
    tempSuffixFn() = std::move(fn);
}
