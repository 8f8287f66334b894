#pragma once
// A chip of the media library's folder strip ("All files" or one folder, with its count):
// a tap chooses it, and a library tile dropped on it is moved into its folder. Only
// tiles dragged inside this program are taken; guest cards are refused.

#include <QString>
#include <QWidget>
class QMimeData;

#include <functional>
#include <optional>

class MediaFolderChip : public QWidget {
    Q_OBJECT
public:
    // `folderId` none for "All files".
    MediaFolderChip(std::optional<QString> folderId, QString name, int count, bool chosen, QWidget* parent = nullptr);

    std::function<void()> onTap;
    // The id of the dropped library item.
    std::function<void(const QString& itemId)> onDrop;

    const std::optional<QString>& folderId() const { return folderId_; }
    QString label() const;
    bool chosen() const { return chosen_; }
    bool hovered() const { return dropHover_; }
    // Whether a drag of `mime` from `source` (none: another program) would be taken.
    static bool takes(const QMimeData* mime, const QObject* source);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    static constexpr int kCountGap = 8;
    std::optional<QString> folderId_;
    QString name_;
    int count_;
    bool chosen_;
    bool dropHover_ = false;
};
