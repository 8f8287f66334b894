#pragma once
// For each project id, what its last completed upload sent (report id, Drive folder,
// file ids), so that a later upload of the project goes to the same report and folder
// and replaces files instead of duplicating them. One JSON object keyed by project id
// in "<files>/tarnwick_upload_registry.json", written through the crash-safe writer.
// Nothing here raises: failures give empty results.

#include <qcoro/qcorofwd.h>

#include <QString>

#include <optional>

#include "app/models/upload_task.h"

class UploadRegistryService {
public:
    // Replaces the project's entry (read-modify-write on the file's write chain). A
    // registry that is not an object is kept aside by the writer and replaced by an
    // object holding this one entry.
    static QCoro::Task<void> save(QString projectId, UploadRegistryEntry entry);
    // The entry when the registry holds one under that id that reads; none otherwise.
    static QCoro::Task<std::optional<UploadRegistryEntry>> get(QString projectId);
    static QCoro::Task<bool> has(QString projectId);

    static QString path();
};
