#pragma once

#include <QWidget>

#include "app/widgets/desk/zq_icon.h"

class QLabel;

// A boxed note: amber (or red when it is an error) at 10 % with a 45 % outline, an icon
// (info, or error outline for an error, unless one is given), the text wrapping, and an
// optional action at the end. The text is shown as plain characters.
class ZqNotice : public QWidget {
    Q_OBJECT
public:
    ZqNotice(const QString& text, bool error, QWidget* parent = nullptr);

    void setIcon(const ZqIcon& icon);
    void setAction(QWidget* action);
    QLabel* label() const { return label_; }
    bool isError() const { return error_; }
    ZqIcon shownIcon() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool error_;
    ZqIcon icon_;
    QLabel* label_;
};
