/*
 * Shows the step's stickers as cards, with a settings area below them for the selected one, and
 * edits the step's own list in place. Operations that alter the list do so first, then call
 * rebuild() for new widgets and changed() to tell the owner. The selection lives outside the
 * panel: it is read through selectedIndex and altered through onSelect. Operations that wait for a
 * picker or builder are coroutines, which check after each wait that the panel still exists and
 * look up an existing sticker by id, not by index.
 */
#include "app/widgets/sticker_edit_panel/sticker_edit_panel.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include <qcoro/qcorotask.h>

#include "app/config/app_theme.h"
#include "app/models/step_data.h"
#include "app/models/sticker_item.h"
#include "app/models/video_file_item.h"
#include "app/widgets/overlay_panel_seams.h"
#include "app/services/picked_media_store.h"
#include "app/widgets/sticker_edit_panel/animation_picker_sheet.h"
#include "app/widgets/sticker_edit_panel/sticker_clipboard.h"
#include "app/widgets/sticker_edit_panel/sticker_row_card.h"
#include "app/widgets/sticker_edit_panel/sticker_settings_area.h"
#include "app/widgets/tap_area.h"
#include "app/widgets/unified_picker_sheet.h"

namespace {

QToolButton* stickerToolButton(const QString& objectName, const QString& glyph, const QString& tip, QWidget* parent)
{
    auto* b = new QToolButton(parent);
    b->setObjectName(objectName);
    b->setText(glyph);
    b->setToolTip(tip);
    b->setAutoRaise(true);
    return b;
}

} // namespace

// Built on first use with the real animation picker in place. Callers get a reference to the one
// shared object, so whatever they set stays until reset().
StickerPanelSeams& StickerPanelSeams::current()
{
    static StickerPanelSeams seams = [] {
        StickerPanelSeams s;
        s.pickAnimation = [](QWidget* context, QString currentId) { return AnimationPickerSheet::pick(context, currentId); };
        return s;
    }();
    return seams;
}

namespace {

// A second copy of the text builder, kept outside the seams so that reset() can put it back after
// replacing the whole object.
StickerPanelSeams::TextBuilder& installedTextBuilder()
{
    static StickerPanelSeams::TextBuilder builder;
    return builder;
}

} // namespace

void StickerPanelSeams::installTextBuilder(TextBuilder builder)
{
    // This has to be a copy and has to come first, since the next line moves the builder away.
    installedTextBuilder() = builder;
    current().openTextBuilder = std::move(builder);
}

void StickerPanelSeams::reset()
{
    // Assigning a new object drops every replaced seam at once, and the two lines below restore
    // the defaults. If no text builder was ever installed, openTextBuilder stays empty and
    // addText() and editText() return without doing anything.
    current() = StickerPanelSeams();
    current().pickAnimation = [](QWidget* context, QString currentId) { return AnimationPickerSheet::pick(context, currentId); };
    current().openTextBuilder = installedTextBuilder();
}

StickerEditPanel::StickerEditPanel(StickerPanelInputs inputs, QWidget* parent) : QWidget(parent), inputs_(std::move(inputs))
{
    setObjectName(QStringLiteral("stickerEditPanel"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(8, 8, 8, 8);
    rebuild();
}

// The list is fetched through inputs_.step() on every call and is the step's own, so writing to it
// edits the step. inputs_.step has to be set, as it is called without a check. Fetch the list
// again after a co_await instead of keeping a reference across it.
std::vector<StickerItem>& StickerEditPanel::stickers() const { return inputs_.step().stickers; }

// An index that does not fit the list counts as no selection, so callers can use the result as a
// subscript without a check. With three stickers, an outside value of 3 gives nothing.
std::optional<int> StickerEditPanel::selected() const
{
    const std::optional<int> index = inputs_.selectedIndex ? inputs_.selectedIndex() : std::nullopt;
    if (index && (*index < 0 || *index >= int(stickers().size())))
        return std::nullopt;
    return index;
}

// Joins everything whose change needs new widgets into one string for sync() to compare. A sticker
// field left out of it does not cause a rebuild there and reaches the settings area only through
// updateValues(), so a new field that alters the cards or the set of controls belongs here.
QString StickerEditPanel::structureKey() const
{
    QStringList parts;
    // The clipboard count is part of the key because the header shows it in the Paste button's tip
    // and hides the button at zero.
    parts << QString::number(selected().value_or(-1)) << openSection_ << QString::number(StickerClipboard::count());
    for (const StickerItem& s : stickers())
        parts << s.id << s.type << s.text << s.imagePath.value_or(QString()) << s.pngPath.value_or(QString()) << s.displayMode
              << s.inAnimation << s.outAnimation << s.fontFamily << QString::number(s.textColor)
              << QStringLiteral("%1%2%3%4").arg(s.outlineEnabled).arg(s.shadowEnabled).arg(s.gradientEnabled).arg(s.is3D);
    // The separator keeps neighbouring values apart: without it "ab" then "c" would give the same
    // key as "a" then "bc".
    return parts.join(QChar(0x1f));
}

// Equal keys mean the widgets on show still fit, so they are kept and only their values are
// refreshed. settings_ is null while nothing is selected.
void StickerEditPanel::sync()
{
    if (structureKey() != shownKey_)
        rebuild();
    else if (settings_)
        settings_->updateValues();
}

// Replaces all content below the panel's own layout with widgets made from the current list and
// selection. Scroll area and cards are new each time, so no pointer to them may be kept across a
// call.
void StickerEditPanel::rebuild()
{
    if (content_) {
        layout()->removeWidget(content_);
        content_->hide();
        // A rebuild can start from a click on a button inside content_, so deleting it at once
        // would destroy the sender while its signal is still being handled. It is hidden first so
        // that old and new content do not show together until the event loop deletes it.
        content_->deleteLater();
    }
    // The old settings area goes with the old content, and with an empty list or no selection no
    // new one takes its place.
    settings_ = nullptr;
    content_ = new QWidget(this);
    auto* column = new QVBoxLayout(content_);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(header());
    if (stickers().empty()) {
        column->addWidget(emptyState(), 1);
    } else {
        auto* scroll = new QScrollArea(content_);
        scroll->setObjectName(QStringLiteral("stickerScroll"));
        scroll->setWidgetResizable(true);
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        auto* inner = new QWidget(scroll);
        auto* list = new QVBoxLayout(inner);
        list->setContentsMargins(0, 0, 0, 0);
        for (int i = 0; i < int(stickers().size()); ++i)
            list->addWidget(card(i));
        if (const std::optional<int> sel = selected()) {
            QPointer<StickerEditPanel> self(this);
            StickerSettingsArea::Hooks hooks;
            // Looks the sticker up on each call instead of storing a pointer, since adding or
            // removing stickers can move the vector's elements. It gives null once the panel is
            // gone or the index has fallen off the end.
            hooks.sticker = [self, index = *sel]() -> StickerItem* {
                if (!self || index >= int(self->stickers().size()))
                    return nullptr;
                return &self->stickers()[size_t(index)];
            };
            hooks.stepSec = [self] { return self && self->inputs_.stepDurationSec ? self->inputs_.stepDurationSec() : 0.0; };
            hooks.changed = [self] {
                if (self)
                    self->changed();
            };
            // Queued because the rebuild discards the settings area that makes this call; it runs
            // after that area's own handler has returned. The panel may be gone by then, hence the
            // second check of self.
            hooks.structureChanged = [self] {
                if (self)
                    QMetaObject::invokeMethod(self, [self] { if (self) self->rebuild(); }, Qt::QueuedConnection);
            };
            // Only clears the selection. That changes structureKey(), so the next sync() rebuilds
            // the panel without the settings area.
            hooks.close = [self] {
                if (self && self->inputs_.onSelect)
                    self->inputs_.onSelect(std::nullopt);
            };
            hooks.pickAnimation = [self](bool in) {
                if (self)
                    self->pickAnimation(in);
            };
            // openSection_ belongs to the panel and not to the discarded content, so the new
            // settings area starts from the value the panel holds.
            settings_ = new StickerSettingsArea(std::move(hooks), openSection_, inner);
            list->addWidget(settings_);
        }
        list->addStretch(1);
        scroll->setWidget(inner);
        column->addWidget(scroll, 1);
    }
    layout()->addWidget(content_);
    // Taken last, so that sync() compares against the state these widgets were made from.
    shownKey_ = structureKey();
}

// Which buttons appear depends on the state at build time: "Copy all" needs stickers in the step
// and "Paste" needs held ones. That is why a copy has to rebuild the panel.
QWidget* StickerEditPanel::header()
{
    auto* bar = new QWidget(content_);
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(0, 0, 0, 4);
    auto* title = new QLabel(QStringLiteral("𝐓  Sticker"), bar);
    QFont f = title->font();
    f.setBold(true);
    title->setFont(f);
    row->addWidget(title);
    row->addStretch(1);
    QPointer<StickerEditPanel> self(this);
    if (!stickers().empty()) {
        auto* copyAll = stickerToolButton(QStringLiteral("stickerCopyAll"), QStringLiteral("⧉"), QStringLiteral("Copy all stickers"), bar);
        connect(copyAll, &QToolButton::clicked, this, [this] { copyStickers(stickers()); });
        row->addWidget(copyAll);
    }
    if (!StickerClipboard::isEmpty()) {
        const int n = StickerClipboard::count();
        auto* paste = stickerToolButton(QStringLiteral("stickerPaste"), QStringLiteral("📋"),
                                        n == 1 ? QStringLiteral("Paste 1 sticker") : QStringLiteral("Paste %1 stickers").arg(n), bar);
        connect(paste, &QToolButton::clicked, this, [this] { pasteStickers(); });
        row->addWidget(paste);
    }
    auto* addText = stickerToolButton(QStringLiteral("stickerAddText"), QStringLiteral("＋T Add Text"), QStringLiteral("Add Text"), bar);
    // The returned task is dropped on purpose: a QCoro task starts at once and runs to its end
    // without being awaited.
    connect(addText, &QToolButton::clicked, this, [this] { this->addText(); });
    row->addWidget(addText);
    auto* addImage = stickerToolButton(QStringLiteral("stickerAddImage"), QStringLiteral("＋🖼 Add Image"), QStringLiteral("Add Image"), bar);
    connect(addImage, &QToolButton::clicked, this, [this] { this->addImage(); });
    row->addWidget(addImage);
    QToolButton* close = overlayCloseButton(bar, QStringLiteral("stickerPanelClose"), inputs_.onClose);
    row->addWidget(close);
    return bar;
}

QWidget* StickerEditPanel::emptyState()
{
    auto* box = new QWidget(content_);
    box->setObjectName(QStringLiteral("stickerEmpty"));
    auto* column = new QVBoxLayout(box);
    column->addStretch(1);
    auto* icon = new QLabel(QStringLiteral("𝐓"), box);
    QFont f = icon->font();
    f.setPixelSize(48);
    icon->setFont(f);
    icon->setAlignment(Qt::AlignCenter);
    column->addWidget(icon);
    auto* title = new QLabel(QStringLiteral("No stickers"), box);
    title->setAlignment(Qt::AlignCenter);
    column->addWidget(title);
    auto* hint = new QLabel(QStringLiteral("Tap \"Add Text\" or \"Add Image\" to create overlay"), box);
    hint->setAlignment(Qt::AlignCenter);
    hint->setWordWrap(true);
    hint->setStyleSheet(QStringLiteral("color: %1;").arg(AppTheme::current().colors.onSurfaceVariant.name()));
    column->addWidget(hint);
    // Stretch 1 above and 2 below puts the block above the middle: of 300 px to spare, 100 go over
    // it and 200 under it.
    column->addStretch(2);
    return box;
}

QWidget* StickerEditPanel::card(int index)
{
    // With no selection the comparison is false for every index.
    const bool isSelected = selected() == index;
    QPointer<StickerEditPanel> self(this);
    StickerRowCard::Actions actions;
    // The actions hold the index the card was built with. They stay right because each operation
    // that shifts the list rebuilds the cards, and those that read the list directly check the
    // upper bound again.
    actions.move = [self, index](int step) {
        if (self)
            self->moveSticker(index, step);
    };
    actions.preview = [self, index] {
        if (self && self->inputs_.onPreviewAnimation)
            self->inputs_.onPreviewAnimation(index);
    };
    // Only the type "image" leads to the image picker; any other type opens the text builder.
    actions.edit = [self, index] {
        if (!self || index >= int(self->stickers().size()))
            return;
        if (self->stickers()[size_t(index)].type == QLatin1String("image"))
            self->replaceImage(index);
        else
            self->editText(index);
    };
    actions.copy = [self, index] {
        // A list of one goes the same way as "Copy all", so both update the clipboard, the header
        // and the notice alike.
        if (self && index < int(self->stickers().size()))
            self->copyStickers({self->stickers()[size_t(index)]});
    };
    // isSelected is the state the card was drawn with: a selected card clears the selection,
    // another one takes it.
    actions.toggle = [self, index, isSelected] {
        if (self && self->inputs_.onSelect)
            self->inputs_.onSelect(isSelected ? std::nullopt : std::optional<int>(index));
    };
    actions.remove = [self, index] {
        if (self)
            self->deleteSticker(index);
    };
    actions.copyTip = QStringLiteral("Copy sticker");
    return StickerRowCard::build(stickers()[size_t(index)], index, int(stickers().size()), isSelected, std::move(actions), content_);
}

void StickerEditPanel::changed()
{
    if (inputs_.onChanged)
        inputs_.onChanged();
}

void StickerEditPanel::toast(int count, const QString& verb)
{
    // Without a notice seam the message is skipped and the operation still counts as done.
    if (const auto& notice = OverlayPanelSeams::current().notice)
        notice(this, toastText(count, verb), 2000);
}

// ---------------------------------------------------------------- texts

StickerItem StickerEditPanel::newImageSticker(const QString& id, const QString& imagePath)
{
    StickerItem s; // the record's defaults are a new image sticker's values
    s.id = id;
    s.type = QStringLiteral("image");
    s.imagePath = imagePath;
    return s;
}

QString StickerEditPanel::cardTitle(const StickerItem& s) { return StickerRowCard::title(s); }

QString StickerEditPanel::cardSubtitle(const StickerItem& s) { return StickerRowCard::subtitle(s); }

QString StickerEditPanel::toastText(int count, const QString& verb)
{
    // Gives "1 sticker copied" for one and "3 stickers copied" for three; zero takes the plural
    // too.
    return count == 1 ? QStringLiteral("1 sticker ") + verb : QStringLiteral("%1 stickers %2").arg(count).arg(verb);
}

// ---------------------------------------------------------------- operations

QCoro::Task<void> StickerEditPanel::addText()
{
    QPointer<StickerEditPanel> self(this);
    const auto& open = StickerPanelSeams::current().openTextBuilder;
    if (!open)
        co_return;
    auto building = open(this, std::nullopt);
    std::optional<StickerItem> made = co_await std::move(building);
    // The panel can be destroyed while the builder is open, so self is tested before any member is
    // touched. An empty result means nothing was made and the list stays as it is.
    if (!self || !made)
        co_return;
    std::set<QString> used = self->inputs_.usedIds ? self->inputs_.usedIds() : std::set<QString>();
    // An id set by the builder is kept if it is free. An empty or used one is replaced, because
    // later edits find a sticker by id and would hit the first of two equal ones.
    if (made->id.isEmpty() || used.count(made->id))
        made->id = StickerClipboard::freshId(used);
    self->stickers().push_back(*made);
    self->rebuild();
    self->changed();
}

QCoro::Task<void> StickerEditPanel::editText(int index)
{
    QPointer<StickerEditPanel> self(this);
    const auto& open = StickerPanelSeams::current().openTextBuilder;
    if (!open || index < 0 || index >= int(stickers().size()))
        co_return;
    // A copy, not a reference: the list can change during the wait, and the id is still needed
    // afterwards to find the sticker.
    const StickerItem editing = stickers()[size_t(index)];
    auto building = open(this, editing);
    const std::optional<StickerItem> made = co_await std::move(building);
    if (!self || !made)
        co_return;
    // The list may have changed while the builder was open: find the sticker again.
    std::vector<StickerItem>& list = self->stickers();
    for (StickerItem& s : list) {
        // If the sticker was deleted in the meantime nothing matches and the result is dropped. On
        // a match the coroutine leaves at once, since changed() calls outside code that could
        // alter the list being looped over.
        if (s.id == editing.id) {
            s = *made;
            self->rebuild();
            self->changed();
            co_return;
        }
    }
}

// Lets the user pick one image and has PickedMediaStore keep it, then returns the path the store
// gives, not the picked one. Nothing comes back when no picker is installed, nothing was picked or
// the panel went away during either wait; addImage() and replaceImage() then leave the list alone.
QCoro::Task<std::optional<QString>> StickerEditPanel::pickKeptImage()
{
    QPointer<StickerEditPanel> self(this);
    const auto& pick = OverlayPanelSeams::current().pickMedia;
    if (!pick)
        co_return std::nullopt;
    auto picking = pick(this, PickerMode::imageOnly, false);
    const std::vector<VideoFileItem> items = co_await std::move(picking);
    if (!self || items.empty())
        co_return std::nullopt;
    auto keeping = PickedMediaStore::keepImage(items.front().path, QStringLiteral("sticker"));
    const QString kept = co_await std::move(keeping);
    if (!self)
        co_return std::nullopt;
    co_return kept;
}

QCoro::Task<void> StickerEditPanel::addImage()
{
    QPointer<StickerEditPanel> self(this);
    auto picking = pickKeptImage();
    const std::optional<QString> path = co_await std::move(picking);
    if (!self || !path)
        co_return;
    // The ids are read after the wait, so the new one is checked against the stickers that exist
    // now and not against those from before the picker opened.
    std::set<QString> used = self->inputs_.usedIds ? self->inputs_.usedIds() : std::set<QString>();
    self->stickers().push_back(newImageSticker(StickerClipboard::freshId(used), *path));
    self->rebuild();
    self->changed();
}

QCoro::Task<void> StickerEditPanel::replaceImage(int index)
{
    QPointer<StickerEditPanel> self(this);
    if (index < 0 || index >= int(stickers().size()))
        co_return;
    // Remembered in place of the index: if a sticker above is removed while the picker is open,
    // index 2 becomes 1 but the id still matches.
    const QString id = stickers()[size_t(index)].id;
    auto picking = pickKeptImage();
    const std::optional<QString> path = co_await std::move(picking);
    if (!self || !path)
        co_return;
    for (StickerItem& s : self->stickers()) {
        if (s.id == id) {
            // Only the path is replaced, so the sticker keeps its id and all its other settings.
            s.imagePath = *path;
            self->rebuild();
            self->changed();
            co_return;
        }
    }
}

void StickerEditPanel::copyStickers(const std::vector<StickerItem>& list)
{
    if (list.empty())
        return;
    StickerClipboard::copy(list);
    // Makes the Paste button appear or show the new count. changed() is not called, as the step
    // itself is untouched. `list` may be the step's own vector, which a rebuild only reads, so its
    // size still holds for the notice.
    rebuild();
    toast(int(list.size()), QStringLiteral("copied"));
}

void StickerEditPanel::pasteStickers()
{
    if (StickerClipboard::isEmpty())
        return;
    const std::vector<StickerItem> copies = StickerClipboard::paste(inputs_.usedIds ? inputs_.usedIds() : std::set<QString>());
    std::vector<StickerItem>& list = stickers();
    // Appending leaves existing indexes alone, so the selection needs no correction.
    list.insert(list.end(), copies.begin(), copies.end());
    rebuild();
    changed();
    toast(int(copies.size()), QStringLiteral("pasted"));
}

void StickerEditPanel::deleteSticker(int index)
{
    std::vector<StickerItem>& list = stickers();
    if (index < 0 || index >= int(list.size()))
        return;
    // Read before the erase because selected() checks against the list's size. With three stickers
    // and the last selected (2), removing the first leaves two, and index 2 would then count as no
    // selection.
    const std::optional<int> sel = selected();
    list.erase(list.begin() + index);
    // The selection stays on the same sticker: one above it going moves it up by one.
    if (!inputs_.onSelect)
        ;
    else if (sel == index)
        inputs_.onSelect(std::nullopt);
    else if (sel && *sel > index)
        inputs_.onSelect(*sel - 1);
    // Comes after onSelect so that the new cards are built with the corrected selection: with 2
    // selected and 0 removed, it is now 1.
    rebuild();
    changed();
}

// Moves a sticker `step` places along the list; a move past either end does nothing.
void StickerEditPanel::moveSticker(int index, int step)
{
    std::vector<StickerItem>& list = stickers();
    const int target = index + step;
    if (index < 0 || index >= int(list.size()) || target < 0 || target >= int(list.size()))
        return;
    const std::optional<int> sel = selected();
    StickerItem moved = std::move(list[size_t(index)]);
    list.erase(list.begin() + index);
    // `target` is the final index in both directions, so the erase needs no correction. Moving B
    // by 1 in A B C D leaves A C D, and inserting at 2 gives A C B D.
    list.insert(list.begin() + target, std::move(moved));
    // The selection follows its sticker. With a step of 1 or -1 the two neighbours trade places,
    // so a selection on the other one goes to the old index: moving 1 to 2 while 2 is selected
    // selects 1. This pairing relies on single steps.
    if (inputs_.onSelect && sel == index)
        inputs_.onSelect(target);
    else if (inputs_.onSelect && sel == target)
        inputs_.onSelect(index);
    rebuild();
    changed();
}

QCoro::Task<void> StickerEditPanel::pickAnimation(bool in)
{
    QPointer<StickerEditPanel> self(this);
    const std::optional<int> sel = selected();
    const auto& pick = StickerPanelSeams::current().pickAnimation;
    if (!sel || !pick)
        co_return;
    // The id and the `in` flag fix what is being edited before the sheet opens, so selecting
    // another sticker meanwhile does not redirect the choice.
    const QString id = stickers()[size_t(*sel)].id;
    const QString currentId = in ? stickers()[size_t(*sel)].inAnimation : stickers()[size_t(*sel)].outAnimation;
    auto picking = pick(this, currentId);
    const std::optional<QString> chosen = co_await std::move(picking);
    // A sheet closed without a choice changes nothing, whereas "none" is an ordinary id and is
    // stored like the others.
    if (!self || !chosen)
        co_return;
    for (StickerItem& s : self->stickers()) {
        if (s.id != id)
            continue;
        (in ? s.inAnimation : s.outAnimation) = *chosen;
        self->rebuild();
        self->changed();
        co_return;
    }
}
