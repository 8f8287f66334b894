#pragma once
// Joining a template's base URL and its file paths. Same rule as the application
// environment's URL joiner; kept here so the records stay free of app services.

#include <QString>

namespace fileurl {

// "http://" or "https://" at the start.
bool isAbsoluteUrl(const QString& path);
// Empty path: empty; absolute path: unchanged; otherwise base + path, no separator added.
QString joinFileUrl(const QString& base, const QString& path);

} // namespace fileurl
