#pragma once
// The desk's source panel: the source in the selected box of the edited scene. With no
// source it shows how to pick one; a media playlist in studio mode gets the playlist
// panel as its whole body; otherwise a header with the kind, the action grid, the
// variable tile of video and picture boxes and the sections of the source's kind. It
// holds no state: it is built again whenever what it shows changed, and its controls
// act on the box index it was built with.

#include "app/screens/live_studio/scenes/keyed_panel.h"

class LiveSource;
class LiveStudio;

class SourcePanel : public KeyedPanel {
    Q_OBJECT
public:
    SourcePanel(LiveStudio& screen, QWidget* parent);

    // Fills the desk's "mSource" slot with this panel.
    static void install(LiveStudio& screen);

    // The kind's text of the header tag ("VIDEO", "CARD", "WINDOW", ...).
    static QString kindText(const LiveSource& source);
    // A media playlist: a video that is not single, not bound to a variable and not a preset video.
    static bool isMediaPlaylist(const LiveSource& source);

protected:
    QString key() const override;
    void build(QWidget* content, QVBoxLayout* column) override;

private:
    // The selected box's source; null when nothing fits.
    const LiveSource* selected(int* win) const;
    QWidget* header(const LiveSource& source, QWidget* parent) const;
    QWidget* actions(int win, const LiveSource& source, QWidget* parent) const;
    QWidget* variableTile(int win, const LiveSource& source, QWidget* parent) const;
    QWidget* phoneSections(int win, const LiveSource& source, QWidget* parent) const;
};
