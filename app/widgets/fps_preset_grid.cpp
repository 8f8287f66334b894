/*
 * Builds one clickable tile per entry of FpsPreset::grid() and passes the frame rate of a clicked
 * tile to the owner's callback. Each tile paints itself from the current theme, its preset and a
 * selected flag set at construction. A click changes no tile, so a new choice becomes visible only
 * in a newly built grid.
 */
#include "app/widgets/fps_preset_grid.h"

#include <QAbstractButton>
#include <QGridLayout>
#include <QPainter>
#include <QPainterPath>

#include "app/config/app_theme.h"
#include "app/models/quality_preset.h"

namespace {

constexpr int kColumns = 4;

class FpsTile : public QAbstractButton {
public:
    FpsTile(const FpsPreset& preset, bool selected, QWidget* parent)
        : QAbstractButton(parent), preset_(preset), selected_(selected)
    {
        setObjectName(QStringLiteral("fpsTile_%1").arg(preset.fps));
        setCursor(Qt::PointingHandCursor);
        setMinimumSize(92, 70);
        // The height stays at the hint's 70, which the text bands in paintEvent (6 to 64) need;
        // only the width grows.
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        setAccessibleName(QStringLiteral("%1 FPS %2").arg(preset.fps).arg(preset.name));
    }
    QSize sizeHint() const override { return {104, 70}; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const auto& c = AppTheme::current().colors;
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const qreal border = selected_ ? 2.0 : 1.0;
        // A pen draws centred on its path, so the box is inset by half the border: 1 px for the
        // selected tile's 2 px line, which would otherwise be clipped.
        const QRectF box = QRectF(rect()).adjusted(border / 2, border / 2, -border / 2, -border / 2);
        QPainterPath path;
        path.addRoundedRect(box, 10, 10);
        p.fillPath(path, selected_ ? c.primary : (underMouse() ? c.surfaceContainerHigh : c.surfaceContainer));
        p.setPen(QPen(selected_ ? c.primary.darker(120) : c.outlineVariant, border));
        p.drawPath(path);

        const QColor main = selected_ ? QColor(Qt::white) : c.onSurface;
        QColor soft = selected_ ? QColor(255, 255, 255, 210) : c.onSurfaceVariant;
        QFont f = font();
        f.setPixelSize(18);
        f.setWeight(QFont::Bold);
        p.setFont(f);
        p.setPen(main);
        p.drawText(QRectF(0, 6, width(), 24), Qt::AlignCenter, QString::number(preset_.fps));
        f.setPixelSize(12);
        f.setWeight(QFont::DemiBold);
        p.setFont(f);
        p.drawText(QRectF(2, 30, width() - 4, 18), Qt::AlignCenter, preset_.name);
        f.setPixelSize(10);
        f.setWeight(QFont::Normal);
        p.setFont(f);
        p.setPen(soft);
        // Measured after f is set to 10 px, so the cut fits the font being drawn.
        p.drawText(QRectF(2, 48, width() - 4, 16), Qt::AlignCenter,
                   QFontMetrics(f).elidedText(preset_.hint, Qt::ElideRight, width() - 6));
    }
    void enterEvent(QEnterEvent* e) override
    {
        // The fill depends on underMouse(), so entering has to trigger a repaint.
        update();
        QAbstractButton::enterEvent(e);
    }
    void leaveEvent(QEvent* e) override
    {
        update();
        QAbstractButton::leaveEvent(e);
    }

private:
    FpsPreset preset_;
    bool selected_;
};

} // namespace

FpsPresetGrid::FpsPresetGrid(int selected, std::function<void(int fps)> onSelected, QWidget* parent)
    : QWidget(parent), selected_(selected)
{
    setObjectName(QStringLiteral("fpsPresetGrid"));
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(8);
    const auto& presets = FpsPreset::grid();
    for (int i = 0; i < int(presets.size()); ++i) {
        auto* tile = new FpsTile(presets[size_t(i)], presets[size_t(i)].fps == selected, this);
        const int fps = presets[size_t(i)].fps;
        // The rate and the callback are captured by value because a click comes after the
        // constructor has returned.
        connect(tile, &QAbstractButton::clicked, this, [onSelected, fps] {
            if (onSelected)
                onSelected(fps);
        });
        // Fills row by row: index 5 lands in row 1, column 1.
        grid->addWidget(tile, i / kColumns, i % kColumns);
    }
}
