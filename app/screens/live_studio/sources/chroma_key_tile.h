#pragma once
// One key colour choice of the chroma panel: a picture (a colour dot or an icon) above a
// one-line bold label, 52 px high. Selected: a 2 px accent border, a 10 % accent fill and
// an accent label; otherwise a 1 px border. Without a tap it is drawn at 45 % and inert.

#include <QAbstractButton>
#include <QColor>

#include <optional>

#include "app/widgets/desk/zq_icon.h"

class ChromaKeyTile : public QAbstractButton {
    Q_OBJECT
public:
    // A dot of `dot`, else the icon drawn in the accent colour when `iconLit`.
    ChromaKeyTile(const QString& label, std::optional<QColor> dot, const ZqIcon& icon, QWidget* parent = nullptr);

    void setSelected(bool selected);
    bool isSelected() const { return selected_; }
    void setIconLit(bool lit);
    std::optional<QColor> dot() const { return dot_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::optional<QColor> dot_;
    ZqIcon icon_;
    bool selected_ = false;
    bool iconLit_ = false;
};
