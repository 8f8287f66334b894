#pragma once

#include <QString>

// Where the application's bundled assets ("assets/...") are found: in the folder named
// by TARNWICK_ASSETS_DIR, else in "assets" beside the application module (bin/data).
class AppAssets {
public:
    // The full path of a bundled asset, given as "assets/<...>"; the path where it
    // would be when it is missing.
    static QString path(const QString& assetPath);
    static bool exists(const QString& assetPath);
};
