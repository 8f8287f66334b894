/*
 * Builds a side panel for editing a project's ads and writes the edits straight into the project
 * or the current step. Edit handlers follow one path: change the model, call refresh(), then
 * changed() to tell the owner. refresh() rebuilds the notice, the cards and, when open, the
 * settings dialog from the model, so widgets hold no state worth keeping and card indexes stay
 * current. Adding ads and changing a type are coroutines that wait for dialogs and must check that
 * the panel still exists after each wait. A one-second timer drives the preview countdown through
 * the same refresh().
 */
#include "app/screens/editor_screen/lband_edit_panel.h"

#include <qcoro/qcorotask.h>

#include <QCheckBox>
#include <QDateTime>
#include <QDialog>
#include <QFileInfo>
#include <QFrame>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include "app/config/env.h"
#include "app/models/lband_item.h"
#include "app/models/project_model.h"
#include "app/models/step_data.h"
#include "app/models/video_file_item.h"
#include "app/screens/editor_screen/overlay_math.h"
#include "app/services/canvas_bridge.h"
#include "app/services/picked_media_store.h"
#include "app/widgets/reported_task.h"
#include "app/widgets/button_text.h"
#include "app/widgets/clear_layout_later.h"
#include "app/widgets/unified_picker_sheet.h"
#include "app/widgets/themed_style.h"

namespace {

// The button is also the context of its own connection, so the action goes away with the button.
// Several buttons pass an `enabled` that depends on the row, such as the arrows at the ends of the
// list.
QToolButton* adIconButton(QWidget* parent, const QString& name, const QString& mark, const QString& tip,
                          std::function<void()> action, bool enabled = true)
{
    auto* button = new QToolButton(parent);
    button->setObjectName(name);
    button->setText(mark);
    button->setToolTip(tip);
    button->setAutoRaise(true);
    button->setEnabled(enabled);
    QObject::connect(button, &QToolButton::clicked, button, std::move(action));
    return button;
}

QCheckBox* adSwitch(QWidget* parent, const QString& name, bool on, std::function<void(bool)> action)
{
    auto* box = new QCheckBox(parent);
    box->setObjectName(name);
    // The state is set before the connection is made. In the other order, building a switch that
    // is on would fire `toggled` and run the action, which edits the model and rebuilds the panel
    // again.
    box->setChecked(on);
    QObject::connect(box, &QCheckBox::toggled, box, std::move(action));
    return box;
}

} // namespace

LBandEditPanel::LBandEditPanel(OverlayPanelContext context, std::function<CanvasBridge*()> canvas, int lbandColumnWidth,
                               int bandHeight, QWidget* parent)
    : QWidget(parent), context_(std::move(context)), canvas_(std::move(canvas)), columnWidth_(lbandColumnWidth),
      bandHeight_(bandHeight)
{
    // A column width of 0 is what bannerOnly() tests. The conversion below does not call
    // changed(), so opening the panel alone reports no edit to the owner.
    setObjectName(QStringLiteral("lbandEditPanel"));
    // A size without an L shape has banners only; saved with the next save of the project.
    if (bannerOnly()) {
        project().lbandType = QStringLiteral("banner");
        for (LBandItem& item : project().lbandItems)
            item.type = QStringLiteral("banner");
    }
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(8, 6, 8, 6);
    auto* header = new QHBoxLayout;
    header->addWidget(new QLabel(QStringLiteral("📣"), this));
    header->addWidget(new QLabel(QStringLiteral("<b>Advertisement</b>"), this));
    header->addStretch(1);
    header->addWidget(adIconButton(this, QStringLiteral("adSettingsButton"), QStringLiteral("⚙"), QStringLiteral("Ad settings"),
                                   [this] { openSettingsSheet(); }));
    auto* add = new QPushButton(QStringLiteral("🖼 Add"), this);
    add->setObjectName(QStringLiteral("adAddButton"));
    connect(add, &QPushButton::clicked, this, [this] { addImage(); });
    header->addWidget(add);
    header->addWidget(overlayCloseButton(this, QStringLiteral("lbandPanelClose"), context_.onClose));
    column->addLayout(header);
    // The notice has its own holder outside the scroll area. refresh() disables the list holder
    // when ads are off for the step, and the switch in the notice must stay usable to turn them on
    // again.
    auto* infoHolder = new QWidget(this);
    info_ = new QVBoxLayout(infoHolder);
    info_->setContentsMargins(0, 0, 0, 0);
    column->addWidget(infoHolder);
    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* listHolder = new QWidget(scroll);
    list_ = new QVBoxLayout(listHolder);
    list_->setContentsMargins(0, 0, 0, 0);
    scroll->setWidget(listHolder);
    column->addWidget(scroll, 1);
    countdown_ = new QTimer(this);
    countdown_->setInterval(1000);
    // Each tick redraws the panel so that the card's button shows the new number. A 3 second
    // preview reads 3, 2, 1; the third tick brings the count to 0, stops the timer and clears the
    // id, and the button goes back to Preview.
    connect(countdown_, &QTimer::timeout, this, [this] {
        if (--secondsLeft_ <= 0) {
            countdown_->stop();
            secondsLeft_ = 0;
            previewedId_.reset();
        }
        refresh();
    });
    refresh();
}

LBandEditPanel::~LBandEditPanel()
{
    // The dialog is a child of the panel and would be deleted with it anyway, but only by the
    // QWidget base, after the members here are gone. Deleting it now does so while they still
    // exist; with no dialog open the pointer is null and the delete does nothing.
    countdown_->stop();
    delete settings_;
}

void LBandEditPanel::changed()
{
    // The callback is optional. Callers refresh first, so the panel already shows the new state
    // when the owner hears of the edit.
    if (context_.onChanged)
        context_.onChanged();
}

QString LBandEditPanel::infoText() const
{
    const ProjectModel& p = project();
    const StepData& step = context_.step();
    // The step's switch takes precedence over the hidden count: with ads off as a whole, single
    // hidden ads no longer matter. A project without ads passes both tests and gets no notice.
    if (!p.lbandItems.empty() && !step.lbandVisible)
        return QStringLiteral("Ads are off for this step. Turn on to show them again.");
    // The count goes over the project's ads, not over the step's id list, so ids left behind by
    // deleted ads are not counted. With hidden ids a and b but only ads a and c, the result is 1.
    const auto hidden = std::count_if(p.lbandItems.begin(), p.lbandItems.end(),
                                      [&](const LBandItem& item) { return step.hiddenLbandIds.contains(item.id); });
    if (hidden == 1)
        return QStringLiteral("1 ad is hidden in this step — it still runs in other steps.");
    if (hidden > 1)
        return QStringLiteral("%1 ads are hidden in this step — they still run in other steps.").arg(hidden);
    return QString();
}

void LBandEditPanel::refresh()
{
    // A rebuild is often started by a click on one of the very widgets it replaces, so the old
    // ones are handed to clearLayoutLater instead of being deleted on the spot.
    clearLayoutLater(info_);
    const QString info = infoText();
    const StepData& step = context_.step();
    if (!info.isEmpty()) {
        auto* bar = new QWidget(info_->parentWidget());
        bar->setObjectName(QStringLiteral("adInfoBar"));
        ThemedStyle::set(bar, QStringLiteral("#adInfoBar { background: #FFF3E0; border-radius: 6px; } QLabel { color: #E65100; }"));
        auto* row = new QHBoxLayout(bar);
        auto* label = new QLabel(info, bar);
        label->setObjectName(QStringLiteral("adInfoText"));
        label->setWordWrap(true);
        row->addWidget(label, 1);
        // The switch appears only while the step's ads are off, so it starts unchecked and only
        // turning it on has a meaning. The refresh that follows removes the notice, switch
        // included.
        if (!step.lbandVisible)
            row->addWidget(adSwitch(bar, QStringLiteral("adStepOnSwitch"), false, [this](bool on) {
                if (!on)
                    return;
                context_.step().lbandVisible = true;
                refresh();
                changed();
            }));
        info_->addWidget(bar);
    }
    clearLayoutLater(list_);
    QWidget* holder = list_->parentWidget();
    // An empty list shows the hint label and then skips the card loop.
    const auto& items = project().lbandItems;
    if (items.empty()) {
        auto* empty = new QLabel(QStringLiteral("<div align='center'><span style='font-size:40px'>📣</span><br><b>No ads yet</b><br>"
                                                "Tap \"Add\" to pick advertisement images</div>"),
                                 holder);
        empty->setObjectName(QStringLiteral("adEmpty"));
        empty->setAlignment(Qt::AlignCenter);
        list_->addWidget(empty);
    }
    for (int i = 0; i < int(items.size()); ++i)
        list_->addWidget(buildCard(i, holder));
    // The stretch takes up the spare height, which keeps a few cards at the top of the scroll
    // area. It is added anew on each rebuild because the layout was cleared.
    list_->addStretch(1);
    const bool off = !step.lbandVisible;
    // With ads off for the step the cards stay visible but cannot be used.
    holder->setEnabled(!off);
    if (off) {
        auto* dim = new QGraphicsOpacityEffect(holder);
        dim->setOpacity(0.4);
        holder->setGraphicsEffect(dim);
    } else {
        // The holder outlives the rebuild, unlike the cards in it, so a dimming effect from an
        // earlier refresh has to be taken off here. Qt deletes the old effect when another one or
        // null is set.
        holder->setGraphicsEffect(nullptr);
    }
    // The dialog shows the same model values as the cards, so it is refilled in the same pass and
    // both stay in step.
    if (settings_)
        fillSettings(settings_);
}

// The click handlers capture the ad's position, not the ad. That holds only because adding, moving
// or deleting ads is followed by refresh(), which builds new cards with new positions.
QWidget* LBandEditPanel::buildCard(int index, QWidget* parent)
{
    const LBandItem& item = project().lbandItems[size_t(index)];
    const StepData& step = context_.step();
    const bool hidden = step.hiddenLbandIds.contains(item.id);
    const bool banner = item.type == QLatin1String("banner");
    auto* card = new QFrame(parent);
    card->setObjectName(QStringLiteral("adCard%1").arg(index));
    card->setFrameShape(QFrame::StyledPanel);
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(6, 4, 6, 4);

    auto* first = new QHBoxLayout;
    auto* thumb = new QLabel(card);
    thumb->setFixedSize(36, 36);
    const QPixmap picture(item.filePath);
    // A picture that cannot be loaded gets a mark instead. Others are scaled until they cover
    // 36x36 and the overhang is cut off at the right or bottom: a 200x100 picture becomes 72x36
    // and its left half is shown.
    if (picture.isNull())
        thumb->setText(QStringLiteral("⊠"));
    else
        thumb->setPixmap(picture.scaled(36, 36, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation).copy(0, 0, 36, 36));
    first->addWidget(thumb);
    auto* name = new QLabel(card);
    name->setText(name->fontMetrics().elidedText(item.name, Qt::ElideRight, 150));
    name->setEnabled(!hidden);
    first->addWidget(name, 1);
    // Where the size has no L shape there is nothing to switch to, so the type button is left out.
    if (!bannerOnly()) {
        auto* type = new QPushButton((banner ? QStringLiteral("Banner") : QStringLiteral("L-Band")) + QStringLiteral(" ⇄"), card);
        type->setObjectName(QStringLiteral("adType%1").arg(index));
        type->setToolTip(QStringLiteral("Tap to change ad type"));
        connect(type, &QPushButton::clicked, this, [this, index] { changeItemType(index); });
        first->addWidget(type);
    }
    if (banner) {
        auto* stretch = new QPushButton(QStringLiteral("Stretch"), card);
        stretch->setObjectName(QStringLiteral("adStretch%1").arg(index));
        // The theme fills a checked chip and outlines the others; a plain button is
        // filled either way and hides whether stretching is on.
        stretch->setProperty("variant", "chip");
        // The click flips the button by itself, while toggleStretch() flips the model. The rebuild
        // then sets the checked state from the model again.
        stretch->setCheckable(true);
        stretch->setChecked(item.stretchWidth);
        stretch->setToolTip(item.stretchWidth ? QStringLiteral("Stretch ON — fills the bottom band edge-to-edge")
                                              : QStringLiteral("Stretch OFF — keeps original size, centered"));
        connect(stretch, &QPushButton::clicked, this, [this, index] { toggleStretch(index); });
        first->addWidget(stretch);
    }
    column->addLayout(first);

    auto* second = new QHBoxLayout;
    // The canvas is asked for at each build, since it is supplied by a function and may be absent.
    // A preview also needs a band height, and an ad hidden in this step does not offer one.
    if (canvas_ && canvas_() && bandHeight_ > 0 && !hidden) {
        // An empty previewedId_ equals no id, so without a running preview each card shows the
        // plain Preview button.
        const bool running = previewedId_ == item.id;
        auto* preview = new QPushButton(running ? QStringLiteral("⏱ %1s").arg(secondsLeft_) : QStringLiteral("▶ Preview"), card);
        preview->setObjectName(QStringLiteral("adPreview%1").arg(index));
        connect(preview, &QPushButton::clicked, this, [this, index] { previewItem(index); });
        second->addWidget(preview);
    }
    auto* visibility = new QPushButton(hidden ? QStringLiteral("⊘ Hidden here") : QStringLiteral("👁 Shown"), card);
    visibility->setObjectName(QStringLiteral("adVisibility%1").arg(index));
    visibility->setToolTip(hidden ? QStringLiteral("Show this ad in this step") : QStringLiteral("Hide this ad in this step only"));
    visibility->setProperty("variant", "text");
    if (!hidden)
        ThemedStyle::set(visibility, QStringLiteral("QPushButton { color: #2E7D32; }"));
    connect(visibility, &QPushButton::clicked, this, [this, index] { toggleHidden(index); });
    second->addWidget(visibility);
    second->addStretch(1);
    const int count = int(project().lbandItems.size());
    // The first ad cannot go up and the last cannot go down. With a single ad both arrows are
    // disabled.
    second->addWidget(adIconButton(card, QStringLiteral("adUp%1").arg(index), QStringLiteral("↑"), QStringLiteral("Move up"),
                                   [this, index] { swapItems(index, index - 1); }, index > 0));
    second->addWidget(adIconButton(card, QStringLiteral("adDown%1").arg(index), QStringLiteral("↓"), QStringLiteral("Move down"),
                                   [this, index] { swapItems(index, index + 1); }, index < count - 1));
    second->addWidget(adIconButton(card, QStringLiteral("adDelete%1").arg(index), QStringLiteral("🗑"), QStringLiteral("Delete"),
                                   [this, index] { removeItem(index); }));
    column->addLayout(second);

    // Times per ad are offered only in advanced mode; otherwise the settings dialog has one pair
    // for all ads. Show must be at least 0.5 seconds, while a Gap of 0 is allowed.
    if (project().lbandAdvanced) {
        auto* third = new QHBoxLayout;
        third->addWidget(buildTimeControl(card, QStringLiteral("adShow%1").arg(index), QStringLiteral("Show"), item.stayTimeSec,
                                          [this, index](double v) { setItemStay(index, v); }, 0.5, QStringLiteral("Show Time")));
        third->addWidget(buildTimeControl(card, QStringLiteral("adGap%1").arg(index), QStringLiteral("Gap"), item.repeatTimeSec,
                                          [this, index](double v) { setItemGap(index, v); }, 0, QStringLiteral("Gap Time")));
        column->addLayout(third);
    }
    // The card is only dimmed, not disabled, so its visibility button can still bring the ad back.
    if (hidden) {
        auto* dim = new QGraphicsOpacityEffect(card);
        dim->setOpacity(0.55);
        card->setGraphicsEffect(dim);
    }
    return card;
}

// The buttons work from the value captured when the control was built, so `set` must lead to a
// refresh or a second click would repeat the same result. `lower` is used only for typed entry;
// plus and minus leave the limits to `set`. A Show time of 1.0 minus 1 passes 0, which
// setItemStay() raises to 0.5.
QWidget* LBandEditPanel::buildTimeControl(QWidget* parent, const QString& name, const QString& label, double value,
                                          std::function<void(double)> set, double lower, const QString& title)
{
    auto* box = new QWidget(parent);
    box->setObjectName(name);
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(new QLabel(label + QStringLiteral(":"), box));
    row->addWidget(adIconButton(box, name + QStringLiteral("Minus"), QStringLiteral("−"), QString(), [set, value] { set(value - 1); }));
    auto* shown = new QPushButton(QStringLiteral("%1s").arg(value, 0, 'f', 1), box);
    shown->setObjectName(name + QStringLiteral("Value"));
    shown->setFlat(true);
    connect(shown, &QPushButton::clicked, this, [this, title, value, set, lower] { showTimeInputDialog(title, value, set, lower); });
    row->addWidget(shown);
    row->addWidget(adIconButton(box, name + QStringLiteral("Plus"), QStringLiteral("+"), QString(), [set, value] { set(value + 1); }));
    return box;
}

// ---------------------------------------------------------------- adding

void LBandEditPanel::addImage()
{
    // The lambda captures nothing and takes the panel as a parameter, because parameters are kept
    // in the coroutine's frame while captures would be lost with the lambda once addImage()
    // returns.
    auto run = [](QPointer<LBandEditPanel> self) -> QCoro::Task<void> {
        QString type = QStringLiteral("banner");
        if (!self->bannerOnly()) {
            auto ask = OverlayPanelSeams::current().askBandType(self, self->project().lbandType);
            const std::optional<QString> chosen = co_await ask;
            // No answer means the question was cancelled. The pointer is tested as well, since the
            // panel may have been destroyed while the question was open.
            if (!chosen || !self)
                co_return;
            type = *chosen;
            self->project().lbandType = type; // kept even when no picture follows
        }
        auto pick = OverlayPanelSeams::current().pickMedia(self, PickerMode::imageOnly, true);
        const std::vector<VideoFileItem> items = co_await pick;
        if (items.empty() || !self)
            co_return;
        // One timestamp serves the whole batch; the running number added in onMediaSelected()
        // tells the ids apart.
        auto add = self->onMediaSelected(items, type, QDateTime::currentMSecsSinceEpoch());
        co_await add;
    };
    runReported(run(QPointer<LBandEditPanel>(this)), this, "[Editor]");
}

QCoro::Task<void> LBandEditPanel::onMediaSelected(std::vector<VideoFileItem> items, QString type, std::int64_t nowMs)
{
    // The arguments are taken by value so that they outlive the waits below. New ads are gathered
    // in `built` and added together at the end, which gives one refresh and one change report per
    // batch, and adds nothing if the panel goes away midway.
    QPointer<LBandEditPanel> self(this);
    std::vector<LBandItem> built;
    const int already = int(project().lbandItems.size());
    for (const VideoFileItem& picked : items) {
        // A content URI is not a file system path, so the existence test applies only to the other
        // paths. A missing file is skipped and the rest of the batch goes on.
        if (!PickedMediaStore::isContentUri(picked.path) && !QFileInfo::exists(picked.path))
            continue;
        QString path = picked.path;
        // Images go through the media store and the ad uses the path it returns. Other items keep
        // the path they were picked with.
        if (picked.isImage) {
            auto keep = PickedMediaStore::keepImage(picked.path, QStringLiteral("ad"));
            path = co_await keep;
        }
        if (!self)
            co_return;
        LBandItem ad;
        // The number counts on from the ads already present. With 2 ads in the project and three
        // picks of which the second is missing, the new ads get 2 and 3.
        ad.id = OverlayMath::adId(nowMs, already + int(built.size()));
        ad.filePath = path;
        ad.name = picked.name;
        // The same 5 and 3 seconds are what the settings dialog shows while there are no ads.
        ad.repeatTimeSec = 5;
        ad.stayTimeSec = 3;
        ad.type = type;
        ad.enabled = true;
        ad.stretchWidth = true;
        built.push_back(ad);
    }
    // When each pick was skipped, the project is unchanged and nothing is reported.
    if (built.empty())
        co_return;
    auto& list = project().lbandItems;
    list.insert(list.end(), built.begin(), built.end());
    refresh();
    changed();
}

// ---------------------------------------------------------------- card actions

void LBandEditPanel::changeItemType(int index)
{
    auto run = [](QPointer<LBandEditPanel> self, int index) -> QCoro::Task<void> {
        const LBandItem& item = self->project().lbandItems.at(size_t(index));
        const bool toBanner = item.type != QLatin1String("banner");
        // The id is copied before the wait because the list may change while the question is open,
        // which could leave both the reference and the index pointing at something else.
        const QString id = item.id;
        const QString text = toBanner
                                 ? QStringLiteral("This ad will switch to a bottom strip that runs the full width of the video. "
                                                  "The image is not re-cropped, so it may look stretched or squeezed.")
                                 : QStringLiteral("This ad will switch to the L shape (left + bottom strip). The image is not "
                                                  "re-cropped, so it may look stretched or squeezed.");
        auto ask = OverlayPanelSeams::current().confirm(
            self, QStringLiteral("Change to %1?").arg(toBanner ? QStringLiteral("Bottom Banner") : QStringLiteral("L-Band")), text,
            QStringLiteral("Change"));
        const bool yes = co_await ask;
        if (!yes || !self)
            co_return;
        auto& items = self->project().lbandItems;
        // The ad is looked up again by id, and if it was deleted in the meantime nothing happens.
        // The new type is the one named in the question, not a flip of whatever the ad has now.
        const auto it = std::find_if(items.begin(), items.end(), [&](const LBandItem& i) { return i.id == id; });
        if (it == items.end())
            co_return;
        it->type = toBanner ? QStringLiteral("banner") : QStringLiteral("lband");
        self->refresh();
        self->changed();
        // The position comes from the fresh lookup, as the index given at the start may no longer
        // fit.
        self->previewItem(int(it - items.begin()));
    };
    runReported(run(QPointer<LBandEditPanel>(this), index), this, "[Editor]");
}

void LBandEditPanel::toggleStretch(int index)
{
    // at() throws on a bad index instead of reading past the end. The type is not checked here;
    // only banner cards have the button.
    LBandItem& item = project().lbandItems.at(size_t(index));
    item.stretchWidth = !item.stretchWidth;
    refresh();
    changed();
    // The result is shown on the canvas at once. Without a canvas or a band height this call does
    // nothing.
    previewItem(index);
}

void LBandEditPanel::previewItem(int index)
{
    CanvasBridge* canvas = canvas_ ? canvas_() : nullptr;
    // Callers rely on these checks: the type and stretch actions call this without knowing whether
    // a preview is possible.
    if (!canvas || bandHeight_ <= 0 || index < 0 || index >= int(project().lbandItems.size()))
        return;
    const LBandItem& item = project().lbandItems[size_t(index)];
    const bool banner = item.type == QLatin1String("banner");
    // An ad with no positive show time is previewed for 5 seconds.
    const double seconds = item.stayTimeSec > 0 ? item.stayTimeSec : 5.0;
    CanvasBandPreview band;
    band.bannerTop = banner && project().lbandBannerPos == QLatin1String("top");
    band.durationMs = int(std::lround(seconds * 1000));
    band.imageUrl = Env::localFileUrl(item.filePath);
    band.lbandH = bandHeight_;
    // A width of 0 leaves only the bottom or top strip for a banner; an L-band gets the left
    // column as well. The stretch choice belongs to banners, so an L-band is sent with stretching
    // on.
    band.lbandW = banner ? 0 : columnWidth_;
    band.stretch = banner ? item.stretchWidth : true;
    canvas->showLBandItem(band);
    // There is one countdown for the panel, so a new preview takes over from a running one. The
    // seconds are rounded up for display: 2.5 seconds runs 2500 ms on the canvas and starts the
    // button at 3. Id and count must be set before refresh(), which reads both.
    countdown_->stop();
    previewedId_ = item.id;
    secondsLeft_ = int(std::ceil(seconds));
    countdown_->start();
    refresh();
}

void LBandEditPanel::toggleHidden(int index)
{
    // Visibility belongs to the step and is kept as a list of ids, so it survives reordering and
    // leaves other steps alone. removeAll also clears an id that was listed twice.
    const QString id = project().lbandItems.at(size_t(index)).id;
    QStringList& hidden = context_.step().hiddenLbandIds;
    if (hidden.contains(id))
        hidden.removeAll(id);
    else
        hidden.append(id);
    refresh();
    changed();
}

// The ad is taken out and put back at `target`, and those between move by one place. For
// neighbours, which is what the arrows ask for, that equals a swap; moving 0 to 2 in a, b, c, d
// gives b, c, a, d.
void LBandEditPanel::swapItems(int index, int target)
{
    auto& items = project().lbandItems;
    if (index < 0 || target < 0 || index >= int(items.size()) || target >= int(items.size()))
        return;
    // A copy is needed because erase destroys the element. After it the list is one shorter, so
    // the largest allowed `target` is the end position, where insert is still valid.
    LBandItem moved = items[size_t(index)];
    items.erase(items.begin() + index);
    items.insert(items.begin() + target, moved);
    refresh();
    changed();
}

void LBandEditPanel::removeItem(int index)
{
    auto& items = project().lbandItems;
    if (index < 0 || index >= int(items.size()))
        return;
    // Its id stays in the steps' hidden lists (harmless: no ad carries it any more).
    items.erase(items.begin() + index);
    // The ads behind the deleted one have moved up by one, so their cards need new positions
    // before the next click.
    refresh();
    changed();
}

void LBandEditPanel::setItemStay(int index, double seconds)
{
    // Out-of-range values are brought to the nearest limit, so the minus button can pass a value
    // that is too low.
    project().lbandItems.at(size_t(index)).stayTimeSec = OverlayMath::clampSeconds(seconds, 0.5);
    refresh();
    changed();
}

void LBandEditPanel::setItemGap(int index, double seconds)
{
    // Unlike the show time, the gap may be 0.
    project().lbandItems.at(size_t(index)).repeatTimeSec = OverlayMath::clampSeconds(seconds, 0);
    refresh();
    changed();
}

void LBandEditPanel::setStayTimeAll(double seconds)
{
    // Writes the time into each ad, replacing any individual ones. The lower limit is 1 second
    // here, against 0.5 for a single ad. With no ads there is nowhere to store the value, and the
    // dialog goes on showing its default.
    for (LBandItem& item : project().lbandItems)
        item.stayTimeSec = OverlayMath::clampSeconds(seconds, 1);
    refresh();
    changed();
}

void LBandEditPanel::setRepeatTimeAll(double seconds)
{
    for (LBandItem& item : project().lbandItems)
        item.repeatTimeSec = OverlayMath::clampSeconds(seconds, 1);
    refresh();
    changed();
}

void LBandEditPanel::setBannerPos(const QString& position)
{
    // Anything other than "top" is stored as "bottom", so the project ends up with one of the two.
    project().lbandBannerPos = position == QLatin1String("top") ? QStringLiteral("top") : QStringLiteral("bottom");
    refresh();
    changed();
}

void LBandEditPanel::showTimeInputDialog(const QString& title, double current, std::function<void(double)> apply, double lower)
{
    auto* dialog = new QDialog(this);
    dialog->setObjectName(QStringLiteral("adTimeEntry"));
    dialog->setWindowTitle(title + QStringLiteral(" (seconds)"));
    // The dialog is opened without blocking and this method returns at once, so the dialog has to
    // delete itself when closed.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    auto* column = new QVBoxLayout(dialog);
    column->addWidget(new QLabel(title + QStringLiteral(" (seconds)"), dialog));
    auto* row = new QHBoxLayout;
    auto* field = new QLineEdit(QString::number(current, 'f', 1), dialog);
    field->setObjectName(QStringLiteral("adTimeField"));
    field->setPlaceholderText(QStringLiteral("e.g. 5.0"));
    field->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    row->addWidget(field, 1);
    row->addWidget(new QLabel(QStringLiteral("s"), dialog));
    column->addLayout(row);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), dialog);
    auto* ok = new QPushButton(QStringLiteral("OK"), dialog);
    ok->setObjectName(QStringLiteral("adTimeOk"));
    // Enter in the field confirms the entry.
    ok->setDefault(true);
    buttons->addWidget(cancel);
    buttons->addWidget(ok);
    column->addLayout(buttons);
    connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    QPointer<LBandEditPanel> self(this);
    connect(ok, &QPushButton::clicked, dialog, [dialog, field, apply, lower, self] {
        // The text is read before the dialog closes, and `apply` comes last because it rebuilds
        // the panel. The dialog closes even when the entry is not usable; then no value comes back
        // and nothing changes. `apply` reaches into the panel, hence the test of `self`.
        const std::optional<double> value = OverlayMath::parseSeconds(field->text(), lower);
        dialog->accept();
        if (value && self)
            apply(*value);
    });
    dialog->open();
    field->setFocus();
    // The old value is selected, so typing replaces it.
    field->selectAll();
}

// ---------------------------------------------------------------- "Ad settings"

void LBandEditPanel::openSettingsSheet()
{
    // At most one settings dialog exists; asking again brings it to the front.
    if (settings_) {
        settings_->raise();
        return;
    }
    settings_ = new QDialog(this);
    settings_->setObjectName(QStringLiteral("adSettingsDialog"));
    settings_->setWindowTitle(QStringLiteral("Ad settings"));
    settings_->setFixedWidth(360);
    // Constructing the layout with the dialog as parent installs it there. fillSettings() finds it
    // through dialog->layout() and needs it to be a QVBoxLayout.
    new QVBoxLayout(settings_);
    fillSettings(settings_);
    // Clearing the pointer stops refresh() from refilling a closed dialog and lets the next call
    // build a new one. It runs however the dialog is closed, by Done or by dismissing it.
    connect(settings_, &QDialog::finished, this, [this] {
        settings_->deleteLater();
        settings_ = nullptr;
    });
    settings_->open();
}

// Runs once on opening and again on each refresh() while the dialog is open, so it must be able to
// replace its own earlier content.
void LBandEditPanel::fillSettings(QDialog* dialog)
{
    auto* outer = static_cast<QVBoxLayout*>(dialog->layout());
    clearLayoutLater(outer);
    // The rows sit in one holder so that the next rebuild takes all of them out: the
    // widgets of a nested row layout would otherwise stay behind in the dialog.
    auto* holder = new QWidget(dialog);
    auto* column = new QVBoxLayout(holder);
    column->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(holder);
    ProjectModel& p = project();
    StepData& step = context_.step();
    auto* title = new QLabel(QStringLiteral("📣 <b>Ad settings</b>"), holder);
    column->addWidget(title);
    // The helper captures locals by reference and is used only during this call. The actions
    // passed to it live longer, so they capture just the panel and fetch the project or step again
    // when they run.
    auto settingRow = [&](const QString& name, const QString& heading, const QString& sub, bool on, bool enabled,
                          std::function<void(bool)> action) {
        auto* row = new QHBoxLayout;
        auto* text = new QLabel(QStringLiteral("<b>%1</b><br><span style='font-size:11px'>%2</span>").arg(heading, sub), holder);
        text->setWordWrap(true);
        row->addWidget(text, 1);
        auto* box = adSwitch(holder, name, on, std::move(action));
        box->setEnabled(enabled);
        row->addWidget(box);
        column->addLayout(row);
        auto* rule = new QFrame(holder);
        rule->setFrameShape(QFrame::HLine);
        column->addWidget(rule);
    };
    // Without ads the switch is disabled, as there is nothing to turn off.
    settingRow(QStringLiteral("adStepSwitch"), QStringLiteral("Show ads in this step"),
               QStringLiteral("Turn every ad off for just this step"), step.lbandVisible, !p.lbandItems.empty(), [this](bool on) {
                   context_.step().lbandVisible = on;
                   refresh();
                   changed();
               });
    settingRow(QStringLiteral("adAdvancedSwitch"), QStringLiteral("Different time for each ad"),
               QStringLiteral("Off: same Gap/Show for all ads. On: set them on every ad."), p.lbandAdvanced, true, [this](bool) {
                   // The model is flipped instead of taking the switch's state. The two agree
                   // because each rebuild sets the switch from the model.
                   project().lbandAdvanced = !project().lbandAdvanced;
                   refresh();
                   changed();
               });
    // There is no separate shared time; the first ad's values stand for all. If the gaps are 5 and
    // 8, the control shows 5, and plus sets both ads to 6.
    if (!p.lbandAdvanced) {
        const double gap = p.lbandItems.empty() ? 5 : p.lbandItems.front().repeatTimeSec;
        const double show = p.lbandItems.empty() ? 3 : p.lbandItems.front().stayTimeSec;
        auto* times = new QHBoxLayout;
        times->addWidget(buildTimeControl(holder, QStringLiteral("adAllGap"), QStringLiteral("Gap"), gap,
                                          [this](double v) { setRepeatTimeAll(v); }, 1, QStringLiteral("Gap Time")));
        times->addWidget(buildTimeControl(holder, QStringLiteral("adAllShow"), QStringLiteral("Show"), show,
                                          [this](double v) { setStayTimeAll(v); }, 1, QStringLiteral("Show Time")));
        column->addLayout(times);
        auto* note = new QLabel(QStringLiteral("Gap = wait before an ad appears  ·  Show = how long it stays"), holder);
        ThemedStyle::set(note, QStringLiteral("font-size: 11px; color: #525252;"));
        column->addWidget(note);
    }
    settingRow(QStringLiteral("adAnimateSwitch"), QStringLiteral("Reveal animation"),
               QStringLiteral("Ads ease in instead of snapping"), p.lbandAnimate, true, [this](bool) {
                   project().lbandAnimate = !project().lbandAnimate;
                   refresh();
                   changed();
               });
    settingRow(QStringLiteral("adShrinkLogoSwitch"), QStringLiteral("Shrink logo with ads"),
               QStringLiteral("Logo scales down with the video when an ad shows"), p.lbandShrinkLogo, true, [this](bool) {
                   project().lbandShrinkLogo = !project().lbandShrinkLogo;
                   refresh();
                   changed();
               });
    // The test uses the project's type, which addImage() stores, and not the types of single ads.
    if (bannerOnly() || p.lbandType == QLatin1String("banner")) {
        auto* row = new QHBoxLayout;
        row->addWidget(new QLabel(QStringLiteral("Banner position"), holder), 1);
        for (const QString& position : {QStringLiteral("bottom"), QStringLiteral("top")}) {
            auto* choice = new QPushButton(position == QLatin1String("top") ? QStringLiteral("Top") : QStringLiteral("Bottom"), holder);
            choice->setObjectName(QStringLiteral("adBannerPos_") + position);
            choice->setProperty("variant", "chip");
            choice->setCheckable(true);
            // Both sides are compared with "top", so exactly one chip is checked, and a stored
            // position other than "top" counts as bottom.
            choice->setChecked((p.lbandBannerPos == QLatin1String("top")) == (position == QLatin1String("top")));
            connect(choice, &QPushButton::clicked, this, [this, position] { setBannerPos(position); });
            row->addWidget(choice);
        }
        column->addLayout(row);
    }
    auto* guide = new QPushButton(ButtonText::literal(QStringLiteral("Sample sizes & layouts")), holder);
    guide->setObjectName(QStringLiteral("adSizeGuideButton"));
    connect(guide, &QPushButton::clicked, this, [this] {
        // The size is read at the click, so it is that of the step current at that moment. The
        // guide opens only if a function for it has been set.
        const TemplateJson& body = context_.step().template_.json;
        if (auto& open = OverlayPanelSeams::current().openAdSizeGuide)
            open(this, body.width, body.height);
    });
    column->addWidget(guide);
    auto* done = new QPushButton(QStringLiteral("Done"), holder);
    done->setObjectName(QStringLiteral("adSettingsDone"));
    // Accepting emits `finished`, whose handler in openSettingsSheet() disposes of the dialog.
    // There is nothing to save, as the edits were applied when they were made.
    connect(done, &QPushButton::clicked, dialog, &QDialog::accept);
    column->addWidget(done);
    // Rows come and go with the settings; the dialog takes their height once they are laid out.
    QTimer::singleShot(0, dialog, &QWidget::adjustSize);
}
