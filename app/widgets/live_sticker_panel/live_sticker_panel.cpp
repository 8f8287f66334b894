#include "app/widgets/live_sticker_panel/live_sticker_panel.h"

#include "app/config/zq_colors.h"
#include "app/models/live/live_ids.h"
#include "app/models/sticker_item.h"
#include "app/models/video_file_item.h"
#include "app/services/picked_media_store.h"
#include "app/utils/logged_task.h"
#include "app/widgets/clear_layout_later.h"
#include "app/widgets/desk/zq_button.h"
#include "app/widgets/desk/zq_empty.h"
#include "app/widgets/desk/zq_section.h"
#include "app/widgets/desk/zq_tile.h"
#include "app/widgets/sticker_edit_panel/animation_picker_sheet.h"
#include "app/widgets/sticker_edit_panel/sticker_settings_area.h"
#include "app/widgets/unified_picker_sheet.h"

#include <qcoro/qcorotask.h>

#include <QFileInfo>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
namespace live_sticker_panel_parts {

QCoro::Task<std::optional<QString>> pickKeptImage(QWidget* context)
{
    std::vector<VideoFileItem> picked;
    co_await UnifiedPickerSheet::open(context, PickerMode::imageOnly, false,
                                      [&picked](std::vector<VideoFileItem> items) { picked = std::move(items); });
    if (picked.empty() || picked.front().path.isEmpty())
        co_return std::nullopt;
    auto keeping = PickedMediaStore::keepImage(picked.front().path, QStringLiteral("sticker"));
    co_return co_await keeping;
}

} // namespace live_sticker_panel_parts
} // namespace

namespace lspp = live_sticker_panel_parts;

LiveStickerPanel::LiveStickerPanel(Inputs inputs, QWidget* parent)
    : QWidget(parent)
    , inputs_(std::move(inputs))
{
    setObjectName(QStringLiteral("liveStickerPanel"));
    pickImage = lspp::pickKeptImage;
    pickAnimation = [](QWidget* context, QString currentId) { return AnimationPickerSheet::pick(context, currentId); };
    column_ = new QVBoxLayout(this);
    column_->setContentsMargins(0, 0, 0, 0);
    rebuild();
}

QString LiveStickerPanel::nameOf(const StickerItem& sticker, int index)
{
    const QString name = sticker.type == QLatin1String("image")
                             ? QFileInfo(sticker.imagePath.value_or(QString())).completeBaseName()
                             : sticker.text.trimmed();
    return name.isEmpty() ? tr("Sticker %1").arg(index + 1) : name;
}

std::vector<StickerItem>* LiveStickerPanel::list() const
{
    return inputs_.stickers ? inputs_.stickers() : nullptr;
}

std::optional<int> LiveStickerPanel::selected() const
{
    const std::vector<StickerItem>* l = list();
    if (!l || !inputs_.selected || *inputs_.selected < 0 || *inputs_.selected >= int(l->size()))
        return std::nullopt;
    return inputs_.selected;
}

void LiveStickerPanel::select(std::optional<int> index)
{
    inputs_.selected = index;
    if (inputs_.onSelect)
        inputs_.onSelect(index);
    rebuild();
}

void LiveStickerPanel::changed()
{
    if (inputs_.onChanged)
        inputs_.onChanged();
}

void LiveStickerPanel::removeAt(int index)
{
    std::vector<StickerItem>* l = list();
    if (!l || index < 0 || index >= int(l->size()))
        return;
    l->erase(l->begin() + index);
    // The settings keep editing the same sticker when one before it goes.
    std::optional<int> sel = inputs_.selected;
    if (sel && *sel == index)
        sel.reset();
    else if (sel && *sel > index)
        sel = *sel - 1;
    changed();
    select(sel);
}

QCoro::Task<void> LiveStickerPanel::addImage()
{
    QPointer<LiveStickerPanel> self(this);
    auto picking = pickImage(this);
    const std::optional<QString> path = co_await picking;
    if (!self || !path || path->isEmpty())
        co_return;
    std::vector<StickerItem>* l = self->list();
    if (!l)
        co_return;
    StickerItem sticker;
    sticker.id = QString::number(LiveIds::nextMicros());
    sticker.type = QStringLiteral("image");
    sticker.imagePath = *path;
    sticker.text.clear();
    l->push_back(std::move(sticker));
    self->changed();
    self->rebuild();
}

QCoro::Task<void> LiveStickerPanel::choseAnimation(bool in)
{
    QPointer<LiveStickerPanel> self(this);
    const std::optional<int> sel = selected();
    if (!sel || !pickAnimation)
        co_return;
    const StickerItem& s = (*list())[std::size_t(*sel)];
    const QString id = s.id;
    auto picking = pickAnimation(this, in ? s.inAnimation : s.outAnimation);
    const std::optional<QString> chosen = co_await picking;
    if (!self || !chosen || !self->list())
        co_return;
    // Found again by id: the list may have changed during the pick.
    for (StickerItem& item : *self->list()) {
        if (item.id != id)
            continue;
        (in ? item.inAnimation : item.outAnimation) = *chosen;
        self->changed();
        self->rebuild();
        co_return;
    }
}

QWidget* LiveStickerPanel::row(int index, const StickerItem& sticker, QWidget* parent)
{
    auto* tile = new ZqTile(nameOf(sticker, index), parent);
    tile->setObjectName(QStringLiteral("liveStickerRow.%1").arg(index));
    tile->setIcon(sticker.type == QLatin1String("image") ? ZqIcon::Glyph::image : ZqIcon::Glyph::text);
    tile->setSelected(selected() == index);
    auto* remove = new QToolButton(tile);
    remove->setObjectName(QStringLiteral("liveStickerRemove"));
    remove->setToolTip(tr("Delete sticker"));
    remove->setText(QStringLiteral("✕"));
    remove->setAutoRaise(true);
    connect(remove, &QToolButton::clicked, this, [this, index] { removeAt(index); });
    tile->setTrailing(remove);
    connect(tile, &ZqTile::clicked, this, [this, index] { select(index); });
    return tile;
}

void LiveStickerPanel::rebuild()
{
    clearLayoutLater(column_);
    body_ = new QWidget(this);
    auto* col = new QVBoxLayout(body_);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(6);
    column_->addWidget(body_);
    const std::vector<StickerItem>* l = list();
    auto* section = new ZqSection(tr("Stickers"), body_);
    if (!l || l->empty()) {
        section->addChild(new ZqEmpty(ZqIcon::Glyph::image, tr("No stickers in this scene"), section));
    } else {
        for (int i = 0; i < int(l->size()); ++i)
            section->addChild(row(i, (*l)[std::size_t(i)], section));
    }
    auto* add = new ZqButton(tr("Add image sticker"), section);
    add->setObjectName(QStringLiteral("liveStickerAddImage"));
    add->setIcon(ZqIcon::Glyph::add);
    add->setSmall(true);
    add->setEnabled(l != nullptr);
    connect(add, &QAbstractButton::clicked, this, [this] { runLogged(addImage(), "[LiveStickerPanel] addImage"); });
    section->addChild(add);
    col->addWidget(section);
    if (const std::optional<int> sel = selected()) {
        QPointer<LiveStickerPanel> self(this);
        StickerSettingsArea::Hooks hooks;
        hooks.sticker = [self, sel]() -> StickerItem* {
            std::vector<StickerItem>* items = self ? self->list() : nullptr;
            return items && *sel < int(items->size()) ? &(*items)[std::size_t(*sel)] : nullptr;
        };
        hooks.stepSec = [] { return kTimingSec; };
        hooks.changed = [self] {
            if (self)
                self->changed();
        };
        hooks.structureChanged = [self] {
            if (self)
                QMetaObject::invokeMethod(self, &LiveStickerPanel::rebuild, Qt::QueuedConnection);
        };
        hooks.close = [self] {
            if (self)
                self->select(std::nullopt);
        };
        hooks.pickAnimation = [self](bool in) {
            if (self)
                runLogged(self->choseAnimation(in), "[LiveStickerPanel] pickAnimation");
        };
        col->addWidget(new StickerSettingsArea(std::move(hooks), openSection_, body_));
        auto* preview = new ZqButton(tr("Preview animation"), body_);
        preview->setObjectName(QStringLiteral("liveStickerPreview"));
        preview->setIcon(ZqIcon::Glyph::play);
        preview->setSmall(true);
        connect(preview, &QAbstractButton::clicked, this, [this] {
            if (inputs_.onPreview)
                inputs_.onPreview();
        });
        col->addWidget(preview, 0, Qt::AlignLeft);
    }
    col->addStretch(1);
}
