#pragma once
// The full-screen output settings: stream or record, orientation, quality, camera and
// quality, the YouTube live set-up, the platform with the Facebook card, the server URL
// and the stream key. Every control stores its change at once, so "Save & Back" only
// closes the page. While the output runs everything but "Save & Back" is disabled and
// dimmed. The page follows the studio's appearance.

#include <qcoro/qcorofwd.h>

#include <QPointer>
#include <QWidget>

class LiveOutput;
class QVBoxLayout;

class OutputSettingsPage : public QWidget {
    Q_OBJECT
public:
    static constexpr int kCaptionWidth = 66;
    static constexpr qreal kLockedOpacity = 0.5;
    static constexpr quint32 kWarningRed = 0xFFFF6B6Bu;
    static constexpr quint32 kYoutubeRed = 0xFFFF0000u;
    static constexpr const char* kFacebookProducerUrl = "facebook.com/live/producer";

    explicit OutputSettingsPage(LiveOutput& output, QWidget* parent = nullptr);

    // Leaves the full-screen preview, pushes the page and completes once it is closed;
    // the studio rebuilds after.
    static QCoro::Task<void> open(LiveOutput* output);

    void rebuild();
    static QString youtubeSetupSubtitle(bool connected, const QString& title, bool titlesAvailable);

private:
    QWidget* settingsInspector();
    QWidget* settingRow(const QString& caption, const QList<std::pair<QString, bool>>& chips,
                        std::function<void(int)> tapped);
    QWidget* caption(const QString& text);
    QWidget* locked(QWidget* control) const;
    QWidget* cameraQualityButton();
    void addDestination(QVBoxLayout* column);
    bool onAir() const;
    void rebuildLater();

    LiveOutput& output_;
    QPointer<QWidget> body_;
    // Kept across rebuilds while Facebook stays the platform, so that what its status
    // load found (a link removed elsewhere) stays said.
    QPointer<QWidget> fbCard_;
    QVBoxLayout* holder_ = nullptr;
    bool pending_ = false;
};
