#pragma once

#include <nlohmann/json_fwd.hpp>
#include <qcoro/qcorofwd.h>

#include <functional>

class QString;

// One whole JSON document per file, written so that a crash, a power cut or a busy
// file never leaves a store without a readable version.
//
// For a target P the writer uses P.tmp.<n> (a fresh name per write) and P.bak (the
// previous good document). The new text is written to the temporary file and synced,
// the previous main file is copied to P.bak (only when it still parses), and the
// temporary file is renamed onto P; the folder is synced afterwards. Reads fall back
// to P.bak and restore P from it when P is missing, empty or torn.
//
// Writes of one path run one after another on that path's write chain, in call order,
// whether earlier ones succeeded or not. A store that reads, changes and writes one
// file runs that whole step on the chain with `update` (or `runExclusive` plus
// `writeRawUnlocked`), so concurrent changes never lose each other.
//
// Nothing here fails towards callers except an encoding error: failures are logged on
// the debug console ("AtomicJsonFile: ...") and the write completes normally.
class AtomicJsonFile {
public:
    using Json = nlohmann::ordered_json;

    // Encodes the value compactly and writes it through the path's chain. An encoding
    // error (text that is not UTF-8) is raised from the task before anything is written.
    static QCoro::Task<void> write(const QString& path, const Json& value);

    // The same write steps without the chain, blocking. For a JSON object.
    static void writeSync(const QString& path, const Json& object);

    // The decoded document, or null when neither P nor P.bak yields one.
    static QCoro::Task<Json> read(const QString& path);
    static Json readSync(const QString& path);

    // Runs `step` on the path's write chain: it starts once every earlier write or step
    // of the path has finished and holds the path's turn until it ends. Inside the step
    // write with `writeRawUnlocked`, never with `write` (that would wait for itself).
    // An error of the step is raised to the caller after the turn was released.
    static QCoro::Task<void> runExclusive(const QString& path, std::function<QCoro::Task<void>()> step);

    // Read-modify-write on the chain: reads the current document (null when none),
    // lets `change` edit it and writes it when `change` answers true.
    static QCoro::Task<void> update(const QString& path, std::function<bool(Json& document)> change);

    // The write steps themselves (temporary file, .bak, rename with retries). Only for
    // use inside a step that already holds the path's turn.
    static QCoro::Task<void> writeRawUnlocked(const QString& path, const QString& text);

    // Waits until every write queued on the path so far has finished.
    static QCoro::Task<void> flush(const QString& path);

    // Number of paths that currently have a queued or running write.
    static int pendingChains();

    // Test seam: replaces rename(2) for the next writes (null restores it). The function
    // answers 0 on success or an errno value.
    using RenameFunction = std::function<int(const char* from, const char* to)>;
    static void setRenameFunctionForTesting(RenameFunction fn);
    // Test seam: the waits between rename attempts are multiplied by this factor.
    static void setRetryDelayScaleForTesting(double scale);
    // Test seam: called at the named points of every write ("before_tmp", "mid_write",
    // "before_rename", "after_rename"); the crash tests end the process there.
    using CrashHook = std::function<void(const char* point)>;
    static void setCrashHookForTesting(CrashHook hook);
};
