#pragma once

#include <qcoro/qcorofwd.h>

class QString;

// Pre-processed copies of a project's media, kept per project in the private temporary
// folder: "<cache>/tarnwick_preprocess/<project id>".
class VideoPreprocessService {
public:
    // The project's cache folder; empty for an id that is not one plain name.
    static QString projectCacheDir(const QString& projectId);
    // Deletes the project's cache folder with everything in it, when it exists. An id
    // that is not one plain name is refused with std::invalid_argument; a failed
    // deletion raises std::system_error.
    static QCoro::Task<void> deleteProjectCache(QString projectId);
};
