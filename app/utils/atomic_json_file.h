#pragma once

#include <nlohmann/json_fwd.hpp>
#include <qcoro/qcorofwd.h>

#include <functional>
#include <string>

class QString;

// One whole JSON document per file, written so that a crash, a power cut or a busy
// file never leaves a store without a readable version.
//
// For a target P the writer uses P.tmp.<pid>-<run>-<n> (created exclusively, a fresh
// name per write; <run> is random per process) and P.bak (the previous good document). The new text is written to
// the temporary file and synced, the previous main file is copied to P.bak (only when
// it parses with the shape of the new document), and the temporary file is renamed
// onto P; the folder is synced afterwards. Reads fall back to P.bak and restore P from
// it when P is missing, empty, torn, nested too deep or of the wrong shape; a damaged
// main file is first kept aside as "P.unreadable-<stamp>", and so is one that a write
// is about to replace. Temporary files left by an earlier process are removed the first
// time a path is used in a run.
//
// Writes of one path run one after another on that path's write chain, in call order,
// whether earlier ones succeeded or not. A store that reads, changes and writes one
// file runs that whole step on the chain with `update` (or `runExclusive` plus
// `writeRawUnlocked`), so concurrent changes never lose each other.
//
// Failures never raise towards callers except an encoding error: they are logged on
// the debug console ("AtomicJsonFile: ...") and the write completes with `false`;
// `lastError` gives the reason.
class AtomicJsonFile {
public:
    using Json = nlohmann::ordered_json;

    // The kind of document a store keeps. A read with an expected shape treats a
    // document of another shape like a damaged one.
    enum class Shape { Any, Object, Array };

    // Documents nested deeper than this are unreadable.
    static constexpr int kMaxNesting = 256; // kMaxJsonNesting of the shared reader

    // Encodes the value compactly and writes it through the path's chain; true when the
    // document reached the disk. An encoding error (text that is not UTF-8) is raised
    // from the task before anything is written.
    static QCoro::Task<bool> write(const QString& path, const Json& value);

    // The same write steps without the chain, blocking. For a JSON object.
    static bool writeSync(const QString& path, const Json& object);

    // The decoded document, or null when neither P nor P.bak yields one of the
    // expected shape.
    static QCoro::Task<Json> read(const QString& path, Shape expected = Shape::Any);
    static Json readSync(const QString& path, Shape expected = Shape::Any);

    // Runs `step` on the path's write chain: it starts once every earlier write or step
    // of the path has finished and holds the path's turn until it ends. Inside the step
    // write with `writeRawUnlocked`, never with `write` (that would wait for itself).
    // An error of the step is raised to the caller after the turn was released.
    static QCoro::Task<void> runExclusive(const QString& path, std::function<QCoro::Task<void>()> step);

    // Read-modify-write on the chain: reads the current document (null when none of the
    // expected shape), lets `change` edit it and writes it when `change` answers true.
    // False only when a write was due and did not reach the disk.
    static QCoro::Task<bool> update(const QString& path, std::function<bool(Json& document)> change,
                                    Shape expected = Shape::Any);

    // The write steps themselves (temporary file, .bak, rename with retries). Only for
    // use inside a step that already holds the path's turn. True when the text reached
    // the disk.
    static QCoro::Task<bool> writeRawUnlocked(const QString& path, const QString& text);

    // Why the latest write of the path in this process failed; empty after a success.
    static QString lastError(const QString& path);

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
    // Test seam: gives the part after "P.tmp." of each candidate temporary name (null
    // restores the process id, counter and random bits).
    using TempSuffixFunction = std::function<std::string()>;
    static void setTempSuffixFunctionForTesting(TempSuffixFunction fn);
};
