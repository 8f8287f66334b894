/*
 * Gives the account tests short names for the shared test helpers, plus two file helpers of their
 * own.
 */
#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>

#include <filesystem>

#include "support/isolated_home.h"
#include "support/test_files.h"
#include "support/run_task.h"

namespace accounttest {

using testsupport::IsolatedHome;
using testsupport::run;

using testsupport::readFile;
using testsupport::writeFile;

// Looks at the link itself, so a dangling symbolic link counts as existing; a failed lookup gives
// false.
inline bool exists(const QString& path)
{
    std::error_code ec;
    return std::filesystem::exists(std::filesystem::symlink_status(path.toStdString(), ec));
}

// Sets a file's modification time to `days` days ago.
inline bool ageDays(const QString& path, double days)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadWrite))
        return false;
    // 1.5 days becomes -129600 seconds; fractions of a second are cut off.
    return f.setFileTime(QDateTime::currentDateTime().addSecs(qint64(-days * 86400)), QFileDevice::FileModificationTime);
}

} // namespace accounttest
