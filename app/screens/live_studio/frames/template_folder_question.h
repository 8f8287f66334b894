#pragma once
// "Where should templates be saved?": the folder templates go to, asked before the first
// save. The folder's drive is looked up in the background (a spinner meanwhile) and told
// when it is a spinning disk; a folder a cloud client synchronises gets a note of its
// own. "Change folder" picks another one; only "Save here" answers a folder.

#include <qcoro/qcorofwd.h>

#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QVBoxLayout;

class TemplateFolderQuestion : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWidth = 460;

    // The drive type of a folder ("SSD", "HDD" or "" when unknown); run off the UI thread.
    using DriveProbe = std::function<QString(const QString& folder)>;
    // The platform's folder picker; an empty text when nothing was chosen.
    using FolderPicker = std::function<QCoro::Task<QString>(QWidget* parent, QString title, QString start)>;

    explicit TemplateFolderQuestion(QString folder, QWidget* parent = nullptr);

    QString folder() const { return folder_; }
    // None while the lookup of the shown folder runs.
    const std::optional<QString>& driveType() const { return driveType_; }
    bool cloudNoteShown() const;
    // What the drive note says: "pending", "SSD", "HDD" or "" (nothing shown).
    QString driveNoteState() const;

    QCoro::Task<void> changeFolder();

    int heightForWidth(int width) const override;

    // Asks over the window of `at`; the folder on "Save here", nothing otherwise.
    static QCoro::Task<std::optional<QString>> ask(QWidget* at, QString folder);

    static void setDriveProbeForTesting(DriveProbe probe);
    static void setFolderPickerForTesting(FolderPicker picker);

private:
    void lookUpDrive();
    void rebuild();
    QWidget* driveNote(const std::optional<QString>& type);
    QWidget* cloudNote();

    QString folder_;
    std::optional<QString> driveType_;
    // Answers of a folder that is no longer the shown one are dropped.
    int lookup_ = 0;
    QVBoxLayout* column_ = nullptr;
    QWidget* cloud_ = nullptr;
};
