#pragma once

#include <qcoro/qcorofwd.h>

class QString;

// The two storage roots of the application logic, named after the build's edition:
//   files: $XDG_DATA_HOME/<EDITION>/files (default ~/.local/share/<EDITION>/files),
//          where every store keeps its files;
//   cache: $XDG_CACHE_HOME/<EDITION>/tmp, the user's private temporary folder (0700).
// Nothing is ever placed under fixed names in the shared /tmp. The path getters
// compute the path each time and create nothing.
class AppDirs {
public:
    static QString files();
    static QString cache();
    // The older data root without the edition key. There is no older layout on this
    // platform, so it is empty and hasLegacyLocation() is false.
    static QString legacyFiles();
    static bool hasLegacyLocation();

    // files + "/" + name, created with its parents when missing. `name` is one or more
    // plain folder names ("cache/thumbnail"); "..", "." and absolute names are refused.
    // A refused name or a failed creation raises std::system_error from the task.
    static QCoro::Task<QString> filesSubDir(const QString& name);
    // The same below the private temporary folder (which is created 0700 first).
    static QCoro::Task<QString> cacheSubDir(const QString& name);
    // Blocking forms of the two above; empty text on failure.
    static QString filesSubDirSync(const QString& name);
    static QString cacheSubDirSync(const QString& name);
    // The private temporary folder itself, created (0700) when missing; empty on failure.
    static QString cacheSync();

    // Creates the data root with its parents; never fails (errors are swallowed).
    static QCoro::Task<void> init();
};
