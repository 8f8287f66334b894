#pragma once

#include <QWidget>

#include <optional>

#include "app/widgets/desk/zq_icon.h"

class QHBoxLayout;

// A one-line row of a desk panel: icon, title and subtitle on one line (cut with an
// ellipsis), then a trailing view, or a chevron when it is tappable. At least 28 px
// high. clicked() is its tap; a tile that is not tappable (no one to call) shows no
// chevron and does not react, while its trailing view keeps working.
class ZqTile : public QWidget {
    Q_OBJECT
public:
    explicit ZqTile(const QString& title, QWidget* parent = nullptr);

    void setTitle(const QString& title);
    void setSubtitle(const QString& subtitle);
    // A subtitle that carries the row's value (a set title) reads in the stronger muted ink.
    void setSubtitleStrong(bool strong);
    void setIcon(const ZqIcon& icon);
    void setIconColor(std::optional<quint32> argb);
    void setTrailing(QWidget* trailing);
    void setSelected(bool selected);
    void setDanger(bool danger);
    void setTappable(bool tappable);
    bool isTappable() const { return tappable_; }

    QString title() const { return title_; }
    const ZqIcon& icon() const { return icon_; }
    QString subtitle() const { return subtitle_; }
    bool isSelected() const { return selected_; }
    QColor subtitleColor() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    void clicked();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    int textLeft() const;

    QString title_;
    QString subtitle_;
    ZqIcon icon_;
    std::optional<quint32> iconColor_;
    QWidget* trailing_ = nullptr;
    QHBoxLayout* row_;
    bool selected_ = false;
    bool danger_ = false;
    bool tappable_ = true;
    bool subtitleStrong_ = false;
};
