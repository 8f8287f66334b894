/*
 * Builds the logo panel's widgets from the graphics' logo state and passes clicks on to
 * LiveLogoActions. The widgets are not updated one by one: a change replaces the whole body, and
 * rebuild() fills the new one with either the empty view or the logo and its placement. The
 * graphics' own signal rebuilds without a test, while the studio's more general signal does so
 * only if viewKey() differs from the key of the last build. An action changes the state, the
 * state's signal comes back here, and the new body shows the result.
 */
#include "app/screens/live_studio/graphics/live_logo_panel.h"

#include "app/config/zq_colors.h"
#include "app/screens/live_studio/base/desk_kit.h"
#include "app/screens/live_studio/graphics/live_channel_graphics.h"
#include "app/screens/live_studio/graphics/live_logo_actions.h"
#include "app/screens/live_studio/graphics/live_panel_parts.h"
#include "app/screens/live_studio/graphics/live_position_card.h"
#include "app/screens/live_studio/base/live_studio.h"
#include "app/screens/live_studio/base/live_studio_state.h"
#include "app/utils/logged_task.h"
#include "app/widgets/desk/zq_button.h"
#include "app/widgets/desk/zq_empty.h"
#include "app/widgets/desk/zq_section.h"
#include "app/widgets/desk/zq_switch.h"
#include "app/widgets/desk/zq_switch_row.h"
#include "app/widgets/desk/zq_tag.h"

#include <qcoro/qcorotask.h>

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QVBoxLayout>

LiveLogoPanel::LiveLogoPanel(LiveChannelGraphics* graphics, QWidget* parent)
    : QWidget(parent)
    , graphics_(graphics)
    , actions_(LiveLogoActions::of(graphics))
{
    setObjectName(QStringLiteral("liveLogoPanel"));
    column_ = new QVBoxLayout(this);
    column_->setContentsMargins(0, 0, 0, 0);
    if (graphics_) {
        connect(graphics_, &LiveChannelGraphics::changed, this, &LiveLogoPanel::rebuild);
        // The studio is connected only if it exists at this moment; one that appears later is not
        // picked up here.
        if (LiveStudio* screen = graphics_->screen())
            connect(screen, &LiveStudio::studioChanged, this, &LiveLogoPanel::rebuildIfChanged);
    }
    // The signals report only later changes, so the first body is built by hand. Without graphics
    // it stays empty.
    rebuild();
}

// Joins the values that decide the panel's look into one string. A new value shown by the panel
// must be added here too, or a change arriving only through studioChanged would leave the old view
// standing.
QString LiveLogoPanel::viewKey() const
{
    if (!graphics_ || !graphics_->screen())
        return {};
    const LiveStudioState& s = graphics_->screen()->state();
    const LiveLogoState& l = graphics_->logo;
    // Flags become 0 or 1, and the separator is a control character that is unlikely in a path, so
    // neighbouring fields do not run together. A visible picture off air starts with its path,
    // then 0, 0 and 1 for clip, key and visible. The edited scene's id makes a scene change
    // rebuild the placement part.
    return QStringList{l.logoPath.value_or(QString()), QString::number(l.logoIsVideo), QString::number(l.logoChroma),
                       QString::number(l.logoVisible), QString::number(l.logoPerScene), QString::number(s.onAir),
                       QString::number(s.studioPc()), s.editScene() ? s.editScene()->id : QString()}
        .join(QLatin1Char('\x1f'));
}

void LiveLogoPanel::rebuildIfChanged()
{
    if (viewKey() != shownKey_)
        rebuild();
}

void LiveLogoPanel::rebuild()
{
    // This comes first because the add functions use body_ as the parent of their widgets. A
    // rebuild can start inside the toggled signal of a switch in the old body, so that body has to
    // outlive the signal.
    QVBoxLayout* col = LivePanelParts::swapBody(body_, this, column_);
    // The key is stored before the early return, so a panel without a studio remembers the empty
    // key and is not rebuilt again for the same state.
    shownKey_ = viewKey();
    // actions_ is a plain pointer to a child of the graphics. It is valid only while graphics_ is,
    // which is why graphics_ is tested first.
    if (!graphics_ || !graphics_->screen() || !actions_)
        return;
    if (graphics_->logo.logoPath) {
        addLogo(col);
        addPlacement(col);
    } else {
        addEmpty(col);
    }
    col->addStretch(1);
}

void LiveLogoPanel::addEmpty(QVBoxLayout* col)
{
    auto* empty = new ZqEmpty(ZqIcon::Glyph::image, tr("No logo yet"), body_);
    empty->setObjectName(QStringLiteral("liveLogoEmpty"));
    auto* choose = new ZqButton(tr("Choose logo"), empty);
    choose->setObjectName(QStringLiteral("liveLogoChoose"));
    choose->setPrimary(true);
    choose->setIcon(ZqIcon::Glyph::add);
    // The lock is set when the body is built. It follows the show because onAir is part of
    // viewKey(), and pickLogo tests it once more on the click.
    choose->setEnabled(!actions_->live());
    // The panel can outlive the graphics and with it the actions, so the click handler holds a
    // guarded pointer instead of using actions_.
    QPointer<LiveLogoActions> actions(actions_);
    connect(choose, &QAbstractButton::clicked, this, [this, actions] {
        if (actions)
            runLogged(actions->pickLogo(this), "[LiveLogoPanel] pickLogo");
    });
    empty->setAction(choose);
    col->addWidget(empty);
}

QWidget* LiveLogoPanel::thumb(QWidget* parent) const
{
    const LiveLogoState& l = graphics_->logo;
    const ZqColors& c = ZqColors::of(parent);
    auto* frame = new QLabel(parent);
    frame->setObjectName(QStringLiteral("liveLogoThumb"));
    frame->setFixedSize(kThumbSide, kThumbSide);
    frame->setAlignment(Qt::AlignCenter);
    frame->setStyleSheet(QStringLiteral("background:%1;border:1px solid %2;border-radius:6px;")
                             .arg(DeskKit::css(c.panelHi), DeskKit::css(c.border)));
    // The 1 px border takes one pixel on each side, so 56 leaves 54 for the picture.
    const QSize inner(kThumbSide - 2, kThumbSide - 2);
    // A clip's file is not loaded as a picture; the null pixmap leads it to the symbol below.
    QPixmap picture = l.logoIsVideo ? QPixmap() : LivePanelParts::coverPixmap(l.logoPath.value_or(QString()), inner);
    if (picture.isNull()) {
        // A clip (or a picture that cannot be read) shows the movie symbol.
        picture = QPixmap(inner);
        // A new QPixmap has undefined content, so it is cleared before the symbol is drawn on it.
        picture.fill(Qt::transparent);
        QPainter p(&picture);
        p.setRenderHint(QPainter::Antialiasing);
        // The play symbol stands for a clip and the image symbol for a picture that did not load.
        // The painter ends with this block, before the label receives the pixmap.
        ZqIcon(l.logoIsVideo ? ZqIcon::Glyph::play : ZqIcon::Glyph::image)
            .paint(p, QRectF(QPointF(0, 0), QSizeF(inner)), 24, QColor::fromRgba(c.textMuted));
    }
    frame->setPixmap(picture);
    return frame;
}

void LiveLogoPanel::addLogo(QVBoxLayout* col)
{
    const LiveLogoState& l = graphics_->logo;
    const ZqColors& c = ZqColors::of(this);
    // Read once for both buttons, so that they are locked together. The show switch stays usable
    // while live.
    const bool live = actions_->live();
    QPointer<LiveLogoActions> actions(actions_);
    auto* section = new ZqSection(QString(), body_);
    auto* row = new QWidget(section);
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(10);
    line->addWidget(thumb(row));
    auto* words = new QVBoxLayout;
    words->setSpacing(4);
    auto* kind = new QLabel(l.logoIsVideo ? tr("Animated logo") : tr("Image logo"), row);
    kind->setObjectName(QStringLiteral("liveLogoKind"));
    kind->setStyleSheet(QStringLiteral("font-weight:600;font-size:13px;color:%1;").arg(DeskKit::css(c.text)));
    words->addWidget(kind);
    auto* tags = new QHBoxLayout;
    tags->setSpacing(4);
    auto* state = new ZqTag(l.logoVisible ? tr("ON") : tr("OFF"), l.logoVisible ? ZqTone::red : ZqTone::neutral, row);
    state->setObjectName(QStringLiteral("liveLogoState"));
    tags->addWidget(state);
    // Both flags are needed, since a stored picture may still carry the chroma flag.
    if (l.logoIsVideo && l.logoChroma) {
        auto* green = new ZqTag(tr("GREEN REMOVED"), ZqTone::green, row);
        green->setObjectName(QStringLiteral("liveLogoGreen"));
        tags->addWidget(green);
    }
    tags->addStretch(1);
    words->addLayout(tags);
    line->addLayout(words, 1);
    auto* shown = new ZqSwitch(l.logoVisible, row);
    shown->setObjectName(QStringLiteral("liveLogoVisible"));
    // The toggle goes through setLogoVisible, whose change signal rebuilds this panel; the ON or
    // OFF tag is therefore not touched here.
    connect(shown, &ZqSwitch::toggled, this, [actions](bool on) {
        if (actions)
            actions->setLogoVisible(on);
    });
    line->addWidget(shown, 0, Qt::AlignTop);
    section->addChild(row);

    auto* buttons = new QWidget(section);
    auto* buttonRow = new QHBoxLayout(buttons);
    buttonRow->setContentsMargins(0, 0, 0, 0);
    buttonRow->setSpacing(6);
    auto* change = new ZqButton(tr("Change"), buttons);
    change->setObjectName(QStringLiteral("liveLogoChange"));
    change->setIcon(ZqIcon::Glyph::image);
    change->setSmall(true);
    change->setEnabled(!live);
    connect(change, &QAbstractButton::clicked, this, [this, actions] {
        if (actions)
            runLogged(actions->pickLogo(this), "[LiveLogoPanel] pickLogo");
    });
    buttonRow->addWidget(change);
    // Only a clip has a composite to key. The editor gets this panel as its context, as the picker
    // does.
    if (l.logoIsVideo) {
        auto* shade = new ZqButton(tr("Green shade"), buttons);
        shade->setObjectName(QStringLiteral("liveLogoGreenShade"));
        shade->setIcon(ZqIcon::Glyph::eyedropper);
        shade->setSmall(true);
        shade->setEnabled(!live);
        connect(shade, &QAbstractButton::clicked, this, [this, actions] {
            if (actions)
                runLogged(actions->openGreenShade(this), "[LiveLogoPanel] openGreenShade");
        });
        buttonRow->addWidget(shade);
    }
    buttonRow->addStretch(1);
    section->addChild(buttons);
    col->addWidget(section);
}

void LiveLogoPanel::addPlacement(QVBoxLayout* col)
{
    // In this mode the position card takes the place of the switch, and the return keeps the two
    // from showing together. studioPc() is part of viewKey(), so a change of mode swaps them.
    if (graphics_->screen()->state().studioPc()) {
        col->addWidget(new LivePositionCard(graphics_, QStringLiteral("logo"), false, body_));
        return;
    }
    auto* section = new ZqSection(tr("Placement"), body_);
    auto* perScene = new ZqSwitchRow(tr("Position per scene"), graphics_->logo.logoPerScene, section);
    perScene->setObjectName(QStringLiteral("liveLogoPerScene"));
    perScene->setIcon(ZqIcon::Glyph::layers);
    QPointer<LiveLogoActions> actions(actions_);
    // The handler captures no widget, because setLogoPerScene triggers a rebuild that replaces
    // this switch.
    connect(perScene, &ZqSwitchRow::toggled, this, [actions](bool on) {
        if (actions)
            actions->setLogoPerScene(on);
    });
    section->addChild(perScene);
    col->addWidget(section);
}
