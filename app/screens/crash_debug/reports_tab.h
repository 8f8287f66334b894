#pragma once

#include "app/screens/crash_debug/report_kind.h"
#include "app/widgets/confirm_dialog.h"
#include "app/utils/id_selection.h"

#include <nlohmann/json.hpp>
#include <qcoro/qcorofwd.h>

#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

class PagerBar;
class QLabel;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class ReportDetailDialog;
class SearchAndCleanBar;
class SelectModeBar;

// One list of problem reports, page by page: search, select, delete, clean up what is
// older than a week and open one report whole. The kind decides which backend calls,
// texts and rules apply.
class ReportsTab : public QWidget {
    Q_OBJECT
public:
    using Json = nlohmann::ordered_json;
    // Asks before a delete or a clean-up; true only when confirmed.
    using Confirm = std::function<QCoro::Task<bool>(QWidget* parent, QString title, QString text, QString confirmLabel,
                                                    bool destructive)>;
    // The save dialog: the chosen path, or empty when cancelled.
    using SaveDialog = std::function<QString(QWidget* parent, QString title, QString suggestedPath)>;
    static void setConfirmForTesting(Confirm confirm);
    static void setSaveDialogForTesting(SaveDialog dialog);

    ReportsTab(const ReportKind& kind, QWidget* parent = nullptr);
    ~ReportsTab() override;

    // Loads page 1 the first time the tab is shown.
    void enter();
    QCoro::Task<void> load(int page = 1);
    QCoro::Task<void> search();
    QCoro::Task<void> viewReport(Json report);
    QCoro::Task<void> downloadAttachment(qint64 id, QString filename);
    QCoro::Task<void> deleteOne(qint64 id);
    QCoro::Task<void> deleteSelected();
    QCoro::Task<void> cleanOld();
    void toggle(qint64 id);
    void startSelecting(qint64 id);
    void selectAllOrNone();
    void cancelSelecting();

    std::vector<Json> shown() const;
    bool loading() const { return loading_; }
    bool busy() const { return busy_; }
    int page() const { return page_; }
    int pages() const { return pages_; }
    bool selectMode() const { return selection_.active(); }
    const std::vector<qint64>& selected() const { return selection_.ids(); }
    // The failure shown in place of the list, when nothing was ever loaded.
    QString failureText() const { return failure_; }
    bool showsEmpty() const;
    ReportDetailDialog* detailDialog() const;
    SearchAndCleanBar* searchBar() const { return searchBar_; }
    SelectModeBar* selectBar() const { return selectBar_; }
    PagerBar* pager() const { return pager_; }
    QPushButton* retryButton() const { return retry_; }
    QWidget* listContent() const;

private:
    void render();
    std::vector<qint64> shownIds() const;
    void fillList();
    void snack(const QString& text, bool error = false);
    QCoro::Task<bool> confirm(QString title, QString text, QString label, ConfirmDialog::Tone tone);
    QCoro::Task<Json> fetchPage(int page);
    QCoro::Task<Json> viewCall(qint64 id);
    QCoro::Task<Json> deleteCall(const std::vector<qint64>& ids);
    QCoro::Task<Json> cleanCall();

    const ReportKind& kind_;
    bool entered_ = false;
    bool loading_ = false;
    bool loaded_ = false;
    bool busy_ = false;
    int page_ = 1;
    int pages_ = 1;
    int generation_ = 0;
    QString search_;
    QString failure_;
    std::vector<Json> reports_;
    IdSelection selection_;

    SearchAndCleanBar* searchBar_ = nullptr;
    SelectModeBar* selectBar_ = nullptr;
    QStackedWidget* body_ = nullptr;
    QWidget* spinnerView_ = nullptr;
    QWidget* emptyView_ = nullptr;
    QWidget* failedView_ = nullptr;
    QLabel* failedText_ = nullptr;
    QPushButton* retry_ = nullptr;
    QScrollArea* list_ = nullptr;
    PagerBar* pager_ = nullptr;
    QPointer<ReportDetailDialog> detail_;
};
