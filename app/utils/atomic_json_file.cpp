#include "app/utils/atomic_json_file.h"

#include <QCoreApplication>
#include <QDebug>
#include <QMetaObject>
#include <QString>

#include <nlohmann/json.hpp>
#include <qcoro/qcorotask.h>
#include <qcoro/qcorotimer.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <coroutine>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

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

std::atomic<unsigned long long> g_sequence{static_cast<unsigned long long>(
    std::chrono::steady_clock::now().time_since_epoch().count() & 0xFFFFF)};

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

double g_delayScale = 1.0;

constexpr int kRenameDelaysMs[] = {0, 50, 100, 200, 400, 800};
constexpr int kRenameAttempts = 6;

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

std::string native(const QString& path)
{
    return path.toStdString();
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

// Creates `path` (it must not exist), writes `bytes` and syncs it to the disk. The
// second half of the text is written after the "mid_write" point.
bool writeNewFile(const std::string& path, const std::string& bytes, int* err, bool crashPoints)
{
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
        *err = errno;
        return false;
    }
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
    return ok;
}

// Replaces `path` with `bytes` by way of a fresh temporary name and a rename.
bool replaceFile(const std::string& path, const std::string& bytes)
{
    std::string tmp = path + ".tmp." + std::to_string(g_sequence++);
    int err = 0;
    if (!writeNewFile(tmp, bytes, &err, false)) {
        ::unlink(tmp.c_str());
        return false;
    }
    if (::rename(tmp.c_str(), path.c_str()) != 0) {
        ::unlink(tmp.c_str());
        return false;
    }
    syncFolderOf(path);
    return true;
}

std::optional<Json> decode(const std::string& bytes, QString* error)
{
    try {
        return Json::parse(bytes);
    } catch (const std::exception& e) {
        if (error)
            *error = QString::fromUtf8(e.what());
        return std::nullopt;
    }
}

// Steps 1-4 of a write: names, folder, backup of a good main file, temporary file.
// Answers the temporary path, or nothing when the temporary write failed (logged).
std::optional<std::string> prepareWrite(const QString& path, const std::string& text, bool sync)
{
    const std::string target = native(path);
    const std::string tmp = target + ".tmp." + std::to_string(g_sequence++);
    const std::string bak = target + ".bak";

    std::error_code ec;
    fs::path dir = fs::path(target).parent_path();
    if (!dir.empty() && !fs::exists(dir, ec))
        fs::create_directories(dir, ec);

    // Keep the current document as the backup, but only when it is a document: a torn
    // main file must never replace a good backup.
    if (exists(target)) {
        if (auto bytes = readBytes(target, nullptr); bytes && decode(*bytes, nullptr)) {
            int err = 0;
            ::unlink((bak + ".part").c_str());
            if (writeNewFile(bak + ".part", *bytes, &err, false) && ::rename((bak + ".part").c_str(), bak.c_str()) == 0)
                syncFolderOf(bak);
            else
                ::unlink((bak + ".part").c_str());
        }
    }

    crashPoint("before_tmp");
    int err = 0;
    if (!writeNewFile(tmp, text, &err, true)) {
        ::unlink(tmp.c_str());
        log(QStringLiteral("AtomicJsonFile: tmp write failed %1%2: %3")
                .arg(sync ? QStringLiteral("(sync) ") : QString(), QString::fromStdString(tmp), errnoText(err)));
        return std::nullopt;
    }
    crashPoint("before_rename");
    return tmp;
}

enum class RenameResult { Done, Gone, Failed };

RenameResult tryRename(const std::string& tmp, const std::string& target, int* lastErr)
{
    int err = doRename(tmp, target);
    if (err == 0) {
        crashPoint("after_rename");
        syncFolderOf(target);
        return RenameResult::Done;
    }
    *lastErr = err;
    if (!exists(tmp))
        return RenameResult::Gone;
    return RenameResult::Failed;
}

void renameGaveUp(const QString& path, const std::string& tmp, int lastErr, bool sync)
{
    ::unlink(tmp.c_str());
    log(QStringLiteral("AtomicJsonFile: rename failed after %1 retries %2%3: %4")
            .arg(kRenameAttempts)
            .arg(sync ? QStringLiteral("(sync) ") : QString(), path, errnoText(lastErr)));
}

int scaledDelay(int ms)
{
    return static_cast<int>(ms * g_delayScale);
}

// The read with its fallback to the backup. `async` picks the log lines of the
// asynchronous reader (which also announces a restore).
Json readDocument(const QString& path, bool async)
{
    const std::string target = native(path);
    const std::string bak = target + ".bak";
    if (exists(target)) {
        QString error;
        if (auto bytes = readBytes(target, &error)) {
            if (auto doc = decode(*bytes, &error))
                return std::move(*doc);
        }
        if (async)
            log(QStringLiteral("AtomicJsonFile: main corrupt %1: %2 \u2014 trying .bak").arg(path, error));
        else
            log(QStringLiteral("AtomicJsonFile: main corrupt (sync) %1: %2").arg(path, error));
    }
    if (!exists(bak))
        return nullptr;
    QString error;
    std::optional<Json> doc;
    std::optional<std::string> bytes = readBytes(bak, &error);
    if (bytes)
        doc = decode(*bytes, &error);
    if (!doc) {
        log(QStringLiteral("AtomicJsonFile: backup also corrupt %1%2: %3")
                .arg(async ? QString() : QStringLiteral("(sync) "), QString::fromStdString(bak), error));
        return nullptr;
    }
    if (replaceFile(target, *bytes) && async)
        log(QStringLiteral("AtomicJsonFile: restored %1 from .bak").arg(path));
    return std::move(*doc);
}

} // namespace

QCoro::Task<void> AtomicJsonFile::write(const QString& path, const Json& value)
{
    // Encoding first: an error reaches the caller before anything was written.
    const QString text = QString::fromStdString(value.dump());
    const QString p = path;
    auto awaited1 = runExclusive(p, [p, text]() { return writeRawUnlocked(p, text); });
    co_await awaited1;
}

void AtomicJsonFile::writeSync(const QString& path, const Json& object)
{
    const std::string text = object.dump();
    auto tmp = prepareWrite(path, text, true);
    if (!tmp)
        return;
    const std::string target = native(path);
    int lastErr = 0;
    for (int i = 0; i < kRenameAttempts; ++i) {
        if (kRenameDelaysMs[i] > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(scaledDelay(kRenameDelaysMs[i])));
        switch (tryRename(*tmp, target, &lastErr)) {
        case RenameResult::Done:
        case RenameResult::Gone:
            return;
        case RenameResult::Failed:
            break;
        }
    }
    renameGaveUp(path, *tmp, lastErr, true);
}

QCoro::Task<Json> AtomicJsonFile::read(const QString& path)
{
    co_return readDocument(path, true);
}

Json AtomicJsonFile::readSync(const QString& path)
{
    return readDocument(path, false);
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

QCoro::Task<void> AtomicJsonFile::update(const QString& path, std::function<bool(Json& document)> change)
{
    const QString p = path;
    auto awaited2 = runExclusive(p, [p, change]() -> QCoro::Task<void> {
        Json doc = readDocument(p, true);
        if (!change(doc))
            co_return;
        const QString text = QString::fromStdString(doc.dump());
        co_await writeRawUnlocked(p, text);
    });
    co_await awaited2;
}

QCoro::Task<void> AtomicJsonFile::writeRawUnlocked(const QString& path, const QString& text)
{
    const QString p = path;
    auto tmp = prepareWrite(p, text.toStdString(), false);
    if (!tmp)
        co_return;
    const std::string target = native(p);
    int lastErr = 0;
    for (int i = 0; i < kRenameAttempts; ++i) {
        if (kRenameDelaysMs[i] > 0) {
            auto pause = QCoro::sleepFor(std::chrono::milliseconds(scaledDelay(kRenameDelaysMs[i])));
            co_await pause;
        }
        switch (tryRename(*tmp, target, &lastErr)) {
        case RenameResult::Done:
        case RenameResult::Gone:
            co_return;
        case RenameResult::Failed:
            break;
        }
    }
    renameGaveUp(p, *tmp, lastErr, false);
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
