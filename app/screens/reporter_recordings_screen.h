#pragma once
// "Camera Recording": the recordings in the app's recordings folder with a thumbnail, a
// readable name, duration, size and orientation, played, renamed and deleted one at a
// time or after selecting several. Recording itself happens on the phone.

#include <nlohmann/json_fwd.hpp>
#include <qcoro/qcorofwd.h>

#include <QByteArray>
#include <QStringList>
#include <QWidget>

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <memory>

class QVBoxLayout;

class ReporterRecordingsScreen : public QWidget {
    Q_OBJECT
public:
    struct Meta {
        std::optional<QByteArray> thumbnail;
        qint64 durationMs = 0;
        qint64 size = 0;
        bool portrait = false;
    };

    explicit ReporterRecordingsScreen(QWidget* parent = nullptr);
    ~ReporterRecordingsScreen() override;

    // "<files>/reporter_recordings".
    static QString recordingsDir();
    // "Recording 05-03-2024 09:07" for a "rec_YYYYMMDD_HHMMSS" name, else the name less its extension.
    static QString friendlyName(const QString& path);
    // "01:15", "62:05"; "--:--" below 1 ms.
    static QString fmtDur(qint64 ms);
    // "", "12 KB", "3.4 MB".
    static QString fmtSize(qint64 bytes);
    // The facts line: "01:15  ·  3.4 MB  ·  Portrait".
    static QString factsLine(const Meta& meta);
    // Portrait from the probe map (rotations taken modulo 360).
    static Meta metaFromProbe(const nlohmann::ordered_json& probe, qint64 size);

    const QStringList& recordings() const { return recordings_; }
    bool isLoading() const { return loading_; }
    bool selectionMode() const { return selectionMode_; }
    const std::set<QString>& selected() const { return selected_; }
    std::optional<Meta> metaOf(const QString& path) const;

    QCoro::Task<void> load();
    QCoro::Task<Meta> metaFor(QString path);
    void enterSelection(const QString& path);
    void toggleSelect(const QString& path);
    void selectAll();
    void exitSelection();
    QCoro::Task<void> deleteOne(QString path);
    QCoro::Task<void> deleteSelected();
    QCoro::Task<void> rename(QString path);
    QCoro::Task<void> play(QString path);
    void record();
    QCoro::Task<void> recordingSettings();

private:
    void refresh();
    void notice(const QString& text, bool error = false);
    QWidget* buildCard(const QString& path);

    QStringList recordings_;
    bool loading_ = true;
    std::map<QString, Meta> facts_;
    // Facts are read at most two at a time (each is an ffprobe and a thumbnail).
    void requestMeta(const QString& path);
    void pump();
    QStringList waiting_;
    std::set<QString> pending_;
    int probing_ = 0;
    std::set<QString> selected_;
    bool selectionMode_ = false;
    QVBoxLayout* column_ = nullptr;
    QWidget* titleBar_ = nullptr;
    QWidget* body_ = nullptr;
};
