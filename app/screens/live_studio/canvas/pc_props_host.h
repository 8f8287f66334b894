#pragma once
// The desk's layout properties slot: the frame's section, a source box's tabs or the
// layout panel, built again only when what they show changed. A panel whose slider is
// held or whose field has the keyboard focus is left as it is until the slider is let go
// or the focus leaves it, so a drag or a typed value is never cut off by a rebuild.

#include "app/utils/turn_once.h"

#include <QPointer>
#include <QString>
#include <QWidget>

class PcLayout;
class QVBoxLayout;

class PcPropsHost : public QWidget {
public:
    explicit PcPropsHost(PcLayout& layout, QWidget* parent = nullptr);

    // Builds again now when what it shows changed and nothing is held.
    void refresh();
    QWidget* content() const { return content_; }

private:
    QString signature() const;
    bool busy() const;
    void queueRefresh();
    QWidget* build();

    PcLayout& layout_;
    QVBoxLayout* column_ = nullptr;
    QPointer<QWidget> content_;
    QString shown_;
    TurnOnce turn_;
};
