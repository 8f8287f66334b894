#pragma once
// The offline queue of report logs whose post to the backend failed
// ("<files>/tarnwick_raw_pending_logs.json", in queue order): they are posted again
// later. An entry's "_endpoint" tells where: "news" (report/upload_log) or "raw".
// Elements that are not objects are skipped and never cost the other entries.

#include <nlohmann/json_fwd.hpp>
#include <qcoro/qcorofwd.h>

#include <QString>

class RawReportSyncService {
public:
    // Queues a news log; an earlier news entry with the same `id` is replaced (moves to
    // the end). The caller's map is not changed. False when the queue could not be written.
    static QCoro::Task<bool> queueNews(nlohmann::ordered_json log);
    // The same for a raw or project report log (rawreport/log).
    static QCoro::Task<bool> queue(nlohmann::ordered_json log);
    // Posts every queued log again, in queue order ("news" to report/upload_log, any
    // other to rawreport/log, always without "_endpoint"), then removes the accepted
    // ones; answers how many are still queued. One flush runs at a time: a second
    // caller waits for the running one and gets its answer. Logs queued while a flush
    // posts stay queued. A missing or empty queue answers 0 and writes nothing.
    static QCoro::Task<int> flush();
    static QCoro::Task<int> pendingCount();
    static QString path();

private:
    static QCoro::Task<bool> queue(nlohmann::ordered_json log, QString endpoint);
};
