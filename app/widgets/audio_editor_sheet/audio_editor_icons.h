#pragma once
// The audio editor's icons, drawn with QPainter in one colour.

#include <QColor>
#include <QPixmap>

namespace AudioEditorIcons {

enum Kind {
    Ruler, Scissors, Timer, Play, Pause, SkipBack, SkipForward, Delete, Undo, Check, Close, ZoomIn, ZoomOut,
    Pencil, Arrow, Error,
};

QPixmap pixmap(Kind kind, int size, const QColor& colour, qreal devicePixelRatio = 2.0);

} // namespace AudioEditorIcons
