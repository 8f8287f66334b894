#pragma once
// One stored frame on the templates page: its picture, name or date, length and clip
// size (with how many listed frames share the clip), its box and text counts, and the
// three actions under a divider. Tapping the upper part reuses the frame.

#include <QFrame>

#include "app/services/live/live_frame_store.h"

class QLabel;
class QToolButton;

class LiveTemplateRow : public QFrame {
    Q_OBJECT
public:
    // `sharedBy`: how many listed frames use this frame's clip (1 when only this one).
    LiveTemplateRow(const LiveFrameEntry& entry, int sharedBy, bool portrait, QWidget* parent = nullptr);

    QLabel* thumb() const { return thumb_; }
    QString titleText() const;
    QString detailText() const;
    QString countsText() const; // empty when the row has none
    QToolButton* action(const QString& name) const;

    // The picture shown: keyedPng, else thumb, only from the frames' own folders.
    static QString thumbPath(const LiveFrameEntry& entry);
    // "3 Feb, 09:05" in local time.
    static QString _when(std::int64_t createdMs);
    static QString _sizeLabel(const LiveFrameEntry& entry, int sharedBy);

signals:
    void reuseClicked();
    void editClicked();
    void deleteClicked();

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QToolButton* _action(const QString& name, const QString& label, quint32 color);

    QLabel* thumb_ = nullptr;
    QLabel* title_ = nullptr;
    QLabel* detail_ = nullptr;
    QLabel* counts_ = nullptr;
    QWidget* upper_ = nullptr;
};
