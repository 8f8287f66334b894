#pragma once

#include <memory>

class QMediaPlayer;
class QString;

// A new player for a local file, not yet started (QtMultimedia on GStreamer). The path
// is used as it is.
std::unique_ptr<QMediaPlayer> videoControllerForPath(const QString& path);
