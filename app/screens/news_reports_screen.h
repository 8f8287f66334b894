#pragma once

#include <qcoro/qcorofwd.h>

#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class NewsReportList;
class QLabel;
class QPushButton;
class QScrollArea;
class QTimer;
class QToolButton;
class QVBoxLayout;

// The news reports sent for review, with their status tabs, reporter filter and, for
// agencies, selection and deletion. Embedded, it is the body alone (the whole panel of
// a reporter who may not make news videos); otherwise a page with its own title bar.
class NewsReportsScreen : public QWidget {
    Q_OBJECT
public:
    // The questions the screen asks the user; tests answer them.
    struct Seam {
        // "drive_only", "all", or none when cancelled.
        std::function<std::optional<QString>(QWidget* parent, const QString& title, const QString& text)> askDeleteMode;
    };
    static Seam& seam();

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

private:
    void refresh();
    void rebuildTitleBar();
    QWidget* buildCard(const void* record);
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
};
