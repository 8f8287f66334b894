/*
 * Shows and edits the list of ads: a header, one notice at most and a card of chips for each ad,
 * drawn from config_ and the current scene. An edit writes the data, then changed() or
 * sceneChanged() builds the body afresh and tells the host. Questions run as coroutines; the panel
 * may be gone or the list altered when the answer comes, so they check a QPointer and look the ad
 * up again by id. A preview countdown redraws the cards once a second. An open settings dialog is
 * refilled by a full rebuild, so it follows the same data.
 */
#include "app/widgets/desk/live_ads_panel.h"

#include "app/config/zq_colors.h"
#include "app/models/live/live_ids.h"
#include "app/models/live/live_scene.h"
#include "app/models/video_file_item.h"
#include "app/utils/path_display_name.h"
#include "app/widgets/desk/zq_button.h"
#include "app/widgets/desk/zq_empty.h"
#include "app/widgets/desk/zq_icon.h"
#include "app/widgets/desk/zq_notice.h"
#include "app/widgets/desk/zq_segmented.h"
#include "app/widgets/desk/zq_slider_row.h"
#include "app/widgets/desk/zq_switch.h"
#include "app/widgets/desk/zq_text.h"
#include "app/widgets/flow_layout.h"
#include "app/widgets/live_dialog.h"
#include "app/widgets/live_dialog_button.h"
#include "app/widgets/live_dialog_field.h"
#include "app/widgets/unified_picker_sheet.h"

#include <qcoro/qcorotask.h>

#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {
namespace live_ads_panel_parts {

constexpr int kThumbW = 64;
constexpr int kThumbH = 36;
constexpr int kSettingsWidth = 360;
// The width at which a choice's minimum height is worked out; a narrower column wraps into more
// lines than this allows for.
constexpr int kNarrowChoiceW = 260;
// The prompt's field keeps its editing state a moment after the dialog closed.
constexpr int kFieldReleaseMs = 400;

// The ad's picture scaled to cover 64 × 36, faded when the ad is dimmed; a broken-image
// mark when the file cannot be read.
class AdThumb : public QWidget {
public:
    // The picture is loaded once per thumb, and a null pixmap decides both the object name and the
    // broken-image mark. A rebuild of the panel makes new thumbs.
    AdThumb(const QString& path, bool dimmed, QWidget* parent)
        : QWidget(parent)
        , picture_(path)
        , dimmed_(dimmed)
    {
        setFixedSize(kThumbW, kThumbH);
        setObjectName(picture_.isNull() ? QStringLiteral("adThumbBroken") : QStringLiteral("adThumb"));
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const ZqColors& c = ZqColors::of(this);
        // Set before the ground is filled, so the well and the broken-image mark fade along with
        // the picture.
        p.setOpacity(dimmed_ ? 0.45 : 1.0);
        QPainterPath clip;
        clip.addRoundedRect(QRectF(rect()), 4, 4);
        p.setClipPath(clip);
        p.fillRect(rect(), ZqText::color(c.well));
        if (picture_.isNull()) {
            ZqIcon(ZqIcon::Glyph::errorOutline).paint(p, QRectF(rect()), 16, ZqText::color(c.textMuted));
            return;
        }
        // The picture covers the thumb and the clip cuts what hangs over: a 100 × 100 picture
        // becomes 64 × 64 and starts at y = (36 - 64) / 2 = -14, losing 14 px above and below.
        const QSize covered = picture_.size().scaled(size(), Qt::KeepAspectRatioByExpanding);
        const QRect target((width() - covered.width()) / 2, (height() - covered.height()) / 2, covered.width(),
                           covered.height());
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.drawPixmap(target, picture_);
    }

private:
    QPixmap picture_;
    bool dimmed_;
};

// One choice of the type question: its name and a line under it, wrapped.
class AdTypeChoice : public QAbstractButton {
public:
    AdTypeChoice(const QString& title, const QString& line, QWidget* parent)
        : QAbstractButton(parent)
    {
        setCursor(Qt::PointingHandCursor);
        const ZqColors& c = ZqColors::of(parent);
        auto* col = new QVBoxLayout(this);
        col->setContentsMargins(12, 10, 12, 10);
        col->setSpacing(2);
        for (const auto& [text, style] : {std::pair{title, ZqText::label(c).sized(13)}, std::pair{line, ZqText::sub(c)}}) {
            auto* label = new QLabel(text, this);
            label->setTextFormat(Qt::PlainText);
            label->setWordWrap(true);
            label->setFont(style.font);
            QPalette pal = label->palette();
            pal.setColor(QPalette::WindowText, style.color);
            label->setPalette(pal);
            // The labels cover most of the button; without this they would be the widgets under
            // the mouse instead of the button they describe.
            label->setAttribute(Qt::WA_TransparentForMouseEvents);
            col->addWidget(label);
        }
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
        // Tall enough for the line wrapped on a narrow dialog, so the question never
        // scrolls its own choices.
        setMinimumHeight(layout()->totalHeightForWidth(kNarrowChoiceW));
    }
    QSize sizeHint() const override { return layout()->sizeHint(); }
    bool hasHeightForWidth() const override { return true; }
    // Both labels wrap, so a narrower choice needs more height; the layout works it out for the
    // width given.
    int heightForWidth(int w) const override { return layout()->totalHeightForWidth(w); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const ZqColors& c = ZqColors::of(this);
        p.setPen(QPen(ZqText::color(underMouse() ? c.red : c.border), 1));
        p.setBrush(ZqText::color(c.panelHi));
        // Moved in by half a pixel so the 1 px border lies on whole pixels and is not cut at the
        // widget's edge.
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
    }
    // The border's colour is read from underMouse() while painting, so entering and leaving each
    // have to ask for a repaint.
    void enterEvent(QEnterEvent* event) override
    {
        QAbstractButton::enterEvent(event);
        update();
    }
    void leaveEvent(QEvent* event) override
    {
        QAbstractButton::leaveEvent(event);
        update();
    }
};

// The format is set to plain before the text, so an ad's name that looks like markup is shown as
// typed.
QLabel* adsLabel(const QString& text, const ZqTextStyle& style, QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    label->setFont(style.font);
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, style.color);
    label->setPalette(pal);
    return label;
}

// A switch row of the settings dialog: title, an optional second line, the switch.
QWidget* adsSwitchRow(const QString& objectName, const QString& title, const QString& subtitle, bool on,
                      std::function<void(bool)> toggled, QWidget* parent)
{
    const ZqColors& c = ZqColors::of(parent);
    auto* row = new QWidget(parent);
    row->setObjectName(objectName);
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(0, 4, 0, 4);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(1);
    QLabel* titleLabel = adsLabel(title, ZqText::label(c).sized(13), row);
    titleLabel->setWordWrap(true);
    texts->addWidget(titleLabel);
    if (!subtitle.isEmpty()) {
        QLabel* sub = adsLabel(subtitle, ZqText::sub(c), row);
        sub->setWordWrap(true);
        texts->addWidget(sub);
    }
    h->addLayout(texts, 1);
    auto* toggle = new ZqSwitch(on, row);
    toggle->setObjectName(QStringLiteral("switch"));
    // The row is the connection's context: once it is deleted, the handler is no longer called.
    QObject::connect(toggle, &ZqSwitch::toggled, row, std::move(toggled));
    h->addWidget(toggle, 0, Qt::AlignVCenter);
    return row;
}

// Rounds to the nearest whole second, halves away from zero, so 2.5 reads "3". A value that is not
// finite reads "0", as llround has no defined result for it.
QString wholeSeconds(double seconds)
{
    return QString::number(std::isfinite(seconds) ? std::llround(seconds) : 0);
}

} // namespace live_ads_panel_parts
} // namespace

namespace lap = live_ads_panel_parts;

LiveAdsPanel::LiveAdsPanel(LiveAdsConfig& config, SceneRef scene, bool portrait, bool locked, Host host,
                           QWidget* parent)
    : QWidget(parent)
    , config_(config)
    , scene_(std::move(scene))
    , portrait_(portrait)
    , locked_(locked)
    , host_(std::move(host))
{
    setObjectName(QStringLiteral("liveAdsPanel"));
    column_ = new QVBoxLayout(this);
    column_->setContentsMargins(12, 10, 12, 12);
    column_->setSpacing(8);
    // Chosen from the width at construction, so the first build has a layout to follow;
    // resizeEvent corrects it once the real width lies on the other side of kOneRowFrom.
    oneRow_ = width() >= kOneRowFrom;
    rebuild();
}

LiveAdsPanel::~LiveAdsPanel()
{
    *alive_ = false;
}

// ---- Drawing ----

void LiveAdsPanel::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    const bool oneRow = width() >= kOneRowFrom;
    // Only crossing the limit rebuilds. Other width changes are left to the layouts, which keeps a
    // window drag from making new cards at each step.
    if (oneRow != oneRow_) {
        oneRow_ = oneRow;
        // Not inside the resize: the layout that resized us is still at work.
        QTimer::singleShot(0, this, [this] { rebuild(); });
    }
}

// Replaces the whole body instead of patching widgets, so the cards cannot drift from the data.
// With cardsOnly an open settings dialog is left as it is; the countdown uses this, or the
// dialog's controls would be replaced once a second, even under a drag.
void LiveAdsPanel::rebuild(bool cardsOnly)
{
    if (body_) {
        // The old body may hold the control whose signal runs this rebuild.
        body_->hide();
        // Taken out of the column now because deleteLater leaves the old body alive until the
        // event loop runs, and it would otherwise share the space with the new one.
        column_->removeWidget(body_);
        body_->deleteLater();
    }
    body_ = new QWidget(this);
    body_->setObjectName(QStringLiteral("adsBody"));
    auto* col = new QVBoxLayout(body_);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(8);
    col->addWidget(header());
    if (QWidget* n = notice())
        col->addWidget(n);
    if (config_.items.empty()) {
        auto* empty = new ZqEmpty(ZqIcon::Glyph::image, tr("No ads yet"), body_);
        empty->setObjectName(QStringLiteral("adsEmpty"));
        col->addWidget(empty);
        QLabel* hint = lap::adsLabel(tr("Tap \"Add\" to pick advertisement images"), ZqText::sub(ZqColors::of(this)), body_);
        hint->setAlignment(Qt::AlignHCenter);
        hint->setWordWrap(true);
        col->addWidget(hint);
    } else {
        for (int i = 0; i < int(config_.items.size()); ++i)
            col->addWidget(adCard(i));
    }
    col->addStretch(1);
    column_->addWidget(body_);
    // A child made under a parent that is already visible stays hidden until it is shown.
    body_->show();
    if (settings_ && !cardsOnly)
        refillSettings();
}

QWidget* LiveAdsPanel::header()
{
    const ZqColors& c = ZqColors::of(this);
    auto* box = new QWidget(body_);
    box->setObjectName(QStringLiteral("adsHeader"));
    auto* rows = new QVBoxLayout(box);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(6);
    auto* first = new QHBoxLayout;
    first->setSpacing(8);
    QLabel* title = lap::adsLabel(tr("Advertisement"), ZqText::title(c), box);
    title->setObjectName(QStringLiteral("adsTitle"));
    first->addWidget(title, 1);
    auto* master = new ZqSwitch(config_.enabled, box);
    master->setObjectName(QStringLiteral("adsMaster"));
    connect(master, &ZqSwitch::toggled, this, [this](bool on) { setMaster(on); });
    first->addWidget(master, 0, Qt::AlignVCenter);

    auto* settings = new ZqButton(QString(), box);
    settings->setObjectName(QStringLiteral("adsSettings"));
    settings->setIcon(ZqIcon::Glyph::settings);
    settings->setToolTip(tr("Ad settings"));
    // Only the settings are closed on air; the master switch and Add stay usable while locked.
    settings->setEnabled(!locked_);
    connect(settings, &QAbstractButton::clicked, this, [this] {
        // The coroutine starts at once and runs on after this local task is dropped, so the click
        // handler returns without waiting for the dialog.
        auto opening = _openSettings();
        Q_UNUSED(opening);
    });
    auto* add = new ZqButton(tr("Add"), box);
    add->setObjectName(QStringLiteral("adsAdd"));
    add->setIcon(ZqIcon::Glyph::add);
    add->setPrimary(true);
    connect(add, &QAbstractButton::clicked, this, [this] {
        auto adding = _add();
        Q_UNUSED(adding);
    });
    if (oneRow_) {
        first->addWidget(settings);
        first->addWidget(add);
        rows->addLayout(first);
    } else {
        rows->addLayout(first);
        auto* second = new QHBoxLayout;
        second->setSpacing(8);
        second->addStretch(1);
        second->addWidget(settings);
        second->addWidget(add);
        rows->addLayout(second);
    }
    return box;
}

// At most one notice, the widest cause first: the master switch, then the scene, then the lock.
// With the master off on air, the text is about the ads being off and the icon is the info mark,
// not the lock. Null when there is nothing to say.
QWidget* LiveAdsPanel::notice()
{
    QString text;
    if (!config_.enabled)
        text = tr("Ads are off. Turn on to show them again.");
    else if (scene() && scene()->adsOff)
        text = tr("Ads are off for this scene. Turn on in Ad settings to show them.");
    else if (locked_)
        text = tr("On air: timing, order and preview are locked.");
    if (text.isEmpty())
        return nullptr;
    auto* n = new ZqNotice(text, false, body_);
    n->setObjectName(QStringLiteral("adsNotice"));
    n->setIcon(locked_ && config_.enabled ? ZqIcon::Glyph::lock : ZqIcon::Glyph::infoOutline);
    return n;
}

QWidget* LiveAdsPanel::adCard(int place)
{
    const ZqColors& c = ZqColors::of(this);
    const LBandItem& ad = config_.items[std::size_t(place)];
    // The handlers below keep this copy of the id, not the place or the reference: a move or
    // delete changes places, and changing the vector can leave the reference dangling.
    const QString id = ad.id;
    const bool dim = dimmed(ad);
    const bool banner = showsAsBanner(ad);
    auto* card = new QFrame(body_);
    card->setObjectName(QStringLiteral("adCard_%1").arg(place));
    // The rule names this card's object, since a plain QFrame rule would also put the border on
    // the labels, which are QFrames themselves.
    card->setStyleSheet(QStringLiteral("QFrame#%1{background:%2;border:1px solid %3;border-radius:8px;}")
                            .arg(card->objectName(), ZqText::color(c.panelHi).name(QColor::HexArgb),
                                 ZqText::color(c.border).name(QColor::HexArgb)));
    auto* col = new QVBoxLayout(card);
    col->setContentsMargins(8, 8, 8, 8);
    col->setSpacing(6);

    auto* top = new QHBoxLayout;
    top->setSpacing(8);
    top->addWidget(new lap::AdThumb(ad.filePath, dim, card));
    auto* texts = new QVBoxLayout;
    texts->setSpacing(1);
    ZqTextStyle nameStyle = ZqText::label(c).sized(13);
    if (dim)
        nameStyle = nameStyle.colored(ZqText::color(c.textMuted));
    QLabel* name = lap::adsLabel(ad.name, nameStyle, card);
    name->setObjectName(QStringLiteral("adName"));
    name->setMinimumWidth(0);
    // The ignored width hint lets a long name shrink with the card instead of widening it. The cut
    // below needs the width the layout then gives, so it waits one turn of the event loop, with
    // the label as context in case a rebuild deletes it first.
    name->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    // Cut with an ellipsis once laid out.
    QTimer::singleShot(0, name, [name, full = ad.name] {
        name->setText(name->fontMetrics().elidedText(full, Qt::ElideRight, std::max(0, name->width())));
    });
    texts->addWidget(name);
    // With separate times the line shows the ad's own gap and show time; otherwise the times are
    // shared by the ads and the line names the type instead.
    const QString line = config_.advanced ? tr("Gap %1s · Show %2s").arg(lap::wholeSeconds(ad.repeatTimeSec),
                                                                       lap::wholeSeconds(ad.stayTimeSec))
                                          : (banner ? tr("Bottom Banner") : tr("L-Band"));
    QLabel* kind = lap::adsLabel(line, ZqText::sub(c), card);
    kind->setObjectName(QStringLiteral("adLine"));
    texts->addWidget(kind);
    top->addLayout(texts, 1);
    auto* toggle = new ZqSwitch(ad.enabled, card);
    toggle->setObjectName(QStringLiteral("adSwitch"));
    connect(toggle, &ZqSwitch::toggled, this, [this, id](bool on) { setAdEnabled(id, on); });
    top->addWidget(toggle, 0, Qt::AlignVCenter);
    col->addLayout(top);

    auto* chips = new QWidget(card);
    chips->setObjectName(QStringLiteral("adChips"));
    auto* flow = new FlowLayout(chips, 6, 6);
    flow->setContentsMargins(0, 0, 0, 0);
    // Makes one chip of the card. The key becomes the object name that chip() searches for, and an
    // active chip is highlighted only while it can be used.
    auto chip = [&](const QString& key, const QString& label, ZqIcon::Glyph glyph, const QString& tip, bool active,
                    bool usable, std::function<void()> action) {
        auto* b = new ZqButton(label, chips);
        b->setObjectName(QStringLiteral("chip_") + key);
        b->setSmall(true);
        b->setIcon(glyph);
        b->setPrimary(active && usable);
        b->setToolTip(tip);
        b->setEnabled(usable);
        if (key == QLatin1String("delete"))
            b->setDanger(true);
        connect(b, &QAbstractButton::clicked, this, std::move(action));
        flow->addWidget(b);
    };
    // Wraps a coroutine method as a click handler. Those methods take the id by value, so it is
    // copied into the coroutine's own frame; the string held by this handler goes when a rebuild
    // deletes the chip, perhaps while the question is still open.
    auto later = [this](QCoro::Task<void> (LiveAdsPanel::*step)(QString), QString which) {
        return [this, step, which] {
            auto running = (this->*step)(which);
            Q_UNUSED(running);
        };
    };
    // In portrait each ad is shown as a banner whatever its type, so there is no type to choose.
    if (!portrait_)
        chip(QStringLiteral("type"), banner ? tr("Banner") : tr("L-Band"),
             banner ? ZqIcon::Glyph::chevronDown : ZqIcon::Glyph::chevronRight, tr("Tap to change ad type"), false,
             !locked_, later(&LiveAdsPanel::_changeType, id));
    if (banner) {
        chip(QStringLiteral("stretch"), tr("Stretch"), ZqIcon::Glyph::check, tr("Fill the band edge to edge"),
             ad.stretchWidth, !locked_, [this, id] {
                 if (LBandItem* a = item(id)) {
                     a->stretchWidth = !a->stretchWidth;
                     changed();
                 }
             });
        chip(QStringLiteral("over"), tr("Over picture"), ZqIcon::Glyph::layers, tr("Show this banner over the picture"),
             config_.overlayIds.contains(id), !locked_, [this, id] {
                 // removeAll returns how many it removed; zero means the id was not listed and has
                 // to be added. Toggling a in [a, b] leaves [b], and toggling it again gives [b,
                 // a].
                 if (!config_.overlayIds.removeAll(id))
                     config_.overlayIds.append(id);
                 changed();
             });
    }
    if (config_.advanced) {
        chip(QStringLiteral("gap"), tr("Gap %1s").arg(lap::wholeSeconds(ad.repeatTimeSec)), ZqIcon::Glyph::hourglass,
             QString(), false, !locked_, [this, id] {
                 auto asking = _askTime(id, true);
                 Q_UNUSED(asking);
             });
        chip(QStringLiteral("show"), tr("Show %1s").arg(lap::wholeSeconds(ad.stayTimeSec)), ZqIcon::Glyph::timer,
             QString(), false, !locked_, [this, id] {
                 auto asking = _askTime(id, false);
                 Q_UNUSED(asking);
             });
    }
    // previewId_ is empty while no preview runs and then equals no id.
    const bool previewed = previewId_ == id;
    // A preview needs an ad that may be on the stage: nothing locked, the ad switched on and not
    // hidden here, the master on and the scene's ads on. While it runs, the label counts the
    // seconds left.
    chip(QStringLiteral("preview"), previewed ? tr("%1s").arg(secondsLeft_) : tr("Preview"), ZqIcon::Glyph::play,
         tr("Show this ad on the stage now"), previewed,
         !locked_ && !dim && config_.enabled && !adsOffHere(), [this, id] { _preview(id); });
    if (scene()) {
        const bool hidden = _hiddenHere(id);
        // Usable on air too: hiding an ad changes the scene's list, not the timing or order that
        // the lock protects.
        chip(QStringLiteral("visibility"), hidden ? tr("Hidden here") : tr("Shown"),
             hidden ? ZqIcon::Glyph::eyeOff : ZqIcon::Glyph::eye,
             hidden ? tr("Show this ad in this scene") : tr("Hide this ad in this scene only"), !hidden, true,
             [this, id] { _toggleHiddenHere(id); });
    }
    // The first card cannot go up nor the last one down; with three ads, last is 2 and the card at
    // place 2 has its down chip off.
    const int last = int(config_.items.size()) - 1;
    chip(QStringLiteral("up"), QString(), ZqIcon::Glyph::chevronUp, tr("Move up"), false, !locked_ && place > 0,
         [this, id] { _move(id, -1); });
    chip(QStringLiteral("down"), QString(), ZqIcon::Glyph::chevronDown, tr("Move down"), false,
         !locked_ && place < last, [this, id] { _move(id, +1); });
    // Not tied to the lock: an ad can be deleted on air, after the question in _delete.
    chip(QStringLiteral("delete"), QString(), ZqIcon::Glyph::trash, tr("Delete"), false, true,
         later(&LiveAdsPanel::_delete, id));
    col->addWidget(chips);
    return card;
}

LiveDialog* LiveAdsPanel::settingsDialog() const
{
    return settings_.data();
}

// Searches from the current body_, because an old body waiting for its deletion still holds cards
// with the same names. Null when the card or the chip is not there, as for the type chip in
// portrait.
ZqButton* LiveAdsPanel::chip(int place, const QString& name) const
{
    QWidget* card = body_ ? body_->findChild<QWidget*>(QStringLiteral("adCard_%1").arg(place)) : nullptr;
    return card ? card->findChild<ZqButton*>(QStringLiteral("chip_") + name) : nullptr;
}

// ---- Rules ----

LBandItem* LiveAdsPanel::item(const QString& id)
{
    // The result points into config_.items, so adding, moving or erasing an ad can end it. Callers
    // that wait for an answer ask again by id afterwards.
    for (LBandItem& ad : config_.items) {
        if (ad.id == id)
            return &ad;
    }
    return nullptr;
}

// The place in config_.items, which is also the number in the card's object name; -1 when the ad
// is gone.
int LiveAdsPanel::placeOf(const QString& id) const
{
    for (int i = 0; i < int(config_.items.size()); ++i) {
        if (config_.items[std::size_t(i)].id == id)
            return i;
    }
    return -1;
}

// Without a scene nothing counts as hidden.
bool LiveAdsPanel::_hiddenHere(const QString& id) const
{
    const LiveScene* here = scene();
    return here && here->hiddenAds.contains(id);
}

bool LiveAdsPanel::dimmed(const LBandItem& ad) const
{
    return !ad.enabled || _hiddenHere(ad.id);
}

// Portrait overrides the stored type without changing it, so an L-Band ad is an L-Band again in
// landscape.
bool LiveAdsPanel::showsAsBanner(const LBandItem& ad) const
{
    return portrait_ || ad.type == QLatin1String("banner");
}

bool LiveAdsPanel::adsOffHere() const
{
    const LiveScene* here = scene();
    return here && here->adsOff;
}

// The list that a preview's index counts in. It is made for the current scene's hidden ads and its
// off switch, so a place here need not be the place of the card.
std::vector<const LBandItem*> LiveAdsPanel::_engineList() const
{
    const LiveScene* here = scene();
    return config_.engineItems(here ? here->hiddenAds : QStringList(), adsOffHere());
}

// For edits of config_; edits of the scene go through sceneChanged(), so the host can tell the two
// apart. The body is rebuilt before the host is told, so the panel already shows the new state
// when the host acts on it.
void LiveAdsPanel::changed()
{
    rebuild();
    if (host_.onChanged)
        host_.onChanged();
}

void LiveAdsPanel::sceneChanged()
{
    rebuild();
    if (host_.onSceneChanged)
        host_.onSceneChanged();
}

// ---- Edits ----

void LiveAdsPanel::setMaster(bool on)
{
    config_.enabled = on;
    changed();
}

void LiveAdsPanel::setAdEnabled(const QString& id, bool on)
{
    // An id that is no longer listed changes nothing, and the host is not told.
    if (LBandItem* ad = item(id)) {
        ad->enabled = on;
        changed();
    }
}

// Gives "lband" or "banner", the same strings that are stored as an ad's type, or none when the
// dialog was cancelled.
QCoro::Task<std::optional<QString>> LiveAdsPanel::_typeChoice()
{
    auto* dialog = new LiveDialog(tr("Choose ad type"));
    auto* content = new QWidget;
    auto* col = new QVBoxLayout(content);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(8);
    const struct {
        const char* value;
        QString title;
        QString line;
    } choices[] = {
        {"lband", tr("L-Band"), tr("Left strip + bottom strip. The picture is full-frame with the L baked in.")},
        {"banner", tr("Bottom Banner"), tr("A strip along the bottom only.")},
    };
    for (const auto& choice : choices) {
        auto* button = new lap::AdTypeChoice(choice.title, choice.line, content);
        button->setObjectName(QStringLiteral("type_") + QLatin1String(choice.value));
        const QString value = QLatin1String(choice.value);
        // A click on a choice is the answer itself: it closes the dialog with the value as its
        // result, so Cancel is the only action needed.
        connect(button, &QAbstractButton::clicked, dialog, [dialog, value] { dialog->close(value); });
        col->addWidget(button);
    }
    dialog->setContent(content);
    dialog->setActions({LiveDialog::quietAction(tr("Cancel"), [dialog] { dialog->close(std::nullopt); })});
    auto asking = LiveDialog::run(this, dialog);
    const std::optional<QVariant> result = co_await asking;
    // An empty result counts as no choice, so the caller does not store an empty type.
    if (!result || result->toString().isEmpty())
        co_return std::nullopt;
    co_return result->toString();
}

// Asks for the type in landscape, then for the pictures, and appends one ad per file. Giving up at
// either question adds nothing.
QCoro::Task<void> LiveAdsPanel::_add()
{
    QPointer<LiveAdsPanel> self(this);
    QString type = QStringLiteral("banner");
    if (!portrait_) {
        auto choosing = _typeChoice();
        const std::optional<QString> chosen = co_await choosing;
        if (!self || !chosen)
            co_return;
        type = *chosen;
        // Stored before the picker opens, so the choice is kept even when no picture is picked.
        config_.defaultType = type;
    }
    QStringList picked;
    // A picker given by the host takes the place of the app's own sheet.
    if (host_.pickImages) {
        auto picking = host_.pickImages(this);
        picked = co_await picking;
    } else {
        // Holding picked by reference works because the coroutine's frame stays alive while the
        // sheet is awaited below.
        auto collect = [&picked](std::vector<VideoFileItem> items) {
            for (const VideoFileItem& item : items)
                picked.append(item.path);
        };
        auto opening = UnifiedPickerSheet::open(this, PickerMode::imageOnly, true, collect);
        co_await opening;
    }
    if (!self || picked.isEmpty())
        co_return;
    for (const QString& path : picked) {
        // Empty paths and paths that are not a file are passed over; the other picks are still
        // added.
        if (path.isEmpty() || !QFileInfo(path).isFile())
            continue;
        LBandItem ad;
        // The list grows with each push, so the last part differs within one batch: two pictures
        // added to an empty list end in _0 and _1.
        ad.id = QStringLiteral("ad_%1_%2").arg(LiveIds::nextMicros()).arg(config_.items.size());
        ad.filePath = path;
        ad.name = pathDisplayName(path);
        // The ad gets its own copy of the shared times, so it has values to start from when
        // separate times are turned on. Moving the shared sliders later does not alter it.
        ad.repeatTimeSec = config_.gapSec;
        ad.stayTimeSec = config_.staySec;
        ad.type = type;
        ad.enabled = true;
        ad.stretchWidth = true;
        config_.items.push_back(std::move(ad));
    }
    // Once for the whole batch, so several pictures cause one rebuild and one call to the host.
    changed();
}

QCoro::Task<void> LiveAdsPanel::_changeType(QString id)
{
    QPointer<LiveAdsPanel> self(this);
    const LBandItem* ad = item(id);
    if (!ad || locked_)
        co_return;
    // Any type other than "banner" is treated as an L-Band, the same reading as showsAsBanner()
    // uses in landscape. The direction is settled before the question, so the answer applies to
    // what the text promised.
    const bool toBanner = ad->type != QLatin1String("banner");
    const QString title = tr("Change to %1?").arg(toBanner ? tr("Bottom Banner") : tr("L-Band"));
    const QString message = toBanner ? tr("This ad will show as a strip along the bottom.")
                                     : tr("This ad will show as an L: a left strip and a bottom strip. The picture "
                                          "should be full-frame with the L baked in.");
    auto asking = LiveDialog::confirm(this, title, message, tr("Change"));
    const bool yes = co_await asking;
    if (!self || !yes)
        co_return;
    // The pointer from before the wait may be stale by now; an ad deleted meanwhile is left alone.
    if (LBandItem* still = item(id)) {
        still->type = toBanner ? QStringLiteral("banner") : QStringLiteral("lband");
        changed();
    }
}

// Reads a typed time. Text that is not a number, zero and negative values give none, while a
// number past either limit is moved to that limit. The decimal mark is a point whatever the
// locale: " 5.5 " is read as 5.5 before the limits apply, and "5,5" is refused.
std::optional<double> LiveAdsPanel::secondsFrom(const QString& typed)
{
    bool ok = false;
    const double value = typed.trimmed().toDouble(&ok);
    // toDouble also reads "nan" and "inf".
    if (!ok || !std::isfinite(value) || value <= 0)
        return std::nullopt;
    return std::clamp(value, kMinSeconds, kMaxSeconds);
}

// Asks for a time in seconds. None means cancelled or not usable as a time; the caller treats both
// as no change.
QCoro::Task<std::optional<double>> LiveAdsPanel::_promptSeconds(QString title, double current)
{
    auto* dialog = new LiveDialog(tr("%1 (seconds)").arg(title));
    auto* content = new QWidget;
    auto* col = new QVBoxLayout(content);
    col->setContentsMargins(0, 0, 0, 0);
    auto* field = new LiveDialogField(LiveDialog::fieldDecoration(QStringLiteral("5"), QString(), QStringLiteral("s")),
                                      LiveDialog::fieldTextStyle(14), content);
    field->setObjectName(QStringLiteral("secondsField"));
    QLineEdit* edit = field->lineEdit();
    // The field starts from the rounded time: a stored 2.4 is offered as "2", and OK without
    // typing then returns 2, provided the limits allow it.
    edit->setText(lap::wholeSeconds(current));
    edit->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    col->addWidget(field);
    dialog->setContent(content);
    dialog->setActions({LiveDialog::quietAction(tr("Cancel"), [dialog] { dialog->close(std::nullopt); }),
                        LiveDialog::primaryAction(tr("OK"), [dialog, edit] { dialog->close(edit->text()); })});
    // Enter in the field closes with the text just as OK does.
    connect(edit, &QLineEdit::returnPressed, dialog, [dialog, edit] { dialog->close(edit->text()); });
    auto asking = LiveDialog::run(this, dialog);
    // Done after run() has been called and before the wait, so the number is selected and typing
    // replaces it.
    edit->setFocus();
    edit->selectAll();
    const std::optional<QVariant> result = co_await asking;
    if (result) {
        // The field's editing state outlives the closing animation a moment.
        QPointer<QLineEdit> typed(edit);
        // The timer has no context object; the QPointer alone covers a field that was deleted with
        // its dialog during the 400 ms.
        QTimer::singleShot(lap::kFieldReleaseMs, [typed] {
            if (typed)
                typed->clearFocus();
        });
    }
    // Cancel gives no result at all, while a close without a value may give an invalid one;
    // neither is a number to parse.
    if (!result || !result->isValid())
        co_return std::nullopt;
    co_return secondsFrom(result->toString());
}

// One question for both times of an ad: gap picks repeatTimeSec, otherwise stayTimeSec. The
// present value is read before the dialog opens and the new one is written to the ad found afresh
// after it.
QCoro::Task<void> LiveAdsPanel::_askTime(QString id, bool gap)
{
    QPointer<LiveAdsPanel> self(this);
    const LBandItem* ad = item(id);
    if (!ad || locked_)
        co_return;
    auto asking = _promptSeconds(gap ? tr("Gap Time") : tr("Show Time"), gap ? ad->repeatTimeSec : ad->stayTimeSec);
    const std::optional<double> seconds = co_await asking;
    if (!self || !seconds)
        co_return;
    if (LBandItem* still = item(id)) {
        (gap ? still->repeatTimeSec : still->stayTimeSec) = *seconds;
        changed();
    }
}

void LiveAdsPanel::_move(const QString& id, int by)
{
    const int from = placeOf(id);
    const int to = from + by;
    // An unknown id gives from = -1 and stops here, as does a step past either end.
    if (locked_ || from < 0 || to < 0 || to >= int(config_.items.size()))
        return;
    LBandItem ad = std::move(config_.items[std::size_t(from)]);
    // The target needs no correction after the erase. Moving A by +1 in [A, B, C] has from = 0 and
    // to = 1: the erase leaves [B, C], and inserting at 1 gives [B, A, C].
    config_.items.erase(config_.items.begin() + from);
    config_.items.insert(config_.items.begin() + to, std::move(ad));
    changed();
}

QCoro::Task<void> LiveAdsPanel::_delete(QString id)
{
    QPointer<LiveAdsPanel> self(this);
    const LBandItem* ad = item(id);
    if (!ad)
        co_return;
    const QString message = QStringLiteral("\"%1\"").arg(ad->name) + tr(" is removed from every scene.");
    auto asking = LiveDialog::confirm(this, tr("Delete this ad?"), message, tr("Delete"));
    const bool yes = co_await asking;
    if (!self || !yes)
        co_return;
    // Looked up only after the answer, since the list may have changed while the question was
    // open; an earlier place could erase another ad.
    const int at = placeOf(id);
    if (at < 0)
        co_return;
    // Its id stays in overlayIds and in the scenes' hidden lists, where it matches nothing.
    config_.items.erase(config_.items.begin() + at);
    // Deleting the previewed ad also stops its countdown, which would otherwise go on rebuilding
    // the cards for an ad that has none.
    if (previewId_ == id) {
        previewId_.reset();
        countdown_.reset();
    }
    changed();
}

// Flips the ad in this scene's hidden list and leaves its own enabled switch alone, so other
// scenes are not affected. That makes it a change of the scene, not of the config.
void LiveAdsPanel::_toggleHiddenHere(const QString& id)
{
    LiveScene* here = scene();
    if (!here)
        return;
    if (!here->hiddenAds.removeAll(id))
        here->hiddenAds.append(id);
    sceneChanged();
}

// ---- Preview ----

void LiveAdsPanel::_preview(const QString& id)
{
    if (locked_)
        return;
    // The host is given an index into this list, not the card's place: if the cards are A, B, C
    // and the list holds A and C, then C is index 1 although its card is at place 2. An ad missing
    // from the list is not previewed.
    const std::vector<const LBandItem*> shown = _engineList();
    const auto at = std::find_if(shown.begin(), shown.end(), [&](const LBandItem* ad) { return ad->id == id; });
    if (at == shown.end())
        return;
    double seconds = config_.advanced ? (*at)->stayTimeSec : config_.staySec;
    // A stored time that is zero, negative or not finite would give no preview to count down, so
    // the fallback is used.
    if (!std::isfinite(seconds) || seconds <= 0)
        seconds = kPreviewFallbackSec;
    if (host_.onPreview)
        host_.onPreview(int(at - shown.begin()), int(std::llround(seconds * 1000)));
    // The old countdown goes before the new one starts; two at once would take two seconds off per
    // second.
    countdown_.reset();
    previewId_ = id;
    // Rounded up, so a part of a second still counts: 2.5 s is sent to the host as 2500 ms and the
    // chip starts at 3.
    secondsLeft_ = int(std::ceil(seconds));
    QPointer<LiveAdsPanel> self(this);
    countdown_ = LivePollClock::every(1000, [self] {
        if (self)
            self->tick();
    });
    // Only the view is rebuilt. A preview stores nothing in the config, so onChanged is not
    // called.
    rebuild();
}

// Runs inside the ticker's own callback, once a second. From 3 the chip shows 3, 2 and 1, and the
// third tick ends the preview and brings the plain label back.
void LiveAdsPanel::tick()
{
    if (--secondsLeft_ <= 0) {
        secondsLeft_ = 0;
        previewId_.reset();
        // Dropped after this tick has returned.
        std::shared_ptr<LivePollClock::Ticker> done(countdown_.release());
        // The empty lambda does nothing but own the ticker, which is destroyed along with it on a
        // later turn of the event loop.
        QTimer::singleShot(0, this, [done] {});
    }
    rebuild(true);
}

// ---- Settings ----

QCoro::Task<void> LiveAdsPanel::_openSettings()
{
    // A second dialog is refused while one is open: settings_ and settingsHolder_ can each follow
    // only one.
    if (locked_ || settings_)
        co_return;
    auto* dialog = new LiveDialog(tr("Ad settings"));
    dialog->setObjectName(QStringLiteral("adsSettingsDialog"));
    // The minimum width below is the window's less 96 px, kept within 0 and 360: a 400 px window
    // gives 304 and a 500 px window gives the full 360.
    auto* holder = new QWidget;
    holder->setObjectName(QStringLiteral("adsSettingsBody"));
    // The column is as wide as the dialog gives, at most its own width on a narrow window.
    holder->setMinimumWidth(std::min(lap::kSettingsWidth, std::max(0, window()->width() - 96)));
    // The layout installs itself on the holder, which then owns it; refillSettings() reaches it
    // through layout().
    new QVBoxLayout(holder);
    holder->layout()->setContentsMargins(0, 0, 0, 0);
    settings_ = dialog;
    // Both pointers are set before the first fill, because refillSettings() does nothing without
    // the holder.
    settingsHolder_ = holder;
    refillSettings();
    dialog->setContent(holder);
    // The result carries nothing, as the settings take effect while the dialog is open and there
    // is no set of edits to accept or drop.
    dialog->setActions({LiveDialog::primaryAction(tr("Done"), [dialog] { dialog->close(QVariant()); })});
    QPointer<LiveAdsPanel> self(this);
    auto showing = LiveDialog::run(this, dialog);
    co_await showing;
    if (!self)
        co_return;
    // Cleared once the dialog has closed, so it can be opened again and later rebuilds do not fill
    // a dialog on its way out.
    settings_.clear();
    settingsHolder_.clear();
}

// Swaps the holder's content for a fresh settingsBody(), so the dialog stays open while its rows
// change, for example when the two sliders come or go with the separate times.
void LiveAdsPanel::refillSettings()
{
    if (!settingsHolder_)
        return;
    QLayout* layout = settingsHolder_->layout();
    while (QLayoutItem* old = layout->takeAt(0)) {
        if (QWidget* w = old->widget()) {
            // Hidden at once because its deletion waits for the event loop; until then it would be
            // drawn along with the new content.
            w->hide();
            w->deleteLater();
        }
        // takeAt hands over the layout item but not the widget in it, so the item is deleted
        // separately.
        delete old;
    }
    layout->addWidget(settingsBody());
    settingsHolder_->adjustSize();
    if (settings_)
        settings_->updateGeometry();
}

QWidget* LiveAdsPanel::settingsBody()
{
    const ZqColors& c = ZqColors::of(this);
    auto* body = new QWidget(settingsHolder_);
    auto* col = new QVBoxLayout(body);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(4);
    // The switch's new state is ignored: the steps flip the stored value when they run, and the
    // refill then draws the switches from it.
    auto later = [this](std::function<void()> step) {
        // A switch must not be deleted inside its own signal.
        return [this, step = std::move(step)](bool) { QTimer::singleShot(0, this, step); };
    };
    if (const LiveScene* here = scene())
        col->addWidget(lap::adsSwitchRow(QStringLiteral("sceneAds"), tr("Show ads in this scene"),
                                         tr("Turn every ad off for just this scene"), !here->adsOff,
                                         later([this] {
                                             // Asked for again because the step runs after the
                                             // signal has returned, when the current scene may be
                                             // another or none.
                                             if (LiveScene* still = scene()) {
                                                 still->adsOff = !still->adsOff;
                                                 sceneChanged();
                                             }
                                         }),
                                         body));
    col->addWidget(lap::adsSwitchRow(QStringLiteral("advanced"), tr("Different time for each ad"),
                                     tr("Each ad keeps its own gap and show time"), config_.advanced, later([this] {
                                         config_.advanced = !config_.advanced;
                                         changed();
                                     }),
                                     body));
    // The shared times apply only while the ads have none of their own, so the sliders disappear
    // with separate times on.
    if (!config_.advanced) {
        for (const bool gap : {true, false}) {
            double& value = gap ? config_.gapSec : config_.staySec;
            auto* row = new ZqSliderRow(gap ? tr("Gap") : tr("Show"), value, 1, 60, body);
            row->setObjectName(gap ? QStringLiteral("gapSlider") : QStringLiteral("showSlider"));
            // 59 divisions from 1 to 60 put the stops one second apart.
            row->setDivisions(59);
            row->setValueText(lap::wholeSeconds(value) + QStringLiteral("s"));
            // During the drag only the stored value and the row's text change. A rebuild here
            // would replace the slider under the user's hand.
            connect(row, &ZqSliderRow::changed, this, [this, row, gap](double v) {
                double& stored = gap ? config_.gapSec : config_.staySec;
                stored = std::round(v);
                row->setValueText(lap::wholeSeconds(stored) + QStringLiteral("s"));
            });
            // Saved once, when the drag ends.
            connect(row, &ZqSliderRow::changeEnd, this, [this](double) {
                // Put off by one turn because changed() refills the dialog and so replaces the row
                // whose signal is still running.
                QTimer::singleShot(0, this, [this] { changed(); });
            });
            col->addWidget(row);
        }
    }
    col->addWidget(lap::adsSwitchRow(QStringLiteral("animate"), tr("Reveal animation"),
                                     tr("Ads ease in instead of snapping"), config_.animate, later([this] {
                                         config_.animate = !config_.animate;
                                         changed();
                                     }),
                                     body));
    col->addWidget(lap::adsSwitchRow(QStringLiteral("shrinkLogo"), tr("Shrink logo with ads"),
                                     tr("Logo scales down with the video when an ad shows"), config_.shrinkLogo,
                                     later([this] {
                                         config_.shrinkLogo = !config_.shrinkLogo;
                                         changed();
                                     }),
                                     body));
    col->addWidget(lap::adsSwitchRow(QStringLiteral("shrinkStamp"), tr("Shrink time with ads"), QString(),
                                     config_.shrinkStamp, later([this] {
                                         config_.shrinkStamp = !config_.shrinkStamp;
                                         changed();
                                     }),
                                     body));
    col->addSpacing(6);
    col->addWidget(lap::adsLabel(tr("Banner position"), ZqText::label(c).sized(13), body));
    // Any stored position other than "top" is shown as the bottom.
    const bool top = config_.bannerPos == QLatin1String("top");
    auto* position = new ZqSegmented({{QStringLiteral("bottom"), tr("Bottom")}, {QStringLiteral("top"), tr("Top")}},
                                     top ? QStringLiteral("top") : QStringLiteral("bottom"), body);
    position->setObjectName(QStringLiteral("bannerPos"));
    connect(position, &ZqSegmented::tapped, this, [this](const QVariant& v) {
        const QString pos = v.toString();
        // Delayed like the switches, as the rebuild replaces the control that sent the tap; the
        // position is copied so it outlasts the signal's argument.
        QTimer::singleShot(0, this, [this, pos] {
            config_.bannerPos = pos;
            changed();
        });
    });
    col->addWidget(position);
    return body;
}
