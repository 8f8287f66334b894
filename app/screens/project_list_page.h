#pragma once
// The Projects page of the user panel: the news-video projects of the project store
// (damaged ones as cards of their own) and the live studio's projects, filtered by
// chips; opens, renames, duplicates and deletes them, deletes several editor projects
// at once in select mode, and shows an editor project's upload log.
//
// Every failure of the stores is caught here: a listing failure shows the error view
// with "Retry"; a failed rename or delete shows a notice and the page reloads.

#include <qcoro/qcorofwd.h>

#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <memory>
#include <vector>

class ProjectModel;
class QAbstractButton;
class QLabel;
class QPushButton;
class QScrollArea;
class QStackedLayout;
class QToolButton;
class QVBoxLayout;
class SwipeCard;
struct DamagedProject;
struct LiveProject;

class ProjectListPage : public QWidget {
    Q_OBJECT
public:
    enum class View { loading, failure, empty, list };

    explicit ProjectListPage(QWidget* parent = nullptr);
    ~ProjectListPage() override;

    View view() const { return view_; }
    QString failureText() const { return failure_; }
    QString filter() const { return filter_; }
    void setFilter(const QString& filter);
    bool selectMode() const { return selectMode_; }
    const QStringList& selectedIds() const { return selected_; }
    const std::vector<ProjectModel>& projects() const;
    const std::vector<LiveProject>& liveProjects() const;
    const std::vector<DamagedProject>& damagedProjects() const;
    bool hasUploadLog(const QString& id) const { return withLog_.contains(id); }
    // The card of an entry by its id (editor, live or damaged), or null.
    SwipeCard* card(const QString& id) const;
    QWidget* topBar() const { return bar_; }

    QCoro::Task<void> loadProjects();

    void toggleSelection(const QString& id);
    void toggleSelectMode();
    void selectAll();
    QCoro::Task<void> deleteSelected();

    QCoro::Task<void> openProject(QString id);
    QCoro::Task<void> renameProject(QString id);
    QCoro::Task<void> duplicateProject(QString id);
    QCoro::Task<void> deleteProject(QString id);
    QCoro::Task<void> deleteSwiped(QString id);
    QCoro::Task<void> showUploadLog(QString id);

    QCoro::Task<void> openLiveProject(QString id);
    QCoro::Task<void> renameLive(QString id);
    QCoro::Task<void> duplicateLive(QString id);
    QCoro::Task<void> deleteLive(QString id);

    QCoro::Task<void> restoreDamaged(QString id);
    QCoro::Task<void> deleteDamaged(QString id);

signals:
    // Each load that reached the page (the list, empty or error view).
    void loaded();

protected:
    void showEvent(QShowEvent* event) override;

private:
    struct Lists;
    void setLoading();
    void showFailure(const QString& message);
    void redraw();
    void redrawBar();
    QWidget* buildChips();
    QWidget* buildSelectBar();
    QWidget* buildProjectCard(const ProjectModel& project);
    QWidget* buildLiveCard(const LiveProject& project);
    QWidget* buildDamagedCard(const DamagedProject& damaged);
    QToolButton* menuButton(QWidget* parent, const QString& objectName);
    const ProjectModel* findProject(const QString& id) const;
    const LiveProject* findLive(const QString& id) const;
    // Runs a card action: failures are logged and shown, never lost.
    void launch(QCoro::Task<void> task);
    static QCoro::Task<void> reloadIfAlive(QPointer<ProjectListPage> page);
    // Awaits one change of a store, then reloads; a failure is logged and shown as
    // `failure` with its "%1" replaced by the reason.
    static QCoro::Task<void> changeAndReload(QPointer<ProjectListPage> page, QCoro::Task<void> change,
                                             QString failure);
    void notify(const QString& text);

    std::unique_ptr<Lists> lists_;
    QString filter_ = QStringLiteral("all");
    View view_ = View::loading;
    QString failure_;
    bool selectMode_ = false;
    bool loadedOnce_ = false;
    int ownScreensOpen_ = 0; // editors and studios opened from here, not yet closed
    QStringList selected_;
    QStringList withLog_;
    quint64 generation_ = 0;
    QStackedLayout* stack_ = nullptr;
    QWidget* failureSlot_ = nullptr;
    QWidget* emptySlot_ = nullptr;
    QWidget* bar_ = nullptr;
    QVBoxLayout* entries_ = nullptr;
    QScrollArea* scroll_ = nullptr;
};
