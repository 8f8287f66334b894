#pragma once
// "My saved templates": the live template packages made for the output's shape (within
// 2 % of its aspect ratio; a package without a size is always offered), each with the
// thumbnail from its header. It opens with its spinner, reads the packages when first
// shown without holding the dialog up, then shows them or "No saved templates yet."; a
// read that fails ends the spinner with a message. A tapped template is opened (one at a
// time) and its frame map ends the dialog; one that cannot be opened says so and the
// dialog stays. "Import" runs the caller's import and reads the list again.

#include <qcoro/qcorofwd.h>

#include <QList>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

#include "app/models/json_read.h"
#include "app/services/live/mbvt_item.h"
#include "app/services/live/mbvt_template.h"

class LoadStates;
class PcMbvtTile;
class QGridLayout;

class PcMbvtListDialog : public QWidget {
    Q_OBJECT
public:
    static constexpr int kMaxWidth = 900;
    static constexpr int kMaxHeight = 620;
    static constexpr int kSnackMs = 4000;

    using Loader = std::function<QCoro::Task<QList<MbvtItem>>()>;
    using Opener = std::function<QCoro::Task<std::optional<MbvtTemplate>>(QString path)>;
    using ImportAction = std::function<QCoro::Task<void>()>;

    PcMbvtListDialog(int canvasW, int canvasH, QWidget* parent = nullptr);

    int canvasW() const { return canvasW_; }
    int canvasH() const { return canvasH_; }
    // None until the first read has ended.
    const std::optional<QList<MbvtItem>>& items() const { return items_; }
    bool loadFailed() const { return loadFailed_; }
    // Which of "loading", "empty", "error" and "list" is shown.
    QString shownState() const;
    // The path of the template being opened; empty when idle.
    QString openingPath() const { return opening_; }
    QList<PcMbvtTile*> tiles() const { return tiles_; }

    void setImportAction(ImportAction action) { import_ = std::move(action); }
    // Called once with the frame map of the chosen template, or nothing on close.
    std::function<void(std::optional<Json>)> onDone;

    // Whole seconds, halves up, as "m:ss".
    static QString _clock(double seconds);
    // A package offered for an output of `w` × `h`.
    static bool fitsShape(const MbvtItem& item, int w, int h);
    // The dialog's size on a screen of `screen`: min(0.9·W, 900) × min(0.85·H, 620).
    static QSize dialogSize(QSize screen);

    QCoro::Task<void> _load();
    QCoro::Task<void> _pick(MbvtItem item);
    QCoro::Task<void> runImport();

    // Shows the dialog over the window of `at`; the chosen frame map, or nothing.
    static QCoro::Task<std::optional<Json>> ask(QWidget* at, int outW, int outH, ImportAction import);

    static void setLoaderForTesting(Loader loader);
    static void setOpenerForTesting(Opener opener);

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QWidget* headerRow();
    void showItems();
    void layTiles();
    void finish(std::optional<Json> result);

    int canvasW_;
    int canvasH_;
    std::optional<QList<MbvtItem>> items_;
    bool loadFailed_ = false;
    bool started_ = false;
    bool done_ = false;
    QString opening_;
    ImportAction import_;
    LoadStates* faces_ = nullptr;
    QWidget* grid_ = nullptr;
    QGridLayout* gridLayout_ = nullptr;
    QList<PcMbvtTile*> tiles_;
    int columns_ = 0;
};
