#pragma once

#include <qcoro/qcorofwd.h>

#include <QSet>
#include <QString>

#include <functional>
#include <vector>

#include "app/services/proxy_service.h"
#include "app/widgets/settings_page.h"

class QPushButton;
class QToolButton;

// "Proxy Videos": the media proxies with their picture size and file size, newest
// first; the user ticks rows and deletes them, one, the selected ones or all (each
// after a "Confirm" question). Reloads after every deletion.
class ProxyManagerScreen : public SettingsPage {
    Q_OBJECT
public:
    explicit ProxyManagerScreen(QWidget* parent = nullptr);

    QCoro::Task<void> reload();
    QCoro::Task<void> deleteOne(QString src);
    QCoro::Task<void> deleteSelected();
    QCoro::Task<void> deleteEverything();
    // "All" selects every listed entry; "None" (shown when all are selected) clears.
    void toggleAll();
    void setSelected(const QString& src, bool selected);

    const std::vector<ProxyEntry>& entries() const { return entries_; }
    const QSet<QString>& selection() const { return selected_; }
    qint64 total() const { return total_; }
    bool loading() const { return loading_; }

    // Test seam: answers the "Confirm" questions (their text) in place of the user.
    using Confirm = std::function<bool(const QString& question)>;
    static void setConfirmForTesting(Confirm confirm);

private:
    QCoro::Task<bool> confirm(QString question);
    QCoro::Task<void> confirmThenDelete(QString question, std::function<QCoro::Task<void>()> deletion, bool clearSelection);
    void rebuild();
    QWidget* row(const ProxyEntry& entry);

    bool loading_ = true;
    std::vector<ProxyEntry> entries_;
    QSet<QString> selected_;
    qint64 total_ = 0;
    QToolButton* toggle_ = nullptr;
    QToolButton* deleteAll_ = nullptr;
    QWidget* bottomBar_ = nullptr;
    QPushButton* deleteSelected_ = nullptr;
};
