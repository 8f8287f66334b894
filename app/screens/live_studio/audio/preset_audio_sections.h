#pragma once
// The Presets tab's "Audio" and "Video" sections: the project's shared inputs, each
// set up or filled from here (microphones, the three preset files, the call's volume,
// the three preset videos). Rebuilt whenever what they show changes, except while a
// volume is being dragged.

#include <QPointer>
#include <QString>
#include <QWidget>

class LiveAudioDesk;
class LiveStudio;
class QVBoxLayout;
class ZqSection;

class PresetAudioSections : public QWidget {
    Q_OBJECT
public:
    PresetAudioSections(LiveStudio& screen, QWidget* parent = nullptr);

    void rebuild();
    // The line under a preset file or video: "File missing", "Muted" or its name.
    static QString fileLine(const QString& path, bool muted, const QString& name);

private:
    void refresh();
    QString makeUp() const;
    void buildMicRows(ZqSection* section);
    void buildFileRows(ZqSection* section, int slot);
    void buildCallsRows(ZqSection* section);
    void buildVideoRows(ZqSection* section, int slot);
    LiveAudioDesk* audio() const;

    QPointer<LiveStudio> screen_;
    QVBoxLayout* column_ = nullptr;
    QWidget* body_ = nullptr;
    QString shownMakeUp_;
};
