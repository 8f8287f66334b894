#pragma once
// The desk's "Audio" side tab: a notice while the microphone has stopped, one card per
// audible item of the program scene and per connected guest (route buttons, a segmented
// meter, a volume row), the speaker monitor and the audio quality. It reads and changes
// the same state as the mixer dock.

#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class LiveStudio;
class QVBoxLayout;

class DeskAudioTab : public QWidget {
    Q_OBJECT
public:
    DeskAudioTab(LiveStudio& screen, QWidget* parent = nullptr);
    ~DeskAudioTab() override;

    static constexpr int kQualities[3] = {128000, 160000, 192000};
    // The guest card's note: "Muted", "On air" or "Connected — not in a scene".
    static QString guestNote(bool micMuted, const QString& state);
    void rebuild();
    // Stores and sends the audio quality.
    void chooseQuality(int bps);

private:
    void refresh();
    void refreshNotice();
    QString makeUp() const;
    // `streaming` draws the red border; `heard` (by default: streaming or monitored)
    // highlights the head and keeps the meter live.
    QWidget* sourceCard(const QString& label, int glyph, bool crossed, const QString& tag, bool streaming,
                        bool monitored, const std::function<void()>& stream, const std::function<void()>& monitor,
                        double gain, double maximum, const std::function<void(double)>& change,
                        const std::function<void(double)>& end, QWidget* parent,
                        std::optional<bool> heard = std::nullopt);

    QPointer<LiveStudio> screen_;
    QVBoxLayout* column_ = nullptr;
    QWidget* notice_ = nullptr;
    QVBoxLayout* noticeHost_ = nullptr;
    QWidget* body_ = nullptr;
    QString shownMakeUp_;
    int callWatch_ = 0;
};
