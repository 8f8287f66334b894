#pragma once
// The source panel's sections for a guest box: the stand-in photo of the box's call slot
// (add, change, remove, always show) and its framing in this box (fill or fit, zoom,
// reset, and "Show it now" to line it up on the program). The panel keeps no state: it
// is built again from the slot, the box and the studio whenever one of them changed, and
// whether it may send to the program is taken when it is built (the panel's key holds
// the program scene, so a TAKE builds it again).

#include <QList>
#include <QString>

class LiveSource;
class LiveStudio;
class QWidget;

class GuestPhotoPanel {
public:
    GuestPhotoPanel(LiveStudio& screen, QWidget* parent) : screen_(screen), parent_(parent) {}

    QList<QWidget*> sections(int win, const LiveSource& source) const;
    // What the sections show besides the box's own source.
    static QString key(const LiveStudio& screen, int win, const LiveSource& source);

private:
    QWidget* photoSection(int win, const QString& slot, bool program) const;
    QWidget* framingSection(int win, const LiveSource& source, const QString& slot, bool program) const;

    LiveStudio& screen_;
    QWidget* parent_;
};
