#pragma once

#include <qcoro/qcorofwd.h>

#include <QList>
#include <QVariant>
#include <QWidget>

#include <optional>

#include "app/widgets/desk/zq_icon.h"

class QVBoxLayout;
class ZqOverlay;

// The kit's small dialog frame: at most 380 px wide on the panel colour, radius 16; an
// icon and a 15 px title, an optional subtitle, an optional body that scrolls when it
// does not fit, and one row of equal actions. It never closes itself: its actions call
// close(value) (through the dialog they were given). Caller text shows as plain text.
class ZqDialog : public QWidget {
    Q_OBJECT
public:
    explicit ZqDialog(const QString& title, QWidget* parent = nullptr);

    void setIcon(const ZqIcon& icon);
    void setSubtitle(const QString& subtitle);
    void setBody(QWidget* body);
    void addAction(QWidget* action);

    bool hasActionRow() const;
    // Closes the shown dialog with `result`; nothing when it is not shown.
    void close(std::optional<QVariant> result);

    // Shows `dialog` over the window of `at` and completes with what closed it (nothing
    // for Escape or a click outside). Nothing arrives when `at` is gone by then.
    static QCoro::Task<std::optional<QVariant>> run(QWidget* at, ZqDialog* dialog);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QWidget* titleRow_;
    QVBoxLayout* column_;
    QWidget* subtitle_ = nullptr;
    QWidget* bodyArea_ = nullptr;
    QWidget* actions_ = nullptr;
    ZqIcon icon_;
    ZqOverlay* overlay_ = nullptr;
};
