#pragma once

#include "app/utils/latest_only.h"

#include <nlohmann/json.hpp>
#include <qcoro/qcorofwd.h>

#include <QPointer>
#include <QWidget>

#include <set>
#include <vector>

class ListState;
class QDialog;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QVBoxLayout;

// Sends template files to the organisation's own cloud bucket: the templates page by
// page with a chip per file telling whether it is on the cloud, a single template on
// demand, and a sweep of every file not yet there, batch after batch, with progress,
// Stop (between batches) and the list of files that failed. The app server's copy
// always stays.
class AdminCloudUploadScreen : public QWidget {
    Q_OBJECT
public:
    using Json = nlohmann::ordered_json;
    static constexpr int kFailureListCap = 50;

    explicit AdminCloudUploadScreen(QWidget* parent = nullptr);

    QCoro::Task<void> load();
    void setFilter(const QString& filter);
    void search();
    QCoro::Task<void> upload(Json row);
    QCoro::Task<void> startSweep();
    void requestStop();
    void showFailures();

    bool loading() const { return loading_; }
    bool cloudReady() const { return cloudReady_; }
    bool sweeping() const { return sweeping_; }
    bool stopRequested() const { return stopRequested_; }
    int page() const { return page_; }
    QString filter() const { return filter_; }
    const std::vector<Json>& rows() const { return rows_; }
    const std::vector<Json>& failures() const { return failures_; }
    // The bar's fraction, or a negative value while it runs without one.
    double sweepFraction() const;
    QString countLine() const;
    QString sweepTitle() const;
    QLineEdit* searchField() const { return search_; }
    QPushButton* uploadAllButton() const { return uploadAll_; }
    QPushButton* stopButton() const { return stop_; }
    QWidget* sweepPanel() const { return sweepPanel_; }
    QWidget* banner() const { return banner_; }
    ListState* listState() const { return state_; }
    QDialog* failuresDialog() const { return failuresDialog_; }

private:
    void render();
    void renderSweep();
    void renderToolbar();
    QWidget* row(const Json& record, QWidget* parent);
    QString emptyText() const;

    LatestOnly latest_;
    std::vector<Json> rows_;
    bool loading_ = true;
    bool cloudReady_ = true;
    bool hasMore_ = false;
    int page_ = 1;
    QString filter_ = QStringLiteral("pending");
    qint64 withFiles_ = 0;
    std::set<qint64> running_;
    bool sweeping_ = false;
    bool askingSweep_ = false;
    bool stopRequested_ = false;
    qint64 pending_ = 0;
    qint64 sent_ = 0;
    qint64 failed_ = 0;
    qint64 doneTemplates_ = 0;
    std::vector<Json> failures_;

    QLineEdit* search_ = nullptr;
    QPushButton* clear_ = nullptr;
    QPushButton* searchButton_ = nullptr;
    QPushButton* refresh_ = nullptr;
    QPushButton* uploadAll_ = nullptr;
    std::vector<QPushButton*> filterChips_;
    QLabel* withFilesLine_ = nullptr;
    QWidget* banner_ = nullptr;
    QWidget* sweepPanel_ = nullptr;
    QLabel* sweepTitle_ = nullptr;
    QPushButton* stop_ = nullptr;
    QProgressBar* bar_ = nullptr;
    QLabel* countLine_ = nullptr;
    QLabel* failedLine_ = nullptr;
    ListState* state_ = nullptr;
    QWidget* pager_ = nullptr;
    QPushButton* back_ = nullptr;
    QLabel* pageLabel_ = nullptr;
    QPushButton* next_ = nullptr;
    QPointer<QDialog> failuresDialog_;
};
