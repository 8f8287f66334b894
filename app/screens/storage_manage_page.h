#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

#include "app/widgets/settings_page.h"

namespace QCoro {
template <typename T>
class Task;
}

// "App Storage": how much the app keeps on disk, what can be freed and what is the
// user's, with a delete per freeable row and "Free Up" for all of them.
class StorageManagePage : public SettingsPage {
    Q_OBJECT
public:
    enum class Action { clear, sizeOnly };
    struct Row {
        QString label;
        QString icon;
        qint64 bytes = 0;
        Action action = Action::sizeOnly;
        QStringList folders{};
        QStringList files{};
        QString note{};
    };
    struct Converted {
        qint64 inUse = 0;
        qint64 notInUse = 0;
        QStringList toFree;
    };

    explicit StorageManagePage(QWidget* parent = nullptr);

    static QString sizeText(qint64 bytes);
    // Regular files below `path`, recursively; links are not followed. 0 when absent.
    static qint64 dirBytes(const QString& path);
    static qint64 sumBytes(const QStringList& paths);
    // Regular files directly in `path`.
    static qint64 looseFileBytes(const QString& path);
    // The files of `folder` whose names occur nowhere in `projectsText`; without the
    // projects every file counts as in use.
    static Converted measureConverted(const QString& folder, const std::optional<QString>& projectsText);
    // Deletes everything inside `folder` (links as links, never what they point to);
    // the folder stays.
    static void clearFolderContents(const QString& folder);

    const std::vector<Row>& freeable() const { return freeable_; }
    const std::vector<Row>& yourContent() const { return content_; }
    const std::vector<Row>& appData() const { return appData_; }
    qint64 freeableTotal() const;
    bool scanning() const { return scanning_; }

    QCoro::Task<void> scan();
    QCoro::Task<void> clearRow(Row row);
    QCoro::Task<void> clearAllFreeable();

    // Tests answer the confirmation themselves (title, message) → pressed "Delete".
    static inline std::function<bool(const QString&, const QString&)> confirmOverride;

private:
    QCoro::Task<bool> confirm(QString title, QString message);
    QCoro::Task<void> deleteRowContents(Row row, bool stopGfx);
    void rebuild();
    QWidget* summaryCard();
    QWidget* rowCard(const Row& row);

    std::vector<Row> freeable_, content_, appData_;
    bool scanning_ = false;
};
