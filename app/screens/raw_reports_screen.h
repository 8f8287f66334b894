#pragma once
// The raw reports: what reporters sent for the agency to make news from. A reporter
// sends new ones, continues drafts, fixes rejected ones and deletes them; an agency
// opens them for review and removes them from its list. Queued report logs are sent
// again from here, and a banner tells how many still wait.

#include <nlohmann/json_fwd.hpp>
#include <qcoro/qcorofwd.h>

#include <QDateTime>
#include <QWidget>

#include <functional>
#include <memory>

class QTimer;
class QVBoxLayout;
class RawReportList;

class RawReportsScreen : public QWidget {
    Q_OBJECT
public:
    explicit RawReportsScreen(QWidget* parent = nullptr);
    ~RawReportsScreen() override;

    static constexpr int kTickMs = 60000;
    // Tests drive the 60 s tick and the clock of the time left themselves.
    static void setManualTicksForTesting(bool manual);
    static void setClockForTesting(std::function<QDateTime()> now);

    const RawReportList& list() const { return *list_; }
    bool isLoading() const { return loading_; }
    int pendingLogs() const { return pendingLogs_; }
    const QString& filter() const { return filter_; }
    void setFilter(const QString& status);
    void tick();

    QCoro::Task<void> load(bool silent = false);
    QCoro::Task<void> flushPending();
    QCoro::Task<void> confirmDelete(qint64 id);
    QCoro::Task<void> deleteReporter(qint64 id);
    QCoro::Task<void> folderSettings();
    QCoro::Task<void> openUpload(const nlohmann::ordered_json* report);
    QCoro::Task<void> openReview(qint64 id);
    void openPublished(const QString& address);
    // A tap on a card: a reporter's draft opens the sender, anything else the review.
    void openCard(qint64 id);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void refresh();
    void notice(const QString& text, bool error = false);
    bool agency() const;
    QWidget* buildCard(nlohmann::ordered_json& report);

    std::unique_ptr<RawReportList> list_;
    bool loading_ = true;
    int pendingLogs_ = 0;
    QString filter_ = QStringLiteral("pending");
    int ticks_ = 0;
    QTimer* timer_ = nullptr;
    QVBoxLayout* column_ = nullptr;
    QWidget* body_ = nullptr;
};
