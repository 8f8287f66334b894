#pragma once

#include <QColor>
#include <QPixmap>

// The template editor's small icons, drawn with QPainter.
namespace EditorIcons {

enum class Kind { textFields, videoCamera, stickyNote, copy, deleteOutline, photoCamera, dashboard, save,
                  playCircle };

QPixmap pixmap(Kind kind, int size, const QColor& colour);

} // namespace EditorIcons
