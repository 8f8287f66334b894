#pragma once
// The looping player of a frame project's exported video: a black dialog with the
// project's name and a close button, a spinner until the clip has loaded, then the clip at
// its own aspect ratio. The player is let go when the dialog closes.

#include <QDialog>
#include <QString>

class FrameLoopPlayer;
class QStackedLayout;
class QWidget;

class FramePlayerDialog : public QDialog {
    Q_OBJECT
public:
    FramePlayerDialog(QString path, QString title, QWidget* parent = nullptr);
    ~FramePlayerDialog() override;

    // The local path the player was given (separators as the platform writes them).
    QString playerPath() const { return playerPath_; }
    bool videoShown() const;
    FrameLoopPlayer* player() const { return player_; }

    // Opens the dialog over `parent` and starts the player; the dialog deletes itself when
    // closed.
    static FramePlayerDialog* open(QWidget* parent, const QString& path, const QString& title);

protected:
    void done(int result) override;

private:
    void start();

    QString playerPath_;
    FrameLoopPlayer* player_ = nullptr;
    QStackedLayout* stack_ = nullptr;
    QWidget* picture_ = nullptr;
};
