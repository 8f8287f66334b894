#pragma once

#include <QDialog>
#include <QUrl>

class QLabel;
class QMediaPlayer;
class QStackedWidget;
class QVideoWidget;

// Plays a template's graphics video straight from its address, muted and looping, in
// a small dialog: a spinner until the player is ready, then the video (a click pauses
// or plays it), or "Could not play this file" when it never showed a frame. Only http
// and https addresses are played. Every pass opens the source again, and a failure
// after the first frame opens it again once per pass.
class GfxVideoDialog : public QDialog {
    Q_OBJECT
public:
    GfxVideoDialog(const QString& url, const QString& title, QWidget* parent = nullptr);
    ~GfxVideoDialog() override;

    enum class Face { loading, playing, failed };
    Face face() const;
    QMediaPlayer* player() const { return player_; }
    int reopenCount() const { return reopens_; }
    // How many times the clip started over after its end.
    int passCount() const { return passes_; }

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void start();
    void becomeReady();
    void fail();
    void reopen();
    void startOver();
    void releasePlayer();

    QUrl url_;
    QMediaPlayer* player_ = nullptr;
    QVideoWidget* video_ = nullptr;
    QStackedWidget* body_ = nullptr;
    QLabel* error_ = nullptr;
    bool started_ = false;
    bool sawFrame_ = false;
    bool reopenedThisPass_ = false;
    int reopens_ = 0;
    int passes_ = 0;
};
