#pragma once
// The list of saved live template packages for the studio's canvas. It opens with no
// list and its spinner, reads the packages when first shown without holding the dialog
// up, then shows them or "No saved templates yet."; a read that fails ends the spinner
// with a message, never leaving it turning.

#include <qcoro/qcorofwd.h>

#include <QList>
#include <QWidget>

#include <functional>
#include <optional>

#include "app/services/live/mbvt_item.h"

class LoadStates;

class PcMbvtListDialog : public QWidget {
    Q_OBJECT
public:
    using Loader = std::function<QCoro::Task<QList<MbvtItem>>()>;

    PcMbvtListDialog(int canvasW, int canvasH, QWidget* parent = nullptr);

    int canvasW() const { return canvasW_; }
    int canvasH() const { return canvasH_; }
    // None until the first read has ended.
    const std::optional<QList<MbvtItem>>& items() const { return items_; }
    bool loadFailed() const { return loadFailed_; }
    // Which of "loading", "empty", "error" and "list" is shown.
    QString shownState() const;

    QCoro::Task<void> _load();

    static void setLoaderForTesting(Loader loader);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void showItems();

    int canvasW_;
    int canvasH_;
    std::optional<QList<MbvtItem>> items_;
    bool loadFailed_ = false;
    bool started_ = false;
    LoadStates* faces_ = nullptr;
};
