#pragma once

#include <QString>

#include <cstdlib>
#include <string>

#include "support/test_paths.h"

namespace testsupport {

// Points the data, cache and config roots of the application at a fresh folder, so
// stores, the token file and the per-user key of this test are its own.
class IsolatedHome {
public:
    IsolatedHome()
    {
        const std::string root = dir_.path().string();
        ::setenv("XDG_DATA_HOME", (root + "/data").c_str(), 1);
        ::setenv("XDG_CACHE_HOME", (root + "/cache").c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", (root + "/config").c_str(), 1);
    }
    const TempDir& dir() const { return dir_; }
    QString path(const std::string& name) const { return QString::fromStdString((dir_ / name).string()); }

private:
    TempDir dir_;
};

} // namespace testsupport
