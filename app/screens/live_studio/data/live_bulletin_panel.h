#pragma once
// The Bulletins page of the data desk: bulletins (named run orders of stories), a form
// for one story (the draft), and the hand-off of stories to the teleprompter. Changes
// go into the studio's shared Bulletins at once and are reported through onChanged;
// what is typed stays in the form until it is added to the run order.

#include "app/models/live/bulletins.h"
#include "app/models/live/live_variable.h"

#include <qcoro/qcorofwd.h>

#include <QWidget>

#include <array>
#include <functional>
#include <memory>
#include <optional>

class QLineEdit;
class QPlainTextEdit;
class QVBoxLayout;

class BulletinPanel : public QWidget {
    Q_OBJECT
public:
    using Pick = std::function<QCoro::Task<std::optional<QString>>(LiveVarType)>;
    static constexpr int kSideBySideFrom = 820;
    static constexpr int kSlugListHeight = 190;

    BulletinPanel(Bulletins& bulletins, std::function<void()> onChanged, Pick onPick, QWidget* parent = nullptr);
    ~BulletinPanel() override;

    const NewsStory& draft() const { return draft_; }
    std::optional<QString> editingId() const { return editingId_; }
    QString openGroup() const { return openGroup_; }
    bool runOrderShown() const { return runOrderShown_; }
    QPlainTextEdit* slugBox() const { return slugBox_; }
    QPlainTextEdit* scriptBox() const { return scriptBox_; }
    QLineEdit* locationBox() const { return locationBox_; }

    void _loadDraft(const NewsStory& story, std::optional<QString> editingId = std::nullopt);
    void _clearDraft();
    void _harvest();
    void _addSlug();
    void _addOrUpdate();
    void _openBulletin(const QString& id);
    void _move(int from, int to);
    void _editStory(const QString& storyId);
    QCoro::Task<void> _newBulletin();
    QCoro::Task<void> _renameBulletin();
    QCoro::Task<void> _deleteBulletin();
    QCoro::Task<void> _deleteStory(QString storyId);
    QCoro::Task<void> _toPrompter(std::vector<NewsStory> stories);
    void _toast(const QString& message);
    // Tags of a run-order row: v1..v3, b1..b3, S, "<n> img", VO; on ones first in `on`.
    static QList<std::pair<QString, bool>> tagsOf(const NewsStory& story);
    // The badge of a group: "2 of 3" for visuals and bytes, counts and words elsewhere.
    QString summaryOf(const QString& group) const;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QCoro::Task<void> pickInto(LiveVarType type, std::function<void(const QString&)> put);
    void rebuild();
    void applyLook();
    QWidget* bulletinBar();
    QWidget* storyForm();
    QWidget* runOrder();
    QWidget* group(const QString& key, const QString& title, const std::function<QWidget*()>& body);
    QWidget* slugSection();
    QWidget* slugList();
    QWidget* storyGroup();
    QWidget* galleryField();
    QWidget* mediaRows(const QString& word, bool bytes);
    QWidget* scriptGroup();
    QWidget* filePick(LiveVarType type, const std::optional<QString>& current, std::function<void(std::optional<QString>)> set);

    Bulletins& bulletins_;
    std::function<void()> onChanged_;
    Pick onPick_;
    NewsStory draft_;
    std::optional<QString> editingId_;
    std::optional<int> rewriteIndex_;
    QString openGroup_ = QStringLiteral("slug");
    bool lookDark_ = false;
    bool runOrderShown_ = true;
    bool wide_ = true;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);

    // The eleven text boxes live as long as the panel and move into every rebuild.
    QPlainTextEdit* slugBox_;
    QLineEdit* locationBox_;
    QLineEdit* reporterBox_;
    QPlainTextEdit* scriptBox_;
    QLineEdit* commentBox_;
    std::array<QLineEdit*, 3> visualNameBoxes_;
    std::array<QLineEdit*, 3> byteNameBoxes_;

    QVBoxLayout* column_ = nullptr;
    QWidget* body_ = nullptr;
};
