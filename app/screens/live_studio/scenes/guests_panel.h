#pragma once
// The desk's guests panel: one card per guest, each followed by the guest's designation
// row and audio row. A card can be dragged onto the canvas as a "guest" item carrying the
// guest's invite id as its path.

#include "app/models/json_read.h"

#include <QPointer>
#include <QString>
#include <QWidget>

class LiveStreamScreen;
class QVBoxLayout;

class GuestsPanel : public QWidget {
    Q_OBJECT
public:
    static constexpr const char* kDragMime = "application/x-live-desk-item";

    GuestsPanel(LiveStreamScreen& screen, QWidget* parent = nullptr);

    void refresh();
    // The drag data of a guest's card.
    static Json dragData(const QString& inviteId, const QString& label);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void startDrag(QWidget* card);

    LiveStreamScreen& screen_;
    QVBoxLayout* column_ = nullptr;
    QWidget* content_ = nullptr;
    QPoint pressAt_;
    QString key_;
};
