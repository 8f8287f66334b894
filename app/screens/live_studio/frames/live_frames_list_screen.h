#pragma once
// "My templates" of the custom frames: the frame projects the operator designed in the
// news editor for this canvas (newest first) and the blank frames of its orientation. It
// opens in its loading state and reads both when first shown, without holding the page
// up; until that read has ended it never shows the empty page. A read that fails ends the
// loading too, with a message.
//
// The screen ends once, with the result map of the frame that was used (a project's
// export, a blank frame, a new design, the operator's own video, or what the news editor
// handed over), or with nothing. Every step that waited checks that it is still open.

#include <qcoro/qcorofwd.h>

#include <QList>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

#include "app/models/json_read.h"
#include "app/models/project_model.h"
#include "app/models/project_type_config.h"
#include "app/services/live/blank_frame.h"

class LoadStates;
class QLabel;
class QPushButton;
class QVBoxLayout;

class LiveFramesListScreen : public QWidget {
    Q_OBJECT
public:
    struct Listing {
        std::vector<ProjectModel> frames;
        QList<BlankFrame> blanks;
    };
    // Reads the store; throws what the store throws (a seam for tests).
    using Loader = std::function<QCoro::Task<Listing>(bool portrait)>;

    struct Choice {
        QString title;
        QString subtitle;
        QString answer;
    };

    explicit LiveFramesListScreen(ProjectTypeConfig projectType, QWidget* parent = nullptr);

    // ---- Seams (unset: the studio's own dialogs, sheets, pickers and editor) ----
    std::function<QCoro::Task<bool>(QString title, QString message)> confirmDelete;
    std::function<QCoro::Task<std::optional<QString>>(QString current)> askName;
    std::function<QCoro::Task<std::optional<QString>>(QString title, QList<Choice> choices)> sheet;
    // Opens the news editor on the project and completes when it closed.
    std::function<QCoro::Task<void>(ProjectModel project)> editor;
    std::function<void(QString path, QString title)> player;
    std::function<QCoro::Task<std::optional<Json>>()> pickDesign;
    // The keyed own video's result map, or nothing; `failed` tells why a pick failed.
    std::function<QCoro::Task<std::optional<Json>>(std::function<void(QString message)> failed)> ownVideo;

    bool loading() const { return loading_; }
    bool loadFailed() const { return loadFailed_; }
    const std::vector<ProjectModel>& frames() const { return frames_; }
    const QList<BlankFrame>& blankFrames() const { return blanks_; }
    bool portrait() const { return projectType_.height > projectType_.width; }
    // The canvas as "<width>x<height>".
    QString canvasSize() const { return QStringLiteral("%1x%2").arg(projectType_.width).arg(projectType_.height); }
    // "16:9" or "9:16".
    QString shapeLabel() const;
    QString titleText() const;
    // Which of "loading", "empty", "error" and "list" is shown.
    QString shownState() const;
    QPushButton* deleteAllButton() const { return deleteAll_; }
    QPushButton* newFrameButton() const { return newFrame_; }
    // Whether the screen ended, and with what.
    bool closed() const { return closed_; }
    const std::optional<Json>& result() const { return result_; }
    // The last transient message.
    QString lastMessage() const { return lastMessage_; }

    // A project counts when it is a live frame whose first step has the canvas size.
    bool _matchesShape(const ProjectModel& project) const;
    static bool isExported(const ProjectModel& project);
    // "No boxes yet — place them on the preview", "1 box", "3 boxes".
    static QString boxCount(const BlankFrame& blank);
    static Json blankResult(const BlankFrame& blank);
    static Json frameResult(const ProjectModel& project);

    QCoro::Task<void> _reload();
    void _useFrame(const ProjectModel& project);
    void _playFrame(const ProjectModel& project);
    QCoro::Task<void> _editFrame(ProjectModel project);
    QCoro::Task<void> _deleteOne(ProjectModel project);
    // Deletes an exported clip only inside the data root and only when no saved design
    // still names it; anything else stays, silently.
    static void _deleteFile(const QString& path);
    QCoro::Task<void> _deleteAll();
    void _useBlankFrame(const BlankFrame& blank);
    QCoro::Task<void> _renameBlank(BlankFrame blank);
    QCoro::Task<void> _deleteBlank(BlankFrame blank);
    QCoro::Task<void> _newFrame();
    QCoro::Task<void> _pickTemplateOnly();
    QCoro::Task<void> _uploadOwnFrame();
    QCoro::Task<void> _newBlankFrame();

    // Ends the screen once (a page of a navigator is popped with the map as JSON text).
    void finish(std::optional<Json> result);
    std::function<void(std::optional<Json>)> onClose;

    static void setLoaderForTesting(Loader loader);

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QWidget* titleBar();
    void showListing();
    QWidget* _frameTile(const ProjectModel& project);
    QWidget* _blankTile(const BlankFrame& blank);
    QWidget* _emptyState();
    void message(const QString& text);
    // The seams' answers, else the studio's own confirmation and sheet.
    QCoro::Task<bool> askDelete(QString title, QString text);
    QCoro::Task<std::optional<QString>> choose(QString title, QList<Choice> choices);
    void _afterEditorFlow();
    // Desktop windows keep their orientation.
    void _lockShape() {}
    void _forcePortrait() {}

    ProjectTypeConfig projectType_;
    bool loading_ = true;
    bool loadFailed_ = false;
    bool started_ = false;
    bool closed_ = false;
    std::optional<Json> result_;
    std::vector<ProjectModel> frames_;
    QList<BlankFrame> blanks_;
    LoadStates* faces_ = nullptr;
    QLabel* title_ = nullptr;
    QPushButton* deleteAll_ = nullptr;
    QPushButton* newFrame_ = nullptr;
    QString lastMessage_;
};
