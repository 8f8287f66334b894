#pragma once
// The portrait layout's guest strip under the preview: nothing while the call has no
// room or no guest slots, a 30 px bar with only its fold control when folded, else a
// 120 px bar with the fold control at the left and one card per guest slot of the call.
// It builds itself again on every change of the call and of the studio.

#include <QString>
#include <QWidget>

class LiveStudio;
class QHBoxLayout;

class GuestStrip : public QWidget {
    Q_OBJECT
public:
    static constexpr int kFoldedH = 30;
    static constexpr int kOpenH = 120;
    static constexpr double kCardW = 97.5;

    GuestStrip(LiveStudio& screen, QWidget* parent);

    void refresh();
    // The fold control for n guest slots.
    QWidget* guestStripToggle(int slotCount, QWidget* parent);

private:
    QString key() const;

    LiveStudio& screen_;
    QHBoxLayout* row_;
    QWidget* content_ = nullptr;
    QString key_;
};
