#pragma once

#include <QColor>
#include <QPixmap>

// Small icons drawn with QPainter, so the dialogs need no icon font or image files.
namespace PaintedIcons {

QPixmap warningTriangle(int size, const QColor& colour);
QPixmap wifiOff(int size, const QColor& colour);
QPixmap supportAgent(int size, const QColor& colour);
QPixmap phone(int size, const QColor& colour);
QPixmap chat(int size, const QColor& colour);
QPixmap refresh(int size, const QColor& colour);
QPixmap lock(int size, const QColor& colour);
QPixmap download(int size, const QColor& colour);
QPixmap downloading(int size, const QColor& colour);
QPixmap priorityHigh(int size, const QColor& colour);
QPixmap systemUpdate(int size, const QColor& colour);
QPixmap document(int size, const QColor& colour);
QPixmap tick(int size, const QColor& colour);
// A cloud with a down arrow, and a cloud crossed out.
QPixmap cloudDownload(int size, const QColor& colour);
QPixmap cloudOff(int size, const QColor& colour);
QPixmap globe(int size, const QColor& colour);
QPixmap magnifier(int size, const QColor& colour);
QPixmap errorCircle(int size, const QColor& colour);
QPixmap upload(int size, const QColor& colour);
QPixmap close(int size, const QColor& colour);
QPixmap chevron(int size, const QColor& colour, bool up);
// A filled cloud with a white tick (something sent and done).
QPixmap cloudDone(int size, const QColor& colour);
// A framed picture with a hill and a sun (a still image).
QPixmap picture(int size, const QColor& colour);
// Two arrows pressing onto two lines (made smaller).
QPixmap compress(int size, const QColor& colour);
// A rounded square in a ring (stop what runs).
QPixmap stop(int size, const QColor& colour);
// A calendar page with its two rings and a grid of days (a date or a range of dates).
QPixmap calendar(int size, const QColor& colour);

} // namespace PaintedIcons
