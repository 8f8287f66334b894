#pragma once

#include <qcoro/qcorofwd.h>

#include <QString>

#include <functional>
#include <optional>

// The plain-file cache of template graphics for the administrator's tools and the
// graphics thumbnails: "<files>/gfx_dl/gfx_<template id>_<hash>.<ext>". At most
// `slots` transfers run at once; the others wait in line, a priority request at the
// front (among several, the newest first). Two requests for one file share one
// transfer. A body goes to "<file>.part" and becomes the cached file only when it is
// whole (as long as announced); a transfer that gets no data for `stallMs` or takes
// longer than `wholeMs` in all is dropped, and nothing of it stays on disk.
// Failures never reach the caller: they are logged ("GfxCache") and answer nothing.
class GfxFileCacheService {
public:
    using Progress = std::function<void(double fraction)>;

    struct Limits {
        int transfers = 3; // at once
        int watchdogMs = 5000; // how often a running transfer is checked for data
        int stallMs = 30000;   // no data for longer than this drops the transfer
        int wholeMs = 120000;  // the whole transfer, counted once its slot was taken
    };

    // The cached file, downloaded first when missing; nothing when the download failed.
    // Only the caller that started a transfer sees its progress (0..1); 1.0 at the end.
    static QCoro::Task<std::optional<QString>> download(qint64 templateId, QString url, Progress progress = {},
                                                        bool priority = false);
    // An already cached non-empty file, or nothing; never downloads.
    static std::optional<QString> cachedPathSync(qint64 templateId, const QString& url);

    // djb2 over the UTF-16 code units, kept to 31 bits, in lower-case hex.
    static QString stableHash(const QString& text);
    // The URL's extension (lower case, before any query) when it is 1-5 letters or
    // digits, else "mp4".
    static QString extensionOf(const QString& url);
    static QString keyFor(qint64 templateId, const QString& url);
    static QString folder();

    static int activeCount();
    static int waitingCount();

    static Limits limits();
    static void setLimitsForTesting(const Limits& limits);
    // Forgets the finished and running downloads and the limits (tests only; nothing may run).
    static void resetForTesting();
};
