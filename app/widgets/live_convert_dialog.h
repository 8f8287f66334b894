#pragma once
// The progress of the running high-resolution conversion ("Converting to 1080p"), with
// "Cancel" and "Minimize" (the job goes on, shown by the top-bar chip), and the size
// question of a single clip.

#include <qcoro/qcorofwd.h>

#include <QDialog>

#include <optional>

class QLabel;
class QProgressBar;
class QWidget;

class LiveConvertDialog : public QDialog {
    Q_OBJECT
public:
    explicit LiveConvertDialog(QWidget* parent = nullptr);

    // Opens the dialog while a job runs and no dialog is open; completes when it closes.
    static QCoro::Task<void> show(QWidget* at);
    // 1080, 720 or nothing; no dialog when no size is smaller than the clip.
    static QCoro::Task<std::optional<int>> pickSize(QWidget* at, QString path);
    // The sizes offered for a clip whose short side is `shortSide`.
    static QList<int> sizesFor(int shortSide);

    void minimize();
    QString titleText() const;
    QString percentText() const;

protected:
    void reject() override {}
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void refresh();
    void elideName();

    bool closing_ = false;
    QLabel* title_ = nullptr;
    QLabel* name_ = nullptr;
    QString fullName_;
    QProgressBar* bar_ = nullptr;
    QLabel* percent_ = nullptr;
};
