/*
 * Shows the edited scene's background and turns clicks into calls on the channel graphics, which
 * own the change. Nothing is edited in place: a click calls setSceneBackground() or starts a
 * picker, the graphics save the scene and emit changed, and rebuild() then makes the whole body
 * again from the scene. In the scene's colour a value of 0 stands for no colour, while opaque
 * black is 0xFF000000. Both pickers run as coroutines that outlive the click that began them.
 */
#include "app/screens/live_studio/graphics/live_background_panel.h"

#include "app/models/live/live_scene.h"
#include "app/screens/live_studio/graphics/live_channel_graphics.h"
#include "app/screens/live_studio/base/live_studio.h"
#include "app/screens/live_studio/base/live_studio_state.h"
#include "app/widgets/color_picker_dialog.h"
#include "app/widgets/desk/zq_button.h"
#include "app/widgets/desk/zq_color_row.h"
#include "app/widgets/desk/zq_section.h"
#include "app/widgets/desk/zq_tag.h"
#include "app/widgets/desk/zq_tile.h"

#include <qcoro/qcorotask.h>

#include <QHBoxLayout>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace {
namespace live_background_panel_parts {

// The strip: the colour (black without one), the image cropped to fill over it.
class BackgroundStrip : public QWidget {
public:
    BackgroundStrip(std::int64_t color, const std::optional<QString>& image, QWidget* parent)
        : QWidget(parent)
        , color_(color)
    {
        setFixedHeight(LiveBackgroundPanel::kStripHeight);
        setObjectName(QStringLiteral("liveBackgroundStrip"));
        if (image)
            picture_ = QImage(*image);
        // The tag depends on the decoded picture and not on the path, so an image that is missing
        // or unreadable falls back to the colour and its tag.
        if (picture_.isNull()) {
            auto* tag = new ZqTag(color != 0 ? tr("COLOUR") : tr("NONE"), ZqTone::neutral, this);
            tag->move(8, 8);
        }
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath clip;
        clip.addRoundedRect(QRectF(rect()), 6, 6);
        p.setClipPath(clip);
        p.fillRect(rect(), color_ != 0 ? QColor::fromRgba(quint32(color_)) : QColor(Qt::black));
        if (!picture_.isNull()) {
            // The picture covers the strip and its overhang is cut evenly. In a strip of 300 by
            // 72, a picture of 1600 by 900 scales to 300 by 168 and starts at y = (72 - 168) / 2 =
            // -48.
            const QSize scaled = picture_.size().scaled(size(), Qt::KeepAspectRatioByExpanding);
            const QRect target((width() - scaled.width()) / 2, (height() - scaled.height()) / 2, scaled.width(),
                               scaled.height());
            p.setRenderHint(QPainter::SmoothPixmapTransform);
            p.drawImage(target, picture_);
        }
    }

private:
    std::int64_t color_;
    QImage picture_;
};

// The check mark of the selected "No colour" tile.
class CheckMark : public QWidget {
public:
    explicit CheckMark(QWidget* parent)
        : QWidget(parent)
    {
        setFixedSize(20, 20);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        ZqIcon(ZqIcon::Glyph::check).paint(p, QRectF(rect()), 16, palette().color(QPalette::Highlight));
    }
};

} // namespace live_background_panel_parts
} // namespace

namespace lbp = live_background_panel_parts;

const QList<quint32>& LiveBackgroundPanel::swatches()
{
    static const QList<quint32> list{0xFF000000, 0xFFFFFFFF, 0xFF202124, 0xFF0D47A1, 0xFF1B5E20,
                                     0xFFB71C1C, 0xFF4A148C, 0xFF006064, 0xFFF57F17};
    return list;
}

LiveBackgroundPanel::LiveBackgroundPanel(LiveChannelGraphics* graphics, QWidget* parent)
    : QWidget(parent)
    , graphics_(graphics)
{
    setObjectName(QStringLiteral("liveBackgroundPanel"));
    pickColor = [](QWidget* context, QColor initial) { return showColorPickerDialog(context, initial); };
    column_ = new QVBoxLayout(this);
    column_->setContentsMargins(0, 0, 0, 0);
    if (graphics_)
        connect(graphics_, &LiveChannelGraphics::changed, this, &LiveBackgroundPanel::rebuild);
    rebuild();
}

// Replaces the body instead of updating its widgets, so pointers to them must not be kept across a
// call. The old body is deleted later, because a rebuild may be started by a signal of one of its
// own children.
void LiveBackgroundPanel::rebuild()
{
    if (body_)
        body_->deleteLater();
    body_ = new QWidget(this);
    auto* col = new QVBoxLayout(body_);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(6);
    column_->addWidget(body_);

    // Without graphics, studio or edited scene the panel still builds, with a general title, no
    // colour and no image; the click handlers then change nothing.
    const LiveScene* scene = graphics_ && graphics_->screen() ? graphics_->screen()->state().editScene() : nullptr;
    const std::int64_t color = scene ? scene->bgColor : 0;
    const std::optional<QString> image = scene ? scene->bgImagePath : std::nullopt;

    auto* picture = new ZqSection(scene ? scene->name : tr("Scene"), body_);
    picture->addChild(new lbp::BackgroundStrip(color, image, picture));
    auto* buttons = new QWidget(picture);
    auto* row = new QHBoxLayout(buttons);
    row->setContentsMargins(0, 0, 0, 0);
    auto* choose = new ZqButton(image ? tr("Change image") : tr("Choose image"), buttons);
    choose->setObjectName(QStringLiteral("liveBackgroundChoose"));
    choose->setPrimary(!image);
    row->addWidget(choose, 1);
    connect(choose, &QAbstractButton::clicked, this, [this] {
        if (graphics_) {
            // Letting go of the task does not cancel it: the coroutine goes on after the click
            // handler has returned.
            auto picking = graphics_->pickBackgroundImage(this);
            Q_UNUSED(picking);
        }
    });
    if (image) {
        auto* remove = new ZqButton(tr("Remove"), buttons);
        remove->setObjectName(QStringLiteral("liveBackgroundRemove"));
        remove->setDanger(true);
        row->addWidget(remove);
        connect(remove, &QAbstractButton::clicked, this, [this] {
            // Two empty values leave colour and path as they are; only the clear flag removes the
            // image, so the colour below it shows again.
            if (graphics_)
                graphics_->setSceneBackground(std::nullopt, std::nullopt, true);
        });
    }
    picture->addChild(buttons);
    col->addWidget(picture);

    auto* colours = new ZqSection(tr("Colour"), body_);
    auto* none = new ZqTile(tr("No colour"), colours);
    none->setObjectName(QStringLiteral("liveBackgroundNoColour"));
    none->setIcon(ZqIcon::Glyph::close);
    none->setSelected(color == 0);
    if (color == 0) {
        none->setTrailing(new lbp::CheckMark(none));
    }
    none->setTappable(true);
    connect(none, &ZqTile::clicked, this, [this] {
        // The zero has to be passed as a value, since an empty colour means "keep the present
        // one". The image stays as well.
        if (graphics_)
            graphics_->setSceneBackground(std::int64_t(0), std::nullopt);
    });
    colours->addChild(none);
    auto* swatchRow = new ZqColorRow(swatches(), colours);
    swatchRow->setObjectName(QStringLiteral("liveBackgroundSwatches"));
    swatchRow->setCustomSwatch(true);
    // Without a colour the row gets no value, so the selection sits on the "No colour" tile alone.
    swatchRow->setValue(color != 0 ? std::optional<quint32>(quint32(color)) : std::nullopt);
    connect(swatchRow, &ZqColorRow::picked, this, [this](quint32 argb) {
        if (graphics_)
            graphics_->setSceneBackground(std::int64_t(argb), std::nullopt);
    });
    connect(swatchRow, &ZqColorRow::customRequested, this, [this] {
        auto picking = pickCustomColor();
        Q_UNUSED(picking);
    });
    colours->addChild(swatchRow);
    col->addWidget(colours);
    col->addStretch(1);
}

// The dialog may stay open while the panel or the graphics are destroyed, so both are checked
// after the wait and before any member is used. A cancelled dialog returns no colour and changes
// nothing. The colour is written with its alpha, as rgba() delivers it.
QCoro::Task<void> LiveBackgroundPanel::pickCustomColor()
{
    if (!graphics_ || !pickColor)
        co_return;
    QPointer<LiveBackgroundPanel> self(this);
    const LiveScene* scene = graphics_->screen() ? graphics_->screen()->state().editScene() : nullptr;
    const QColor initial = scene && scene->bgColor != 0 ? QColor::fromRgba(quint32(scene->bgColor)) : QColor(Qt::black);
    auto picking = pickColor(this, initial);
    const std::optional<QColor> picked = co_await picking;
    if (!self || !graphics_ || !picked)
        co_return;
    graphics_->setSceneBackground(std::int64_t(picked->rgba()), std::nullopt);
}
