#pragma once
// "Recordings": the live studio's recordings still inside the app ("Not saved") and those
// moved to the user's save folder ("Saved"). Plays, saves (one at a time) and deletes
// them; opening and refreshing also tidies the record folders. The recording being
// written and the one being saved are never listed, cleaned up or swept.

#include <nlohmann/json.hpp>
#include <qcoro/qcorofwd.h>

#include <QDateTime>
#include <QList>
#include <QString>
#include <QWidget>

#include <functional>
#include <map>
#include <optional>

class QProgressBar;
class QPushButton;
class QStackedLayout;
class QVBoxLayout;

class LiveRecordingsScreen : public QWidget {
    Q_OBJECT
public:
    using Json = nlohmann::ordered_json;

    struct UnsavedFile {
        QString path;
        qint64 length = 0;
        bool operator==(const UnsavedFile&) const = default;
    };

    static constexpr qint64 kEmptyBytes = 16384;
    static constexpr quint32 kUnsavedColor = 0xFFFF9800;
    static constexpr quint32 kSavedColor = 0xFF35C759;
    static constexpr quint32 kDeleteColor = 0xFFE53935;

    explicit LiveRecordingsScreen(std::optional<QString> activePath = std::nullopt, QWidget* parent = nullptr);

    bool loading() const { return loading_; }
    const QList<UnsavedFile>& unsaved() const { return unsaved_; }
    const Json& saved() const { return saved_; }
    const std::optional<QString>& savingPath() const { return savingPath_; }
    std::optional<double> saveProgress() const { return saveProgress_; }
    qint64 folderBytes() const { return folderBytes_; }

    QCoro::Task<void> _reload();
    QCoro::Task<void> _play(QString path);
    QCoro::Task<void> _save(UnsavedFile file);
    QCoro::Task<void> _deleteSaved(Json entry);
    QCoro::Task<void> _deleteUnsaved(UnsavedFile file);
    QCoro::Task<bool> _confirmDelete(QString name);

    static QString _nameOf(const QString& path);
    static std::optional<QDateTime> _dateOf(const QString& path);
    static QString _when(const std::optional<QDateTime>& date);
    static QString _size(qint64 bytes);
    // "0:42", "12:05", "1:02:03"; empty for an unknown length.
    static QString _length(double seconds);

    // Test seam: the save into the user's folder (null restores LiveRecordingFiles').
    using SaveFunction =
        std::function<QCoro::Task<std::optional<QString>>(QString file, std::function<void(double)> onProgress)>;
    static void setSaveFunctionForTesting(SaveFunction fn);

private:
    void render();
    QWidget* _sectionTitle(const QString& title, int count, quint32 color, const QString& note = {});
    QWidget* _unsavedTile(const UnsavedFile& file);
    QWidget* _savedTile(const Json& entry);
    QWidget* _card(QWidget* icon, const QString& name, const QString& detail, QWidget* below,
                   const QList<QWidget*>& buttons);
    QStringList keptOutOfCleanup() const;
    // The length of a recording for its line: " · 1:05" once probed, empty before (the
    // probe starts then and the list is drawn again when it answers).
    QString lengthPart(const QString& path);
    QCoro::Task<void> probeLength(QString path);
    void startTask(QCoro::Task<void>&& task);

    std::optional<QString> activePath_;
    bool loading_ = true;
    QList<UnsavedFile> unsaved_;
    Json saved_ = Json::array();
    std::optional<QString> savingPath_;
    std::optional<double> saveProgress_;
    qint64 folderBytes_ = 0;
    int reloads_ = 0;
    std::map<QString, double> lengths_; // seconds by path; 0 when the file tells none

    QPushButton* refresh_ = nullptr;
    QStackedLayout* states_ = nullptr;
    QVBoxLayout* list_ = nullptr;
    QProgressBar* saveBar_ = nullptr;
};
