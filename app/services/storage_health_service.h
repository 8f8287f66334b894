#pragma once

#include <qcoro/qcorofwd.h>

#include <QString>
#include <QStringList>

#include <optional>

// Keeps the application from failing silently on a data root that cannot be written.
//   check():          the write test (probe file, then up to 60 files opened for append)
//   startupCheck():   check(), and autoRepair() when it fails
//   autoRepair():     gives the owner write access to everything under the data root
//   elevatedRepair(): asks for administrator rights through pkexec to make the data root
//                     the user's own again (chown -R), then repairs and checks again;
//                     the fix action of problem "LG-2"
// Every operation answers true when files can be saved and never fails towards callers.
class StorageHealthService {
public:
    // Text of the last storage failure, or nothing. Set by a failed check() and by the
    // session's token save; cleared by a successful one.
    static inline std::optional<QString> lastError;

    static QCoro::Task<bool> check();
    static QCoro::Task<bool> startupCheck();
    static QCoro::Task<bool> autoRepair();
    static QCoro::Task<bool> elevatedRepair();

    // The folder the checks look at (AppDirs::files() unless a test set another).
    static QString dataRoot();

    // The argument list elevatedRepair() gives to the elevation program: never a shell
    // text, so no path or name can change what runs with administrator rights.
    static QStringList elevatedRepairArguments(const QString& root, unsigned uid, unsigned gid);

    // Test seams.
    static void setDataRootForTesting(const QString& root);
    static void setElevationProgramForTesting(const QString& program); // default "pkexec"
};
