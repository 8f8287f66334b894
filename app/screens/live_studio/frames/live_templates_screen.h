#pragma once
// "My templates": the frames made in the frame studio and stored for this canvas (and
// those stored without a size), newest first, one row each. A frame is reused as it
// is, opened in the frame studio and then used, or deleted. The page closes with the
// chosen frame's result map; Back closes it with nothing. It reads the store the first
// time it is shown.

#include <qcoro/qcorofwd.h>

#include <QList>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

#include "app/models/project_type_config.h"
#include "app/services/live/live_frame_store.h"

class LiveTemplateRow;
class QLabel;
class QVBoxLayout;
class ZqEmpty;

class LiveTemplatesScreen : public QWidget {
    Q_OBJECT
public:
    // The frame studio opened on a stored frame: its result map, or nothing.
    using Editor = std::function<QCoro::Task<std::optional<Json>>(QWidget* context, LiveFrameEntry entry, int w, int h)>;
    // The delete question: true for "Delete".
    using Confirm = std::function<QCoro::Task<bool>(QWidget* context, QString message)>;

    static inline const QString kSharedDelete =
        QStringLiteral("Another template is using the same video, so the video stays. This cannot be undone.");
    static inline const QString kOwnDelete =
        QStringLiteral("The template and its video will be removed. This cannot be undone.");
    static constexpr int kEmptyIconPx = 40;

    explicit LiveTemplatesScreen(ProjectTypeConfig projectType, QWidget* parent = nullptr);

    const ProjectTypeConfig& projectType() const { return projectType_; }
    const std::vector<LiveFrameEntry>& frames() const { return frames_; }
    bool emptyShown() const;
    QString headerCount() const;
    QString headerSize() const;
    QList<LiveTemplateRow*> rows() const;
    // How many listed frames use this clip.
    int sharedBy(const QString& video) const;

    // Reads the store again and redraws.
    void _reload();
    void choose(const LiveFrameEntry& entry);
    void closeEmpty();
    QCoro::Task<void> _editAndUse(LiveFrameEntry entry);
    QCoro::Task<void> _delete(LiveFrameEntry entry);

    static void setEditorForTesting(Editor editor);
    static void setConfirmForTesting(Confirm confirm);

protected:
    void showEvent(QShowEvent* event) override;

private:
    bool matches(const LiveFrameEntry& entry) const;
    void rebuild();

    ProjectTypeConfig projectType_;
    std::vector<LiveFrameEntry> frames_;
    bool loaded_ = false;
    QWidget* list_ = nullptr;
    QVBoxLayout* rowsBox_ = nullptr;
    QLabel* count_ = nullptr;
    QLabel* size_ = nullptr;
    ZqEmpty* empty_ = nullptr;
};
