#pragma once
// The mark of a streaming platform: the YouTube or Facebook brand mark, or a server
// sign in the secondary text colour for a custom server.

class QString;
class QWidget;

namespace PlatformMark {

QWidget* make(const QString& platform, int size, QWidget* parent);

} // namespace PlatformMark
