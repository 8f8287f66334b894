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
#include "app/widgets/sticker_edit_panel/sticker_settings_area.h"
#include "app/widgets/tap_area.h"
#include "app/widgets/unified_picker_sheet.h"

namespace {

constexpr int kStickerThumbSide = 48;
constexpr int kStickerTitleChars = 30;

QToolButton* stickerToolButton(const QString& objectName, const QString& glyph, const QString& tip, QWidget* parent)
{
    auto* b = new QToolButton(parent);
    b->setObjectName(objectName);
    b->setText(glyph);
    b->setToolTip(tip);
    b->setAutoRaise(true);
    return b;
}

// The card's 48 x 48 picture: the image cropped to fill, the text's first letter on a
// tint of its colour, or a generic picture mark for an image whose file is gone.
QPixmap stickerThumbnail(const StickerItem& s)
{
    QPixmap pm(kStickerThumbSide, kStickerThumbSide);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    const QRect r(0, 0, kStickerThumbSide, kStickerThumbSide);
    if (s.type == QLatin1String("image")) {
        const QImage picture = s.imagePath && QFileInfo(*s.imagePath).isFile() ? QImage(*s.imagePath) : QImage();
        if (!picture.isNull()) {
            const QImage filled = picture.scaled(r.size(), Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
            p.drawImage(r, filled, QRect((filled.width() - r.width()) / 2, (filled.height() - r.height()) / 2, r.width(), r.height()));
        } else {
            p.fillRect(r, AppTheme::current().colors.surfaceContainerHigh);
            p.setPen(AppTheme::current().colors.onSurfaceVariant);
            QFont f = p.font();
            f.setPixelSize(24);
            p.setFont(f);
            p.drawText(r, Qt::AlignCenter, QStringLiteral("🖼"));
        }
        return pm;
    }
    QColor tint = QColor::fromRgba(s.textColor);
    tint.setAlphaF(0.18f);
    p.fillRect(r, tint);
    QFont f(s.fontFamily);
    f.setBold(true);
    f.setPointSize(24);
    p.setFont(f);
    p.setPen(QColor::fromRgba(s.textColor));
    p.drawText(r, Qt::AlignCenter, s.text.isEmpty() ? QStringLiteral("T") : s.text.left(1));
    return pm;
}

} // namespace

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

StickerPanelSeams::TextBuilder& installedTextBuilder()
{
    static StickerPanelSeams::TextBuilder builder;
    return builder;
}

} // namespace

void StickerPanelSeams::installTextBuilder(TextBuilder builder)
{
    installedTextBuilder() = builder;
    current().openTextBuilder = std::move(builder);
}

void StickerPanelSeams::reset()
{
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

std::vector<StickerItem>& StickerEditPanel::stickers() const { return inputs_.step().stickers; }

std::optional<int> StickerEditPanel::selected() const
{
    const std::optional<int> index = inputs_.selectedIndex ? inputs_.selectedIndex() : std::nullopt;
    if (index && (*index < 0 || *index >= int(stickers().size())))
        return std::nullopt;
    return index;
}

QString StickerEditPanel::structureKey() const
{
    QStringList parts;
    parts << QString::number(selected().value_or(-1)) << openSection_ << QString::number(StickerClipboard::count());
    for (const StickerItem& s : stickers())
        parts << s.id << s.type << s.text << s.imagePath.value_or(QString()) << s.pngPath.value_or(QString()) << s.displayMode
              << s.inAnimation << s.outAnimation << s.fontFamily << QString::number(s.textColor)
              << QStringLiteral("%1%2%3%4").arg(s.outlineEnabled).arg(s.shadowEnabled).arg(s.gradientEnabled).arg(s.is3D);
    return parts.join(QChar(0x1f));
}

void StickerEditPanel::sync()
{
    if (structureKey() != shownKey_)
        rebuild();
    else if (settings_)
        settings_->updateValues();
}

void StickerEditPanel::rebuild()
{
    if (content_) {
        layout()->removeWidget(content_);
        content_->hide();
        content_->deleteLater();
    }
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
            hooks.structureChanged = [self] {
                if (self)
                    QMetaObject::invokeMethod(self, [self] { if (self) self->rebuild(); }, Qt::QueuedConnection);
            };
            hooks.close = [self] {
                if (self && self->inputs_.onSelect)
                    self->inputs_.onSelect(std::nullopt);
            };
            hooks.pickAnimation = [self](bool in) {
                if (self)
                    self->pickAnimation(in);
            };
            settings_ = new StickerSettingsArea(std::move(hooks), openSection_, inner);
            list->addWidget(settings_);
        }
        list->addStretch(1);
        scroll->setWidget(inner);
        column->addWidget(scroll, 1);
    }
    layout()->addWidget(content_);
    shownKey_ = structureKey();
}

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
    column->addStretch(2);
    return box;
}

QWidget* StickerEditPanel::card(int index)
{
    const StickerItem& s = stickers()[size_t(index)];
    const bool isSelected = selected() == index;
    const ThemeColors& c = AppTheme::current().colors;
    QPointer<StickerEditPanel> self(this);
    auto toggle = [self, index, isSelected] {
        if (self && self->inputs_.onSelect)
            self->inputs_.onSelect(isSelected ? std::nullopt : std::optional<int>(index));
    };
    // A click anywhere on the card that no button took toggles the selection.
    auto* card = new QFrame;
    card->setObjectName(QStringLiteral("stickerCard_%1").arg(index));
    card->setProperty("selected", isSelected);
    card->setStyleSheet(QStringLiteral("QFrame#%1 { background: %2; border-radius: 10px; border: %3; }")
                            .arg(card->objectName(), c.surfaceContainer.name(),
                                 isSelected ? QStringLiteral("2px solid ") + c.primary.name() : QStringLiteral("1px solid transparent")));
    auto* row = new QHBoxLayout(card);
    row->setContentsMargins(6, 6, 6, 6);
    auto* thumb = new QLabel(card);
    thumb->setPixmap(stickerThumbnail(s));
    thumb->setFixedSize(kStickerThumbSide, kStickerThumbSide);
    row->addWidget(thumb);
    auto* texts = new QVBoxLayout;
    auto* title = new QLabel(cardTitle(s), card);
    title->setObjectName(QStringLiteral("stickerCardTitle"));
    texts->addWidget(title);
    auto* subtitle = new QLabel(cardSubtitle(s), card);
    subtitle->setObjectName(QStringLiteral("stickerCardSubtitle"));
    subtitle->setStyleSheet(QStringLiteral("color: %1;").arg(c.onSurfaceVariant.name()));
    texts->addWidget(subtitle);
    row->addLayout(texts, 1);

    const int last = int(stickers().size()) - 1;
    auto* up = stickerToolButton(QStringLiteral("stickerUp"), QStringLiteral("▲"), QStringLiteral("Move up"), card);
    up->setEnabled(index > 0);
    connect(up, &QToolButton::clicked, this, [this, index] { moveSticker(index, -1); });
    row->addWidget(up);
    auto* down = stickerToolButton(QStringLiteral("stickerDown"), QStringLiteral("▼"), QStringLiteral("Move down"), card);
    down->setEnabled(index < last);
    connect(down, &QToolButton::clicked, this, [this, index] { moveSticker(index, 1); });
    row->addWidget(down);
    if (s.inAnimation != QLatin1String("none") || s.outAnimation != QLatin1String("none")) {
        auto* play = stickerToolButton(QStringLiteral("stickerPreview"), QStringLiteral("▶"), QStringLiteral("Preview animation"), card);
        connect(play, &QToolButton::clicked, this, [this, index] {
            if (inputs_.onPreviewAnimation)
                inputs_.onPreviewAnimation(index);
        });
        row->addWidget(play);
    }
    const bool image = s.type == QLatin1String("image");
    auto* edit = stickerToolButton(QStringLiteral("stickerEdit"), image ? QStringLiteral("🖼") : QStringLiteral("✎"),
                                   image ? QStringLiteral("Replace image") : QStringLiteral("Edit text"), card);
    connect(edit, &QToolButton::clicked, this, [this, index, image] {
        if (image)
            replaceImage(index);
        else
            editText(index);
    });
    row->addWidget(edit);
    auto* copy = stickerToolButton(QStringLiteral("stickerCopy"), QStringLiteral("⧉"), QStringLiteral("Copy sticker"), card);
    connect(copy, &QToolButton::clicked, this, [this, index] {
        if (index < int(stickers().size()))
            copyStickers({stickers()[size_t(index)]});
    });
    row->addWidget(copy);
    auto* settings = stickerToolButton(QStringLiteral("stickerSettings"), QStringLiteral("⚙"), QStringLiteral("Settings"), card);
    if (isSelected)
        settings->setStyleSheet(QStringLiteral("color: %1;").arg(c.primary.name()));
    connect(settings, &QToolButton::clicked, this, toggle);
    row->addWidget(settings);
    auto* remove = stickerToolButton(QStringLiteral("stickerDelete"), QStringLiteral("🗑"), QStringLiteral("Delete"), card);
    remove->setStyleSheet(QStringLiteral("color: %1;").arg(c.error.name()));
    connect(remove, &QToolButton::clicked, this, [this, index] { deleteSticker(index); });
    row->addWidget(remove);
    return new TapArea(card, toggle, content_);
}

void StickerEditPanel::changed()
{
    if (inputs_.onChanged)
        inputs_.onChanged();
}

void StickerEditPanel::toast(int count, const QString& verb)
{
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

QString StickerEditPanel::cardTitle(const StickerItem& s)
{
    if (s.type == QLatin1String("image")) {
        if (!s.imagePath || s.imagePath->isEmpty())
            return QStringLiteral("Image");
        const qsizetype cut = std::max(s.imagePath->lastIndexOf(QLatin1Char('/')), s.imagePath->lastIndexOf(QLatin1Char('\\')));
        return s.imagePath->mid(cut + 1);
    }
    return s.text.size() > kStickerTitleChars ? s.text.left(kStickerTitleChars) + QStringLiteral("...") : s.text;
}

QString StickerEditPanel::cardSubtitle(const StickerItem& s)
{
    QString out;
    if (s.type == QLatin1String("image")) {
        out = QStringLiteral("Image sticker");
    } else {
        QStringList effects;
        if (s.outlineEnabled)
            effects << QStringLiteral("Outline");
        if (s.shadowEnabled)
            effects << QStringLiteral("Shadow");
        if (s.gradientEnabled)
            effects << QStringLiteral("Gradient");
        if (s.is3D)
            effects << QStringLiteral("3D");
        out = effects.isEmpty() ? QStringLiteral("Plain text") : effects.join(QStringLiteral(" + "));
    }
    if (s.displayMode == QLatin1String("once"))
        out += QStringLiteral(" · One-time");
    else if (s.displayMode == QLatin1String("loop"))
        out += QStringLiteral(" · Loop");
    return out;
}

QString StickerEditPanel::toastText(int count, const QString& verb)
{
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
    if (!self || !made)
        co_return;
    std::set<QString> used = self->inputs_.usedIds ? self->inputs_.usedIds() : std::set<QString>();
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
    const StickerItem editing = stickers()[size_t(index)];
    auto building = open(this, editing);
    const std::optional<StickerItem> made = co_await std::move(building);
    if (!self || !made)
        co_return;
    // The list may have changed while the builder was open: find the sticker again.
    std::vector<StickerItem>& list = self->stickers();
    for (StickerItem& s : list) {
        if (s.id == editing.id) {
            s = *made;
            self->rebuild();
            self->changed();
            co_return;
        }
    }
}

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
    const QString id = stickers()[size_t(index)].id;
    auto picking = pickKeptImage();
    const std::optional<QString> path = co_await std::move(picking);
    if (!self || !path)
        co_return;
    for (StickerItem& s : self->stickers()) {
        if (s.id == id) {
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
    rebuild();
    toast(int(list.size()), QStringLiteral("copied"));
}

void StickerEditPanel::pasteStickers()
{
    if (StickerClipboard::isEmpty())
        return;
    const std::vector<StickerItem> copies = StickerClipboard::paste(inputs_.usedIds ? inputs_.usedIds() : std::set<QString>());
    std::vector<StickerItem>& list = stickers();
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
    const std::optional<int> sel = selected();
    list.erase(list.begin() + index);
    // The selection stays on the same sticker: one above it going moves it up by one.
    if (!inputs_.onSelect)
        ;
    else if (sel == index)
        inputs_.onSelect(std::nullopt);
    else if (sel && *sel > index)
        inputs_.onSelect(*sel - 1);
    rebuild();
    changed();
}

void StickerEditPanel::moveSticker(int index, int step)
{
    std::vector<StickerItem>& list = stickers();
    const int target = index + step;
    if (index < 0 || index >= int(list.size()) || target < 0 || target >= int(list.size()))
        return;
    const std::optional<int> sel = selected();
    StickerItem moved = std::move(list[size_t(index)]);
    list.erase(list.begin() + index);
    list.insert(list.begin() + target, std::move(moved));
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
    const QString id = stickers()[size_t(*sel)].id;
    const QString currentId = in ? stickers()[size_t(*sel)].inAnimation : stickers()[size_t(*sel)].outAnimation;
    auto picking = pick(this, currentId);
    const std::optional<QString> chosen = co_await std::move(picking);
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
