#pragma once

#include <QWidget>

#include "app/widgets/desk/zq_icon.h"

class QLabel;

// An empty-state view: the icon (16 px unless given) on a disc twice its size, the
// message centred below and an optional action under it. The message is shown as plain
// characters.
class ZqEmpty : public QWidget {
    Q_OBJECT
public:
    ZqEmpty(const ZqIcon& icon, const QString& message, QWidget* parent = nullptr, int iconPx = 16);

    void setAction(QWidget* action);
    QLabel* label() const { return label_; }

private:
    QLabel* label_;
};
