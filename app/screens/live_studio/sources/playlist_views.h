#pragma once
// The desk's playlist widgets of a video box: the two sections of the source panel (the
// clips, then the end action and "Continue from last scene"), the "When video ends"
// tile with its sheet, and studio mode's whole-panel playlist with its drag-reordered
// list. They keep no state: each build reads the source and the clip marks, and every
// control acts on the box index it was built with.

#include <QList>
#include <QString>
#include <QStringList>

class LiveSource;
class LiveStudio;
class QWidget;

class PlaylistViews {
public:
    PlaylistViews(LiveStudio& screen, QWidget* parent) : screen_(screen), parent_(parent) {}

    // The source panel's two playlist sections for box `win`.
    QList<QWidget*> sections(int win, const LiveSource& source) const;
    QWidget* clipRow(int win, int clip, const QStringList& clips, int current) const;
    QWidget* videoEndTile(int win, const LiveSource& source) const;
    // Studio mode's panel body for a playlist box.
    QWidget* studioPanel(int win, const LiveSource& source) const;

private:
    QWidget* resumeRow(int win, const LiveSource& source) const;
    QWidget* studioRow(int win, int clip, const LiveSource& source, int current) const;
    QWidget* emptyNote(int px) const;

    LiveStudio& screen_;
    QWidget* parent_;
};
