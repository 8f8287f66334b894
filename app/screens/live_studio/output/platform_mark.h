#pragma once
// The mark of a streaming platform: the YouTube or Facebook brand mark, or a server
// sign in the secondary text colour for a custom server.

class QIcon;
class QString;
class QWidget;

namespace PlatformMark {

QWidget* make(const QString& platform, int size, QWidget* parent);
// The mark as a 38 px icon (a 26 px mark with a margin), for a tile's leading icon.
QIcon icon(const QString& platform);

} // namespace PlatformMark
