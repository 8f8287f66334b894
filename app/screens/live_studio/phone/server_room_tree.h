#pragma once
// The received-files tree of the server room: month folders, their day folders and the
// files in those, read without following links and without dot files (uploads still
// being written). Deletes reach only what such a listing found.

#include <QString>

#include <optional>
#include <vector>

class ServerRoomTree {
public:
    struct FileNode {
        QString name;
        QString path;
        qint64 size = 0;
    };
    struct DayNode {
        QString name;
        QString path;
        std::vector<FileNode> fileNodes;
        qint64 bytes() const;
        // "5 March" for "2025-03-05", else the name.
        QString label() const;
    };
    struct MonthNode {
        QString name;
        QString path;
        std::vector<DayNode> days;
        qint64 bytes() const;
        int files() const;
        // "March 2025" for "2025-03", else the name.
        QString label() const;
    };
    enum class Level { month = 1, day = 2, file = 3 };

    // Newest month and day first, files by name ignoring case; empty when `folder` does
    // not exist. A folder that cannot be read ends the reading with what came before.
    static std::vector<MonthNode> read(const QString& folder);

    static int totalFiles(const std::vector<MonthNode>& months);
    static qint64 totalBytes(const std::vector<MonthNode>& months);
    // "512 B", "3 KB", "14 MB", "1.5 GB".
    static QString sizeText(qint64 bytes);
    static QString countAndSize(int count, qint64 bytes);
    static QString monthName(int month);

    // Deletes a month or day folder with everything in it, or one file: only a path that
    // lies `level` components below `folder` and is no link. The sentence of the failure,
    // or nothing.
    static std::optional<QString> remove(const QString& folder, const QString& path, Level level);
    // How many components `path` lies below `folder` (0 for the folder itself), or none
    // when it is not inside it. Compared on cleaned paths, component by component.
    static std::optional<int> depthBelow(const QString& folder, const QString& path);
};
