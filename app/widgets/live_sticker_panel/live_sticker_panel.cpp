/*
 * Draws a scene's stickers as rows of controls and carries out what those controls ask for. A
 * click runs an operation, which edits the list the owner hands out, rebuilds the view and then
 * reports the change. Operations that wait for a picker or builder hold a guarded pointer to the
 * panel and fetch the list again after the wait, because either may be gone by then. Rows and
 * settings are bound to an index, so a list edit must be followed by a rebuild. The selection is
 * stored in the panel's inputs and checked against the current list size whenever it is read.
 */
#include "app/widgets/live_sticker_panel/live_sticker_panel.h"

#include "app/config/app_theme.h"
#include "app/config/zq_colors.h"
#include "app/models/sticker_item.h"
#include "app/models/video_file_item.h"
#include "app/services/picked_media_store.h"
#include "app/utils/logged_task.h"
#include "app/widgets/clear_layout_later.h"
#include "app/widgets/desk/zq_button.h"
#include "app/widgets/desk/zq_empty.h"
#include "app/widgets/live_sticker_panel/live_sticker_clipboard.h"
#include "app/widgets/notice.h"
#include "app/widgets/sticker_edit_panel/animation_picker_sheet.h"
#include "app/widgets/sticker_edit_panel/sticker_clipboard.h"
#include "app/widgets/sticker_edit_panel/sticker_edit_panel.h"
#include "app/widgets/sticker_edit_panel/sticker_row_card.h"
#include "app/widgets/sticker_edit_panel/sticker_settings_area.h"
#include "app/widgets/unified_picker_sheet.h"

#include <qcoro/qcorotask.h>

#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QPalette>
#include <QVBoxLayout>

#include <set>

namespace {
namespace live_sticker_panel_parts {

// The picker's callback fills a local of this coroutine, which stays alive across the wait. Of the
// returned items only the first is used; it is kept through PickedMediaStore, and that result is
// what the caller gets. A vanished context, an empty pick or an empty path ends with no value.
QCoro::Task<std::optional<QString>> pickKeptImage(QWidget* context)
{
    QPointer<QWidget> guard(context);
    std::vector<VideoFileItem> picked;
    co_await UnifiedPickerSheet::open(context, PickerMode::imageOnly, false,
                                      [&picked](std::vector<VideoFileItem> items) { picked = std::move(items); });
    if (!guard || picked.empty() || picked.front().path.isEmpty())
        co_return std::nullopt;
    auto keeping = PickedMediaStore::keepImage(picked.front().path, QStringLiteral("sticker"));
    co_return co_await keeping;
}

// The static is created on first use, so installing a builder does not depend on the order in
// which static objects of different source files are initialised.
LiveStickerPanel::TextBuilder& installedLiveTextBuilder()
{
    static LiveStickerPanel::TextBuilder builder;
    return builder;
}

// Collected just before an insertion, so that a new id is compared with what the list holds at
// that moment and not before the wait.
std::set<QString> stickerIdsOf(const std::vector<StickerItem>& list)
{
    std::set<QString> ids;
    for (const StickerItem& s : list)
        ids.insert(s.id);
    return ids;
}

// Found again by id after a wait: the list may have changed meanwhile.
StickerItem* stickerById(std::vector<StickerItem>* list, const QString& id)
{
    if (!list)
        return nullptr;
    // With repeated ids the first match wins. The returned pointer leads into the vector and lasts
    // until the next insertion or removal, so use it before any further wait.
    for (StickerItem& s : *list)
        if (s.id == id)
            return &s;
    return nullptr;
}

} // namespace live_sticker_panel_parts
} // namespace

namespace lspp = live_sticker_panel_parts;

void LiveStickerPanel::installTextBuilder(TextBuilder builder) { lspp::installedLiveTextBuilder() = std::move(builder); }

// The default hooks are filled in before the first rebuild, and the column layout must exist by
// then because rebuild() clears it and adds to it.
LiveStickerPanel::LiveStickerPanel(Inputs inputs, QWidget* parent)
    : QWidget(parent)
    , inputs_(std::move(inputs))
{
    setObjectName(QStringLiteral("liveStickerPanel"));
    pickImage = lspp::pickKeptImage;
    pickAnimation = [](QWidget* context, QString currentId) { return AnimationPickerSheet::pick(context, currentId); };
    // A copy is taken here, so a builder installed later does not reach a panel that already
    // exists. With none installed the hook is empty, and addText() and editText() return at once.
    openTextBuilder = lspp::installedLiveTextBuilder();
    toast = [this](const QString& message) { Notice::show(window(), message, kToastMs); };
    column_ = new QVBoxLayout(this);
    column_->setContentsMargins(0, 0, 0, 0);
    rebuild();
}

// completeBaseName() cuts at the last dot, so "pics/cat.final.png" becomes "cat.final". An image
// without a path gives an empty name, and at index 2 it is listed as "Sticker 3".
QString LiveStickerPanel::nameOf(const StickerItem& sticker, int index)
{
    const QString name = sticker.type == QLatin1String("image")
                             ? QFileInfo(sticker.imagePath.value_or(QString())).completeBaseName()
                             : sticker.text.trimmed();
    return name.isEmpty() ? tr("Sticker %1").arg(index + 1) : name;
}

QString LiveStickerPanel::pasteLabel(int held)
{
    return held >= 2 ? QStringLiteral("Paste (%1)").arg(held) : QStringLiteral("Paste");
}

std::vector<StickerItem>* LiveStickerPanel::list() const { return inputs_.stickers ? inputs_.stickers() : nullptr; }

std::optional<int> LiveStickerPanel::selected() const
{
    const std::vector<StickerItem>* l = list();
    if (!l || !inputs_.selected || *inputs_.selected < 0 || *inputs_.selected >= int(l->size()))
        return std::nullopt;
    return inputs_.selected;
}

// Takes the owner's choice without calling onSelect, so the owner is not told about its own
// change.
void LiveStickerPanel::setSelected(std::optional<int> index)
{
    inputs_.selected = index;
    rebuild();
}

// The panel's own route for a new selection: it stores the index first and then reports it. It
// does not redraw, so callers follow it with rebuild().
void LiveStickerPanel::select(std::optional<int> index)
{
    inputs_.selected = index;
    if (inputs_.onSelect)
        inputs_.onSelect(index);
}

void LiveStickerPanel::changed()
{
    if (inputs_.onChanged)
        inputs_.onChanged();
}

// ---------------------------------------------------------------- operations

QCoro::Task<void> LiveStickerPanel::addText()
{
    // The panel can be deleted while the builder is open. After the wait, self has to be tested
    // before a member is touched.
    QPointer<LiveStickerPanel> self(this);
    if (!openTextBuilder)
        co_return;
    auto building = openTextBuilder(this, std::nullopt);
    std::optional<StickerItem> made = co_await building;
    // Fetched only after the wait; a list pointer taken earlier could belong to a scene that has
    // since gone.
    std::vector<StickerItem>* l = self ? self->list() : nullptr;
    if (!l || !made)
        co_return;
    std::set<QString> used = lspp::stickerIdsOf(*l);
    // An id the builder supplied is kept when it is free. Only an empty or already used one is
    // replaced, since later lookups go by id and would find the wrong sticker.
    if (made->id.isEmpty() || used.count(made->id))
        made->id = StickerClipboard::freshId(used);
    l->push_back(std::move(*made));
    self->rebuild();
    // Reported last, when the list and the rows already agree and this operation needs nothing
    // more from the panel.
    self->changed();
}

QCoro::Task<void> LiveStickerPanel::addImage()
{
    QPointer<LiveStickerPanel> self(this);
    if (!pickImage)
        co_return;
    auto picking = pickImage(this);
    const std::optional<QString> path = co_await picking;
    std::vector<StickerItem>* l = self ? self->list() : nullptr;
    // A dismissed picker and an empty path both leave the list untouched, with no rebuild and no
    // report.
    if (!l || !path || path->isEmpty())
        co_return;
    // Ids are the clock's milliseconds, stepped past those the scene holds.
    std::set<QString> used = lspp::stickerIdsOf(*l);
    l->push_back(StickerEditPanel::newImageSticker(StickerClipboard::freshId(used), *path));
    self->rebuild();
    self->changed();
}

QCoro::Task<void> LiveStickerPanel::editText(int index)
{
    QPointer<LiveStickerPanel> self(this);
    std::vector<StickerItem>* l = list();
    if (!openTextBuilder || !l || index < 0 || index >= int(l->size()))
        co_return;
    // A copy, not a reference: the list may grow, shrink or reallocate while the builder is open.
    // Its id is what finds the sticker again afterwards.
    const StickerItem editing = (*l)[std::size_t(index)];
    auto building = openTextBuilder(this, editing);
    const std::optional<StickerItem> made = co_await building;
    // The sticker may have moved to another place during the wait, so the index is not used again.
    // If it was deleted, the finished edit is dropped. Otherwise the builder's result overwrites
    // the whole sticker, its id included.
    StickerItem* target = self && made ? lspp::stickerById(self->list(), editing.id) : nullptr;
    if (!target)
        co_return;
    *target = *made;
    self->rebuild();
    self->changed();
}

QCoro::Task<void> LiveStickerPanel::replaceImage(int index)
{
    QPointer<LiveStickerPanel> self(this);
    std::vector<StickerItem>* l = list();
    if (!pickImage || !l || index < 0 || index >= int(l->size()))
        co_return;
    const QString id = (*l)[std::size_t(index)].id;
    auto picking = pickImage(this);
    const std::optional<QString> path = co_await picking;
    StickerItem* target = self && path && !path->isEmpty() ? lspp::stickerById(self->list(), id) : nullptr;
    if (!target)
        co_return;
    // Only the path changes, so the sticker's other values, such as its animations, stay as they
    // were.
    target->imagePath = *path;
    self->rebuild();
    self->changed();
}

// Both the old and the new place must be inside the list, so moving the first sticker up or the
// last one down does nothing.
void LiveStickerPanel::moveSticker(int index, int step)
{
    std::vector<StickerItem>* l = list();
    const int target = index + step;
    if (!l || index < 0 || index >= int(l->size()) || target < 0 || target >= int(l->size()))
        return;
    const std::optional<int> sel = selected();
    StickerItem moved = std::move((*l)[std::size_t(index)]);
    // Erasing first makes the insert position right in both directions. Moving B by +1 in A B C D
    // leaves A C D, and inserting at 2 gives A C B D. With a step of one only two neighbours
    // change places, so only a selection on one of them has to move.
    l->erase(l->begin() + index);
    l->insert(l->begin() + target, std::move(moved));
    // The selection follows the sticker it pointed to.
    if (sel == index)
        select(target);
    else if (sel == target)
        select(index);
    rebuild();
    changed();
}

void LiveStickerPanel::removeAt(int index)
{
    std::vector<StickerItem>* l = list();
    if (!l || index < 0 || index >= int(l->size()))
        return;
    // Read before the erase. With three stickers and the last one selected, index 2 would be out
    // of range once it is removed, selected() would return none, and the owner would not be told
    // that the selection ended. For a sticker in front, selection 3 becomes 2 when index 1 goes.
    const std::optional<int> sel = selected();
    l->erase(l->begin() + index);
    // The settings keep editing the same sticker when one before it goes.
    if (sel == index)
        select(std::nullopt);
    else if (sel && *sel > index)
        select(*sel - 1);
    rebuild();
    changed();
}

void LiveStickerPanel::copySticker(int index)
{
    const std::vector<StickerItem>* l = list();
    if (!l || index < 0 || index >= int(l->size()))
        return;
    LiveStickerClipboard::copy({(*l)[std::size_t(index)]});
    // The scene's list is unchanged, so changed() is not called; the rebuild is there for the
    // Paste button, whose count and enabled state are set when it is built.
    rebuild();
    if (toast)
        toast(QStringLiteral("Sticker copied"));
}

void LiveStickerPanel::copyAll()
{
    const std::vector<StickerItem>* l = list();
    if (!l || l->empty())
        return;
    // Replaces what was held and does not add to it, so the count on the Paste button afterwards
    // equals the size of this list.
    LiveStickerClipboard::copy(*l);
    rebuild();
    if (toast)
        toast(QStringLiteral("%1 stickers copied").arg(l->size()));
}

void LiveStickerPanel::paste()
{
    std::vector<StickerItem>* l = list();
    if (!l || LiveStickerClipboard::count() == 0)
        return;
    // The loop runs over a temporary list of clones, so its elements can be moved out while the
    // clipboard keeps its own. Appending at the end leaves existing indexes, and with them the
    // selection, valid.
    for (StickerItem& copy : LiveStickerClipboard::paste())
        l->push_back(std::move(copy));
    rebuild();
    changed();
}

QCoro::Task<void> LiveStickerPanel::choseAnimation(bool in)
{
    QPointer<LiveStickerPanel> self(this);
    const std::optional<int> sel = selected();
    if (!sel || !pickAnimation)
        co_return;
    // A value from selected() proves that the list exists and the index fits, so the dereference
    // holds. The reference is used only before the wait; the copied id takes over after it, so the
    // pick lands on the same sticker even if the selection has changed meanwhile.
    const StickerItem& s = (*list())[std::size_t(*sel)];
    const QString id = s.id;
    auto picking = pickAnimation(this, in ? s.inAnimation : s.outAnimation);
    const std::optional<QString> chosen = co_await picking;
    // No value means the picker was dismissed and nothing changes. A value is stored as it is,
    // even an empty one.
    StickerItem* target = self && chosen ? lspp::stickerById(self->list(), id) : nullptr;
    if (!target)
        co_return;
    (in ? target->inAnimation : target->outAnimation) = *chosen;
    self->rebuild();
    self->changed();
}

// ---------------------------------------------------------------- view

QWidget* LiveStickerPanel::addStrip(QWidget* parent)
{
    auto* strip = new QWidget(parent);
    auto* row = new QHBoxLayout(strip);
    row->setContentsMargins(0, 0, 0, 0);
    auto* text = new ZqButton(tr("Add Text"), strip);
    text->setObjectName(QStringLiteral("liveStickerAddText"));
    text->setIcon(ZqIcon::Glyph::text);
    connect(text, &QAbstractButton::clicked, this, [this] { runLogged(addText(), "[LiveStickerPanel] addText"); });
    row->addWidget(text, 1);
    auto* image = new ZqButton(tr("Add Image"), strip);
    image->setObjectName(QStringLiteral("liveStickerAddImage"));
    image->setIcon(ZqIcon::Glyph::image);
    connect(image, &QAbstractButton::clicked, this, [this] { runLogged(addImage(), "[LiveStickerPanel] addImage"); });
    row->addWidget(image, 1);
    return strip;
}

QWidget* LiveStickerPanel::clipboardRow(QWidget* parent)
{
    auto* box = new QWidget(parent);
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    const std::vector<StickerItem>* l = list();
    auto* all = new ZqButton(tr("Copy all"), box);
    all->setObjectName(QStringLiteral("liveStickerCopyAll"));
    all->setIcon(ZqIcon::Glyph::copy);
    all->setSmall(true);
    // The enabled states are worked out once, while building. They stay right because the
    // operations that change the list or the clipboard rebuild the panel.
    all->setEnabled(l && !l->empty());
    connect(all, &QAbstractButton::clicked, this, &LiveStickerPanel::copyAll);
    row->addWidget(all);
    row->addStretch(1);
    auto* pasteButton = new ZqButton(pasteLabel(LiveStickerClipboard::count()), box);
    pasteButton->setObjectName(QStringLiteral("liveStickerPaste"));
    pasteButton->setIcon(ZqIcon::Glyph::inbox);
    pasteButton->setSmall(true);
    pasteButton->setEnabled(l && LiveStickerClipboard::count() > 0);
    connect(pasteButton, &QAbstractButton::clicked, this, &LiveStickerPanel::paste);
    row->addWidget(pasteButton);
    return box;
}

QWidget* LiveStickerPanel::emptyState(QWidget* parent)
{
    auto* empty = new ZqEmpty(ZqIcon::Glyph::text, tr("No stickers"), parent);
    empty->setObjectName(QStringLiteral("liveStickerEmpty"));
    auto* hint = new QLabel(tr("Tap \"Add Text\" or \"Add Image\" to create overlay"), empty);
    hint->setObjectName(QStringLiteral("liveStickerEmptyHint"));
    hint->setAlignment(Qt::AlignCenter);
    hint->setWordWrap(true);
    empty->setAction(hint);
    return empty;
}

QWidget* LiveStickerPanel::row(int index, QWidget* parent)
{
    // Dereferenced without a test: rebuild() calls this only for indexes of a list it has just
    // found to be present and filled.
    const std::vector<StickerItem>& l = *list();
    const bool isSelected = selected() == index;
    // The actions capture the index and a guarded pointer. The index describes the list as it was
    // at this rebuild, while the pointer turns a late call into nothing once the panel is gone.
    QPointer<LiveStickerPanel> self(this);
    StickerRowCard::Actions actions;
    actions.move = [self, index](int step) {
        if (self)
            self->moveSticker(index, step);
    };
    actions.preview = [self, index] {
        if (self && self->inputs_.onPreview)
            self->inputs_.onPreview(index);
    };
    // The sticker's type picks the route of the edit action: an image gets a new picture, anything
    // else opens the text builder.
    const bool image = l[std::size_t(index)].type == QLatin1String("image");
    actions.edit = [self, index, image] {
        if (!self)
            return;
        if (image)
            runLogged(self->replaceImage(index), "[LiveStickerPanel] replaceImage");
        else
            runLogged(self->editText(index), "[LiveStickerPanel] editText");
    };
    actions.copy = [self, index] {
        if (self)
            self->copySticker(index);
    };
    // Pressing the button of the selected row closes its settings, and of another row moves them
    // there. select() does not redraw, hence the explicit rebuild.
    actions.toggle = [self, index, isSelected] {
        if (!self)
            return;
        self->select(isSelected ? std::nullopt : std::optional<int>(index));
        self->rebuild();
    };
    actions.remove = [self, index] {
        if (self)
            self->removeAt(index);
    };
    actions.settingsBeforeCopy = true;
    // The row on the desk's own grounds and inks, as the settings card below it; the
    // selected row is framed in the accent and tinted with it.
    const ZqColors& c = ZqColors::of(parent);
    const QColor ground = QColor::fromRgba(c.panelHi);
    const QColor accent = QColor::fromRgba(c.accent);
    // Blends each channel as 84 parts ground and 16 parts accent in whole numbers: ground 40 and
    // accent 200 give (3360 + 3200) / 100 = 65.
    const auto mix = [](int a, int b) { return (a * 84 + b * 16) / 100; };
    const QColor tinted(mix(ground.red(), accent.red()), mix(ground.green(), accent.green()), mix(ground.blue(), accent.blue()));
    const StickerRowCard::Look look{ground, tinted, accent,
                                    QColor::fromRgba(c.text),    QColor::fromRgba(c.textMuted), QColor::fromRgba(c.text),
                                    QColor::fromRgba(c.accentInk), QColor::fromRgba(c.redText)};
    QWidget* card = StickerRowCard::build(l[std::size_t(index)], index, int(l.size()), isSelected, std::move(actions), parent, look);
    card->setObjectName(QStringLiteral("liveStickerRow.%1").arg(index));
    return card;
}

StickerSettingsArea* LiveStickerPanel::settings(int index, QWidget* parent)
{
    QPointer<LiveStickerPanel> self(this);
    StickerSettingsArea::Hooks hooks;
    // Looks the sticker up on each call and keeps no pointer, as the list may have been
    // reallocated or shortened since. The settings area has to cope with null.
    hooks.sticker = [self, index]() -> StickerItem* {
        std::vector<StickerItem>* items = self ? self->list() : nullptr;
        return items && index < int(items->size()) ? &(*items)[std::size_t(index)] : nullptr;
    };
    hooks.stepSec = [] { return StickerTiming::kLiveSec; };
    hooks.rules = StickerTiming::Rules::live;
    // A plain value change is reported without a rebuild, so the panel does not replace the
    // control the user is still working with.
    hooks.changed = [self] {
        if (self)
            self->changed();
    };
    // Queued because the call comes from inside the settings area, which the rebuild replaces; it
    // runs after the current event. Qt drops the queued call if the panel is destroyed first.
    hooks.structureChanged = [self] {
        if (self)
            QMetaObject::invokeMethod(self, &LiveStickerPanel::rebuild, Qt::QueuedConnection);
    };
    hooks.close = [self] {
        if (!self)
            return;
        self->select(std::nullopt);
        self->rebuild();
    };
    hooks.pickAnimation = [self](bool in) {
        if (self)
            runLogged(self->choseAnimation(in), "[LiveStickerPanel] pickAnimation");
    };
    auto* area = new StickerSettingsArea(std::move(hooks), openSection_, parent);
    area->setObjectName(QStringLiteral("liveStickerSettings"));
    // A card in the desk's colours: its words take the desk's ink (light on the dark
    // desk), so its ground and its section rows must be the desk's too.
    const ZqColors& c = ZqColors::of(area);
    const QString ground = QColor::fromRgba(c.panelHi).name();
    const QString row = QColor::fromRgba(c.control).name();
    // A plain QWidget subclass paints a style sheet background only with this attribute set. The
    // selector by object name keeps that ground off the child widgets.
    area->setAttribute(Qt::WA_StyledBackground);
    area->setStyleSheet(QStringLiteral("QWidget#liveStickerSettings { background: %1; border-radius: 10px; }").arg(ground));
    // Reaches the section headers that exist now, by their name prefix. The three-argument arg()
    // fills its places in one pass, so a percent sign in a name is not taken for a placeholder.
    for (QWidget* header : area->findChildren<QWidget*>())
        if (header->objectName().startsWith(QLatin1String("stickerSectionRow_")))
            header->setStyleSheet(QStringLiteral("QWidget#%1 { background: %2; border-radius: 8px; } QLabel { color: %3; }")
                                      .arg(header->objectName(), row, QColor::fromRgba(c.text).name()));
    area->setAccents({QColor::fromRgba(c.accentFill), QColor(Qt::white), QColor::fromRgba(c.control), QColor::fromRgba(c.text)});
    area->layout()->setContentsMargins(8, 6, 8, 8);
    QPalette pal = area->palette();
    pal.setColor(QPalette::WindowText, QColor::fromRgba(c.text));
    pal.setColor(QPalette::Text, QColor::fromRgba(c.text));
    area->setPalette(pal);
    return area;
}

void LiveStickerPanel::rebuild()
{
    clearLayoutLater(column_);
    // Cleared together with the old widgets, so settingsArea() returns null when no sticker is
    // selected and does not point at the previous area.
    settings_ = nullptr;
    body_ = new QWidget(this);
    auto* col = new QVBoxLayout(body_);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(6);
    column_->addWidget(body_);
    col->addWidget(addStrip(body_));
    col->addWidget(clipboardRow(body_));
    const std::vector<StickerItem>* l = list();
    if (!l || l->empty()) {
        col->addWidget(emptyState(body_));
    } else {
        for (int i = 0; i < int(l->size()); ++i)
            col->addWidget(row(i, body_));
    }
    // The range check in selected() also covers a list that became shorter or vanished, so a stale
    // index yields no settings area.
    if (const std::optional<int> sel = selected()) {
        settings_ = settings(*sel, body_);
        col->addWidget(settings_);
    }
    col->addStretch(1);
}
