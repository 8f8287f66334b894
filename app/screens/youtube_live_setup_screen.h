#pragma once
// The page where the next YouTube live gets its title, description, audience and
// thumbnail, over the channel's connection card. It changes nothing in the studio by
// itself, except that a stream key the card fetches applies at once; "Save" hands the
// details back.

#include <qcoro/qcorofwd.h>

#include <QWidget>

#include <functional>
#include <optional>

#include "app/screens/live_studio/output/live_output.h"
#include "app/widgets/live_connect_card.h"

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QToolButton;
class YoutubeConnectCard;

Q_DECLARE_METATYPE(YoutubeLiveSetup)

class YoutubeLiveSetupScreen : public QWidget {
    Q_OBJECT
public:
    static constexpr int kTitleMax = 100;
    static constexpr quint32 kAccent = 0xFFE23B3B;

    struct Options {
        YoutubeLiveSetup current;
        bool titlesAllowed = true;
        std::function<void(const QString& url, const QString& key)> streamTarget;
        LiveConnectCard::PollTimerFactory makePollTimer;
        // The picked picture's path, or none (the media picker in image mode when empty).
        std::function<QCoro::Task<std::optional<QString>>(QWidget* at)> pickImage;
    };

    explicit YoutubeLiveSetupScreen(Options options, QWidget* parent = nullptr);
    ~YoutubeLiveSetupScreen() override;

    // Pushes the page on the navigator of `at` and waits for it to close: the details on
    // "Save", nothing otherwise.
    static QCoro::Task<std::optional<YoutubeLiveSetup>> show(QWidget* at, Options options);

    QCoro::Task<void> refreshAllowed();
    QCoro::Task<void> pickThumbnail();
    void forgetSavedDetails();
    YoutubeLiveSetup result() const;
    void save();

    bool titleAllowed() const { return titleAllowed_; }
    bool isConnected() const { return connected_; }
    QString privacy() const { return privacy_; }
    std::optional<QString> thumbnail() const { return thumb_; }
    YoutubeConnectCard* card() const { return card_; }
    QLineEdit* titleField() const { return title_; }
    QPlainTextEdit* descriptionField() const { return description_; }

signals:
    void saved(const YoutubeLiveSetup& result);

private:
    void build();
    void redraw();
    QPushButton* chip(const QString& text, const QString& value);

    Options options_;
    bool titleAllowed_;
    bool connected_ = false;
    QString privacy_;
    std::optional<QString> thumb_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);

    YoutubeConnectCard* card_ = nullptr;
    QPushButton* barSave_ = nullptr;
    QLabel* connectNote_ = nullptr;
    QLabel* titlesNote_ = nullptr;
    QWidget* form_ = nullptr;
    QLineEdit* title_ = nullptr;
    QPlainTextEdit* description_ = nullptr;
    std::vector<std::pair<QString, QPushButton*>> chips_;
    QLabel* thumbPreview_ = nullptr;
    QPushButton* thumbButton_ = nullptr;
    QToolButton* thumbRemove_ = nullptr;
};
