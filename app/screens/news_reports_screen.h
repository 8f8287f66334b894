#pragma once

#include <qcoro/qcorofwd.h>

#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class DownloadRing;
class NewsReportList;
struct UnsentNewsExport;
class QLabel;
class QPushButton;
class QScrollArea;
class QTimer;
class QToolButton;
class QVBoxLayout;

// The news reports sent for review, with their status tabs, reporter filter and, for
// agencies, selection, deletion, review, viewing and downloading; for everybody else the
// exported videos not sent yet. Embedded, it is the body alone (the whole panel of a
// reporter who may not make news videos); otherwise a page with its own title bar.
// Its questions go through ReportDialogs.
class NewsReportsScreen : public QWidget {
    Q_OBJECT
public:
    explicit NewsReportsScreen(bool embedded = false, QWidget* parent = nullptr);
    ~NewsReportsScreen() override;
    bool isEmbedded() const { return embedded_; }

    static constexpr int kReloadMs = 120000;
    static QString deleteTitle(int n);

    const NewsReportList& list() const { return *list_; }
    bool isLoading() const { return loading_; }
    bool isBusy() const { return busy_; }
    // The 120 s reload's tick (the timer is off while `setManualTicksForTesting(true)`).
    QCoro::Task<void> silentReloadForTesting();
    static void setManualTicksForTesting(bool manual);

    QCoro::Task<void> load(bool silent = false);
    void setStatusFilter(const QString& status);
    void setReporterFilter(std::optional<qint64> userId);
    void toggleSelect(qint64 id);
    void selectAllVisible();
    void exitSelection();
    QCoro::Task<void> deleteIds(std::vector<qint64> ids);
    QCoro::Task<void> removeOrphan(qint64 id);

    // Review: the dialogs, then one backend call; the records change in place.
    QCoro::Task<void> approve(qint64 id);
    QCoro::Task<void> editLink(qint64 id);
    QCoro::Task<void> reject(qint64 id);
    QCoro::Task<void> sendReview(qint64 id, QString action, QString comment, std::optional<QString> publishedUrl);
    // The report's video streamed from Drive in the popup, completing when it closes.
    QCoro::Task<void> view(qint64 id);
    // Opens a web address from a record; anything but http/https with a host is refused.
    void open(const QString& address);
    QCoro::Task<void> download(qint64 id);
    QCoro::Task<void> pickDownloadDir();
    QCoro::Task<void> clearDownloadDir();
    const QString& downloadDir() const { return downloadDir_; }
    std::optional<qint64> downloadingId() const { return downloadingId_; }
    std::optional<qint64> viewingId() const { return viewingId_; }

    // The not-sent section's actions, by entry id.
    QCoro::Task<void> sendNotSent(QString entryId);
    QCoro::Task<void> deleteNotSent(QString entryId);

    // The file name a download is saved under: the record's last path component, or
    // "news_<id>", with ".mp4" added unless it ends so (any case).
    static QString downloadName(const QString& fileName, qint64 id);
    // A project name without its extension, unless its only dot is its first character.
    static QString notSentName(const QString& projectName);

private:
    void refresh();
    void rebuildTitleBar();
    QWidget* buildCard(const void* record);
    QWidget* buildActions(const void* record);
    QWidget* buildDownloadBar();
    QWidget* buildNotSent();
    QWidget* buildNotSentRow(const UnsentNewsExport& entry);
    QCoro::Task<void> reviewDialog(qint64 id, QString action);
    QCoro::Task<QString> agencyToken();
    void notice(const QString& text, bool error = false);
    bool agency() const;

    bool embedded_;
    std::unique_ptr<NewsReportList> list_;
    bool loading_ = true;
    bool busy_ = false;
    int generation_ = 0;
    QTimer* timer_ = nullptr;
    QWidget* titleBar_ = nullptr;
    QVBoxLayout* column_ = nullptr;
    QWidget* body_ = nullptr;
    QString downloadDir_;
    std::optional<qint64> downloadingId_;
    double downloadProgress_ = 0;
    std::optional<qint64> viewingId_;
    int storeListener_ = 0;
};
