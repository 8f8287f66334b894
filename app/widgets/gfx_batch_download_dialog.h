#pragma once

#include <QDialog>
#include <QList>

class QLabel;
class QProgressBar;

// "Downloading GFX": how many of a batch of graphics downloads have ended and a bar at
// their mean progress. "Hide" only closes it; the downloads go on. A click outside
// does not close it.
class GfxBatchDownloadDialog : public QDialog {
    Q_OBJECT
public:
    explicit GfxBatchDownloadDialog(int jobs, QWidget* parent = nullptr);

    // A copy of every job's fraction (0..1); a failed job counts as ended.
    void showProgress(const QList<double>& fractions);
    QString countText() const;
    int barValue() const;

private:
    QLabel* count_ = nullptr;
    QProgressBar* bar_ = nullptr;
};
