#pragma once
// The editor's tools ("Script", "BGM", "Voice", "Logo", ...) as a row of equal cells:
// the 64-pixel bar at the bottom of the narrow page, or the toolkit row above the
// panels of the wide page. The bar keeps no state: the page builds its items anew.

#include <QColor>
#include <QString>
#include <QWidget>

#include <functional>
#include <vector>

class QPropertyAnimation;

struct ToolkitItemData {
    QString icon;           // a symbol glyph
    QString label;
    bool hasContent = false; // the tool already holds something for this project or step
    bool active = false;     // the tool's panel is open
    std::function<void()> onTap;
};

class ToolkitItem : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QColor iconBackground READ iconBackground WRITE setIconBackground)
public:
    enum class Style { bar, row };
    static constexpr int kBackgroundAnimationMs = 150;
    static inline const QColor kContentGreen = QColor(0xFF43A047u);

    ToolkitItem(ToolkitItemData item, Style style, QWidget* parent = nullptr);

    const ToolkitItemData& item() const { return item_; }
    // The colour of icon and label: accent when active, green with content, else dimmed.
    QColor foreground() const;
    bool showsDot() const { return item_.hasContent && !item_.active; }
    QColor iconBackground() const { return iconBackground_; }
    void setIconBackground(const QColor& colour);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    QColor targetBackground() const;

    ToolkitItemData item_;
    Style style_;
    QColor iconBackground_;
    QPropertyAnimation* animation_ = nullptr;
};

class ToolkitBar : public QWidget {
    Q_OBJECT
public:
    static constexpr int kBarHeight = 64;

    ToolkitBar(std::vector<ToolkitItemData> items, ToolkitItem::Style style = ToolkitItem::Style::bar,
               QWidget* parent = nullptr);

    std::vector<ToolkitItem*> cells() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    ToolkitItem::Style style_;
};
