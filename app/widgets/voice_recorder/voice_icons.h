#pragma once
// One-colour icons of the audio panel and the recording screens.

#include <QColor>
#include <QIcon>
#include <QPixmap>

namespace VoiceIcons {

enum Kind {
    Mic, Music, Record, Stop, Play, Pause, Refresh, Scissors, Bookmark, BookmarkFilled, Bin, Bolt, Repeat,
    Volume, VolumeUp, Equalizer, Sparkles, Chevron, Close, Smaller, Larger, Hand, Top, Down, Back, Speed, Script,
    FolderAudio, Film, Parts, Tts,
};

QPixmap pixmap(Kind kind, int size, const QColor& colour);
QIcon icon(Kind kind, const QColor& colour);

} // namespace VoiceIcons
