#pragma once
// "Trim frame": the frame video plays without sound; the user splits it into parts,
// deletes the parts that should not play and builds one clip of what is kept. The kept
// parts are in source seconds; the strip, the ruler and the time text show them laid end
// to end. While the clip builds nothing can change the parts and the dialog cannot be
// closed (the build cannot be stopped part-way).

#include "app/models/studio_data.h"

#include <qcoro/qcorofwd.h>

#include <QDialog>
#include <QPointer>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

class FrameTrimPlayer;
class FrameTrimStrip;
class QLabel;
class VideoController;
class QProgressBar;
class ZqButton;

class FrameTrimDialog : public QDialog {
    Q_OBJECT
public:
    static constexpr double kSplitMargin = 0.1;

    struct Result {
        QString path;
        double seconds = 0;
    };
    using Progress = std::function<void(double fraction)>;
    // Builds the clip of the kept parts (a copy), given the clip length; its path or none.
    using Build = std::function<QCoro::Task<std::optional<QString>>(std::vector<StudioSegment> parts,
                                                                    double clipSec, Progress progress)>;

    FrameTrimDialog(QString path, double probedSec, Build build, QWidget* parent = nullptr);
    ~FrameTrimDialog() override;

    // Shows the dialog over `parent` and completes with the built clip, or none when it
    // was cancelled (or `parent` went away).
    static QCoro::Task<std::optional<Result>> run(QWidget* parent, QString path, double probedSec, Build build);

    FrameTrimPlayer& player() { return *player_; }
    const std::vector<StudioSegment>& parts() const;
    std::optional<int> selected() const { return selected_; }
    bool building() const { return building_; }
    QString note() const { return note_; }
    const std::optional<Result>& built() const { return result_; }

    // The play head to a source time (clamped to the clip), shown at once.
    void seekTo(double sourceSec);
    // A press on the strip at output seconds.
    void pressAt(double outSec);
    void split();
    void deletePart();
    void playPause();
    QCoro::Task<void> buildClip();

    // "12.34s"
    static QString secondsText(double sec);

public slots:
    // Back, Escape and "Cancel": refused while building.
    void reject() override;

private:
    void buildLayout();
    void refresh();
    void showFrame();
    double clipSec() const;

    QString path_;
    Build build_;
    FrameTrimPlayer* player_;
    std::optional<int> selected_;
    bool building_ = false;
    double progress_ = 0;
    QString note_;
    std::optional<Result> result_;

    QPointer<VideoController> watched_;
    QLabel* video_ = nullptr;
    ZqButton* play_ = nullptr;
    QLabel* time_ = nullptr;
    ZqButton* split_ = nullptr;
    ZqButton* delete_ = nullptr;
    QLabel* original_ = nullptr;
    FrameTrimStrip* strip_ = nullptr;
    QProgressBar* progressBar_ = nullptr;
    QLabel* bottomText_ = nullptr;
    ZqButton* cancel_ = nullptr;
    ZqButton* done_ = nullptr;
};
