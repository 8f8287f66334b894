#pragma once
// The desk's media library panel (the "Media" side tab): the library's videos and photos
// by kind and library folder, the folder strip (tiles are dropped on its chips to file
// them), "Add files" and "Import a folder", and the tiles that are dragged onto boxes.
// It follows the library: every change rebuilds what it shows; the grid is made again
// only when the files shown changed, and fills over a few event-loop turns so the desk
// never stalls on a large library.

#include <qcoro/qcorofwd.h>

#include <QPointer>
#include <QString>
#include <QWidget>

#include <optional>
#include <vector>

#include "app/services/live_media_item.h"

class HScrollStrip;
class LiveStudio;
class MediaTile;
class QScrollArea;
class QVBoxLayout;

class MediaPanel : public QWidget {
    Q_OBJECT
public:
    static constexpr int kTilesPerTurn = 48;
    static constexpr int kGap = 8;
    static constexpr int kRenameMax = 40;

    MediaPanel(LiveStudio& screen, QWidget* parent = nullptr);

    // Fills the desk's "pcMediaPanel" slot with this panel.
    static void install(LiveStudio& screen);

    // Shows the library and the chosen kind and folder again, after this event-loop turn.
    void refresh() { requestRebuild(); }
    // Columns of a panel `width` wide.
    static int columnsFor(int width);
    // The "Add files" and "Import a folder" actions.
    static QCoro::Task<void> addFiles(QPointer<LiveStudio> screen);
    static QCoro::Task<void> importFolder(QPointer<LiveStudio> screen);
    // The folder menu's two questions, for the chosen folder.
    static QCoro::Task<void> renameFolder(QPointer<LiveStudio> screen, QString folderId);
    static QCoro::Task<void> deleteFolder(QPointer<LiveStudio> screen, QString folderId);
    // Files a dragged library item into a folder (none: out of its folder).
    static void fileInto(const QString& itemId, std::optional<QString> folderId);

    // What is shown, for the screen's other panels and tests.
    std::vector<MediaTile*> tiles() const { return tiles_; }
    bool gridFilled() const { return filled_ >= shown_.size(); }
    QString emptyText() const;

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void requestRebuild();
    void rebuild();
    void seedOnce();
    QWidget* topRow();
    QWidget* importLine();
    QWidget* folderStrip();
    void rebuildGrid();
    void fillSome();
    void placeTiles();

    LiveStudio& screen_;
    QVBoxLayout* head_ = nullptr;
    QScrollArea* scroll_ = nullptr;
    QWidget* grid_ = nullptr;
    QWidget* empty_ = nullptr;
    QPointer<HScrollStrip> strip_;
    std::vector<LiveMediaItem> shown_;
    std::vector<MediaTile*> tiles_;
    std::size_t filled_ = 0;
    QString gridKey_;
    bool rebuildAsked_ = false;
    bool fillAsked_ = false;
};
