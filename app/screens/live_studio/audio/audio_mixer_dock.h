#pragma once
// The "Audio mixer" dock of the desk: one channel strip per audible item of the program
// scene (its audio list in order, each preset key once, then its boxes with sound), each
// with a readout, a meter over a dB scale, a gain slider and on-air, monitor and
// settings buttons; the video-call strip unfolds into a row per connected guest. The
// strips are built again when what they show changes; while only gains move the
// sliders keep their place, so a drag is never cut off by a rebuild.

#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <map>
#include <vector>

class GainControl;
class LiveAudioDesk;
class LiveScene;
class LiveStudio;
class QVBoxLayout;

class AudioMixerDock : public QWidget {
    Q_OBJECT
public:
    AudioMixerDock(LiveStudio& screen, QWidget* parent = nullptr);
    ~AudioMixerDock() override;

    // "Muted" off air; "0.0 dB" within 0.001 of unity; "-inf dB" at 0.0001 and below.
    static QString readout(double gain, bool onAir);
    // The meter tag of box `index`: "card:<i>" for a capture card, else "win:<i>".
    static QString winMeterTag(const LiveScene& scene, int index);
    static QString winGainTag(int index) { return QStringLiteral("win:") + QString::number(index); }

    // Rebuilds when the strips' make-up changed, else moves the sliders to the new gains.
    void refresh();

    struct Channel {
        int glyph = 0;            // MixerGlyph::Kind
        bool crossed = false;
        QString label;
        QString key;              // the settings key
        QString tag;              // the meter tag
        bool onAir = true;
        bool monitor = false;
        double gain = 1.0;
        double maximum = 2.0;
        std::function<void()> toggleAir;
        std::function<void()> toggleMonitor;
        std::function<void(double)> gainReport;
        std::function<void(double)> gainEnd;
        std::function<void()> onExpand;   // set: the strip folds
        bool expanded = false;
        bool mixerOnly = false;           // a phone camera: a strip here, no Audio tab card
    };

    // The audible items of the program scene in strip order (none without a program
    // scene): the scene's audio list, each preset key once, then its boxes with sound.
    static std::vector<Channel> channels(LiveStudio* screen_);

private:
    static void sceneChannels(LiveStudio* screen_, const LiveScene& scene, std::vector<Channel>& out);
    static Channel callsChannel(LiveStudio* screen_);
    void rebuild();
    QString makeUp() const;
    QWidget* strip(const Channel& channel, QWidget* parent);
    QWidget* guestRows(QWidget* parent);
    QWidget* head(QWidget* parent);
    LiveAudioDesk* audio() const;

    QPointer<LiveStudio> screen_;
    QVBoxLayout* list_ = nullptr;
    QWidget* body_ = nullptr;
    QString shownMakeUp_;
    std::map<QString, QPointer<GainControl>> sliders_;
    int callWatch_ = 0;
};
