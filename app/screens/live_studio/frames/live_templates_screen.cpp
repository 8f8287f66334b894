#include "app/screens/live_studio/frames/live_templates_screen.h"

#include <QDateTime>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/config/zq_colors.h"
#include "app/screens/live_studio/frames/frames_page_bar.h"
#include "app/screens/live_studio/frames/layout_maker_grid.h"
#include "app/screens/live_studio/frames/layout_maker_tile.h"
#include "app/screens/studio_editor/frame_media_picker.h"
#include "app/widgets/desk/zq_empty.h"
#include "app/widgets/desk/zq_text.h"
#include "app/widgets/navigator.h"

LiveTemplatesScreen::LiveTemplatesScreen(ProjectTypeConfig projectType, QWidget* parent)
    : QWidget(parent), projectType_(projectType)
{
    setObjectName(QStringLiteral("liveTemplatesScreen"));
    setAutoFillBackground(true);
    const ZqColors& c = ZqColors::of(this);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, ZqText::color(c.bg));
    setPalette(pal);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    auto* bar = new FramesPageBar(QStringLiteral("My saved templates"), QStringLiteral("templatesClose"), this);
    connect(bar, &FramesPageBar::closeClicked, this, &LiveTemplatesScreen::closeEmpty);
    outer->addWidget(bar);

    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* column = new QWidget(scroll);
    auto* body = new QVBoxLayout(column);
    body->setContentsMargins(16, 12, 16, 16);
    grid_ = new LayoutMakerGrid(column);
    grid_->setObjectName(QStringLiteral("templatesGrid"));
    body->addWidget(grid_);
    empty_ = new ZqEmpty(ZqIcon::Glyph::folder, QStringLiteral("No saved templates for this canvas yet"), column);
    empty_->setObjectName(QStringLiteral("templatesEmpty"));
    body->addWidget(empty_);
    body->addStretch(1);
    scroll->setWidget(column);
    scroll->viewport()->setAutoFillBackground(false);
    outer->addWidget(scroll, 1);
}

bool LiveTemplatesScreen::emptyShown() const { return !empty_->isHidden(); }

void LiveTemplatesScreen::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (loaded_)
        return;
    loaded_ = true;
    _reload();
}

bool LiveTemplatesScreen::matches(const LiveFrameEntry& entry) const
{
    return entry.canvasW <= 0 || entry.canvasH <= 0 ||
           (entry.canvasW == projectType_.width && entry.canvasH == projectType_.height);
}

void LiveTemplatesScreen::_reload()
{
    frames_.clear();
    for (LiveFrameEntry& entry : LiveFrameStore::list())
        if (matches(entry))
            frames_.push_back(std::move(entry));
    rebuild();
}

void LiveTemplatesScreen::rebuild()
{
    grid_->clearTiles();
    const bool portrait = projectType_.height > projectType_.width;
    for (const LiveFrameEntry& entry : frames_) {
        LayoutMakerTile::Spec spec;
        spec.title = entry.name.isEmpty() ? QStringLiteral("Frame") : entry.name;
        spec.subtitle = QLocale::c().toString(entry.createdTime(), QStringLiteral("d MMM yyyy, HH:mm"));
        // A stored box that does not read is left out of the preview only.
        for (const Json& r : entry.rects) {
            try {
                spec.rects.push_back(SceneRect::fromJson(r));
            } catch (const std::exception&) {
            }
        }
        auto* tile = new LayoutMakerTile(std::move(spec), portrait);
        connect(tile, &QAbstractButton::clicked, this, [this, entry] { choose(entry); });
        grid_->addTile(tile);
    }
    empty_->setVisible(frames_.empty());
    grid_->setVisible(!frames_.empty());
}

void LiveTemplatesScreen::choose(const LiveFrameEntry& entry)
{
    if (Navigator* nav = Navigator::of(this))
        nav->popWithResult(this, QString::fromStdString(FrameMediaPicker::entryResultMap(entry).dump()));
}

void LiveTemplatesScreen::closeEmpty()
{
    if (Navigator* nav = Navigator::of(this))
        nav->popWithResult(this, QVariant());
}
