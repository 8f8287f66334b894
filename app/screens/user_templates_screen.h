#pragma once

#include <nlohmann/json_fwd.hpp>
#include <qcoro/qcorofwd.h>

#include <QSet>
#include <QWidget>

#include <memory>
#include <optional>

class ListState;
class QLabel;
class QPushButton;
class ImportOldTemplatesDialog;
class QToolButton;
class QVBoxLayout;

// One account's personal templates, opened from its user card: a page of cards with
// the state of each template's files on the backend, the backend's redownloads, the
// delete, and copying the chosen templates' graphics into this computer's GFX cache.
class UserTemplatesScreen : public QWidget {
    Q_OBJECT
public:
    UserTemplatesScreen(qint64 userId, const QString& name, QWidget* parent = nullptr);
    ~UserTemplatesScreen() override;

    qint64 userId() const { return userId_; }
    QString name() const { return name_; }
    int page() const { return page_; }
    int pages() const { return pages_; }
    int templateCount() const;
    const QSet<qint64>& selection() const { return selection_; }
    bool downloading() const { return downloading_; }
    ListState* listState() const { return state_; }

    QCoro::Task<void> loadTemplates(int page = 1);
    void toggleSelected(qint64 id, bool on);
    void selectAllOrClear();
    QCoro::Task<void> downloadSelectedGfx();
    QCoro::Task<void> redownloadAll();
    QCoro::Task<void> showShareDialog();
    QCoro::Task<void> showMoveDialog();
    // The old app's templates of one old user, picked and imported into this user's.
    ImportOldTemplatesDialog* showImportDialog();
    int shareCount() const { return shareCount_; }
    QString shareBarText() const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    struct Records;
    QWidget* buildBar();
    QWidget* buildSelectionBar();
    QWidget* buildShareBar();
    void setShareCount(int count);
    QCoro::Task<void> refreshShareCount();
    QWidget* templateCard(int index);
    void rebuild();
    void refreshSelectionBar();
    void syncTicks();
    void reloadCurrent();
    QCoro::Task<void> deleteTemplate(int index);
    // Edit (index of a record) or add (-1) in the editor's personal mode for this user.
    QCoro::Task<void> openEditor(int index);
    QCoro::Task<void> rekeyGfx(int index);
    QCoro::Task<void> redownloadTemplate(int index);
    // A long backend call under a modal spinner; nothing after a thrown failure, which
    // shows as a failure snack once the spinner is gone.
    QCoro::Task<std::optional<nlohmann::ordered_json>> underBusyDialog(QCoro::Task<nlohmann::ordered_json> call, QString text);

    qint64 userId_;
    QString name_;
    std::unique_ptr<Records> records_;
    int page_ = 1;
    int pages_ = 1;
    bool started_ = false;
    bool loadedOnce_ = false;
    bool downloading_ = false;
    bool fetchingShares_ = false;
    int shareCount_ = 0;
    QLabel* shareText_ = nullptr;
    QSet<qint64> selection_;
    ListState* state_ = nullptr;
    QWidget* cards_ = nullptr;
    QVBoxLayout* cardColumn_ = nullptr;
    QWidget* pager_ = nullptr;
    QToolButton* prev_ = nullptr;
    QToolButton* next_ = nullptr;
    QLabel* pageText_ = nullptr;
    QWidget* selectionBar_ = nullptr;
    QPushButton* downloadButton_ = nullptr;
    QLabel* selectedText_ = nullptr;
    QPushButton* selectAll_ = nullptr;
};
