/*
 * Lets callers name an icon by kind and get it painted in a given pixel size and colour, so that
 * no drawing code is needed where icons are used.
 */
#pragma once

#include <QColor>
#include <QPixmap>

// The template editor's small icons, drawn with QPainter.
namespace EditorIcons {

enum class Kind { textFields, videoCamera, stickyNote, copy, deleteOutline, photoCamera, dashboard, save,
                  playCircle, formatBold, formatItalic, alignLeft, alignCenter, alignRight, border, blur,
                  font, chevronRight, swap, close, addPhoto, arrowUp, arrowDown, image, upload, movie, person,
                  eye, check, brokenImage };

QPixmap pixmap(Kind kind, int size, const QColor& colour);

} // namespace EditorIcons
