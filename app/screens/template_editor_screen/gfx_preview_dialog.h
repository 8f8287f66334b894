#pragma once

#include <qcoro/qcorofwd.h>

#include <QDialog>
#include <QPointer>
#include <QSize>

#include <memory>

class FrameView;
class QLabel;
class QPushButton;
class Spinner;
class VideoController;

// "Check the frame": the re-encoded graphics clip playing muted in a loop, its figures
// (size before and after, frame, length, speed), and "Choose another" / "Use this". A
// clip that cannot be played within 15 s shows why and may still be taken.
class GfxPreviewDialog : public QDialog {
    Q_OBJECT
public:
    static constexpr int kOpenTimeoutMs = 15000;

    GfxPreviewDialog(QString path, qint64 pickedBytes, double lengthSec, QWidget* parent);
    ~GfxPreviewDialog() override;

    // Shows the dialog over `parent` and answers whether the clip was taken; false when
    // it was declined or the dialog went with its parent.
    static QCoro::Task<bool> ask(QWidget* parent, QString path, qint64 pickedBytes, double lengthSec);
    // The open dialog over `parent`, or null.
    static GfxPreviewDialog* openOver(QWidget* parent);

    bool isReady() const { return ready_; }
    bool isFailed() const { return failed_; }
    VideoController* player() const { return player_.get(); }
    // MB with one decimal: "1.5 MB".
    static QString megabytes(qint64 bytes);

private:
    void openPlayer();
    void onReady();
    void onFailed(const QString& why);
    void showFigures();
    void refresh();

    QString path_;
    qint64 pickedBytes_;
    double lengthSec_;
    std::unique_ptr<VideoController> player_;
    FrameView* picture_ = nullptr;
    Spinner* spinner_ = nullptr;
    QLabel* status_ = nullptr;
    QLabel* figures_ = nullptr;
    QPushButton* use_ = nullptr;
    bool ready_ = false;
    bool failed_ = false;
};
