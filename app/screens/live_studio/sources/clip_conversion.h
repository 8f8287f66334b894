#pragma once
// When the desk offers to convert a high-resolution video to a smaller copy beside it,
// and what it does with the copy: the "Convert" tile of a single-clip video box, the
// convert button of each playlist row, the size question of one clip (the copy goes
// into that box only), and the check of picked videos whose conversions, once done,
// swap the copy in everywhere. The converter itself holds the queue and the running job.

#include <qcoro/qcorofwd.h>

#include <QMap>
#include <QString>

#include <vector>

class LiveSource;
class LiveStudio;
class QWidget;
struct VideoFileItem;

class ClipConversion {
public:
    explicit ClipConversion(LiveStudio& screen) : screen_(screen) {}

    // A video not bound to a variable and not playing a preset video.
    static bool canConvertIn(const LiveSource& source);
    // The action tile of box `win`; null when conversion is not offered.
    QWidget* convertTile(int win, const LiveSource& source, QWidget* parent) const;
    // The convert button of one playlist row; null when not offered.
    QWidget* convertClipButton(int win, const LiveSource& source, const QString& clip, QWidget* parent) const;
    // Asks the size, converts, and puts the copy into box `win` of the edited scene.
    QCoro::Task<void> convertClip(int win, QString clip);
    // The high-resolution check of picked items: their paths rewritten and the
    // conversions started; false when the operator cancelled.
    QCoro::Task<bool> askHighRes(std::vector<VideoFileItem>& items);
    // Queues the jobs (path -> height); each finished copy is swapped in everywhere.
    void runConvertJobs(const QMap<QString, int>& jobs);

private:
    LiveStudio& screen_;
};
