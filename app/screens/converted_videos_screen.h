#pragma once

#include <qcoro/qcorofwd.h>

#include <QMap>
#include <QSet>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

#include "app/services/media_normalize_index.h"
#include "app/widgets/settings_page.h"

class QToolButton;

// "Converted Videos": the copies the import made, newest first, with thumbnail, reason,
// size, duration, picture size and date; copies that are missing or unplayable are
// marked. One copy or all of them can be deleted. Refresh (and F5) reloads.
class ConvertedVideosScreen : public SettingsPage {
    Q_OBJECT
public:
    static constexpr int kChecksInFlight = 4;

    explicit ConvertedVideosScreen(QWidget* parent = nullptr);

    QCoro::Task<void> load();
    QCoro::Task<void> deleteOne(QString filename);
    QCoro::Task<void> deleteAll();
    // True until the list read at opening (or by a refresh) has arrived.
    bool isLoading() const { return loading_; }
    const std::vector<ConvertedEntry>& entries() const { return entries_; }
    bool isBroken(const QString& filename) const { return broken_.contains(filename); }
    bool hasThumbnail(const QString& filename) const { return thumbs_.contains(filename); }
    int checksDone() const { return checksDone_; }

    // The copy's path in the copies folder; nothing for a name that is not one plain
    // file name or does not resolve inside that folder.
    static std::optional<QString> copyPath(const QString& folder, const QString& filename);
    static QString stripHashSuffix(const QString& name);
    static QString formatBytes(qint64 bytes);
    static QString formatDuration(double seconds);
    static QString formatDate(qint64 epochMs);

    // Test seam: answers the confirmation dialogs (title, text) in place of the user.
    using Confirm = std::function<bool(const QString& title, const QString& text)>;
    static void setConfirmForTesting(Confirm confirm);

protected:
    void keyPressEvent(class QKeyEvent* event) override;

private:
    QCoro::Task<void> checkAll(std::vector<ConvertedEntry> entries, int serial);
    QCoro::Task<void> checkOne(ConvertedEntry entry, int serial);
    QCoro::Task<bool> confirm(QString title, QString text, QString action);
    void rebuild();
    QWidget* row(const ConvertedEntry& entry);

    bool loading_ = true;
    std::vector<ConvertedEntry> entries_;
    QString dirPath_;
    QMap<QString, std::optional<QByteArray>> thumbs_;
    QSet<QString> broken_;
    int checksDone_ = 0;
    // Counts loads, so that the checks of a list a refresh replaced count no more.
    int loadSerial_ = 0;
    QToolButton* deleteAllButton_ = nullptr;
};
