#pragma once
// A row of tabs that scrolls sideways when it is wider than its place: each tab its
// label (optionally under an icon), the current one in the accent colour with an
// underline. A tap reports the tab's id; the owner sets the current one.

#include "app/screens/live_studio/base/desk_side_scroll.h"
#include "app/widgets/desk/zq_icon.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>

class QAbstractButton;
class QHBoxLayout;

class DeskTabStrip : public DeskSideScroll {
    Q_OBJECT
public:
    DeskTabStrip(const QStringList& ids, const QStringList& labels, const QString& current, int height,
                 std::uint32_t accent, std::uint32_t text, QWidget* parent = nullptr);

    QString current() const { return current_; }
    void setCurrent(const QString& id);
    QStringList ids() const { return ids_; }
    QAbstractButton* tab(const QString& id) const;
    void setOnTap(std::function<void(const QString&)> onTap) { onTap_ = std::move(onTap); }
    // One icon per tab, in the tabs' order, drawn `size` px over the label in the label's colour.
    void setIcons(const QList<ZqIcon>& icons, int size);
    ZqIcon iconOf(int index) const { return index >= 0 && index < icons_.size() ? icons_[index] : ZqIcon(); }

private:
    void restyle();

    QStringList ids_;
    QString current_;
    std::uint32_t accent_;
    std::uint32_t text_;
    QList<QAbstractButton*> tabs_;
    QList<ZqIcon> icons_;
    int iconSize_ = 0;
    std::function<void(const QString&)> onTap_;
};
