#pragma once

#include <QWidget>

#include "app/widgets/desk/zq_icon.h"

class QLabel;

// An empty-state view: a 32 px disc with the icon, the message centred below and an
// optional action under it. The message is shown as plain characters.
class ZqEmpty : public QWidget {
    Q_OBJECT
public:
    ZqEmpty(const ZqIcon& icon, const QString& message, QWidget* parent = nullptr);

    void setAction(QWidget* action);
    QLabel* label() const { return label_; }

private:
    QLabel* label_;
};
