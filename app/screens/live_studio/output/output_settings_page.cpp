/*
 * Shows the output choices as a page over the studio and writes edits straight to the studio
 * state, the output or the stream targets; the back button only closes the page. No copy of the
 * settings is kept: each change signal asks for a rebuild, which throws the body away and builds
 * it from the current state. Requests are gathered through pending_, so several changes in a row
 * give one rebuild. On air the controls are dimmed and disabled. The Facebook card is the
 * exception to the rebuilding and is carried from body to body.
 */
#include "app/screens/live_studio/output/output_settings_page.h"

#include "app/config/zq_colors.h"
#include "app/screens/live_studio/base/desk_kit.h"
#include "app/screens/live_studio/base/live_studio.h"
#include "app/screens/live_studio/base/live_studio_state.h"
#include "app/screens/live_studio/output/live_output.h"
#include "app/screens/live_studio/output/platform_mark.h"
#include "app/screens/live_studio/output/secret_field.h"
#include "app/screens/live_studio/output/stream_targets.h"
#include "app/services/live_appearance.h"
#include "app/widgets/desk/zq_icon.h"
#include "app/widgets/desk/zq_tile.h"
#include "app/widgets/flow_layout.h"
#include "app/widgets/navigator.h"

#include <qcoro/qcorotask.h>

#include <QComboBox>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

// Builds the lasting frame, the bar and the scroll area; later rebuilds replace only what sits in
// holder_. The page keeps a reference to the output, which must therefore outlive it.
OutputSettingsPage::OutputSettingsPage(LiveOutput& output, QWidget* parent) : QWidget(parent), output_(output)
{
    setObjectName(QStringLiteral("outputSettingsPage"));
    // A QWidget subclass does not paint a stylesheet background without this.
    setAttribute(Qt::WA_StyledBackground, true);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("outputSettingsBar"));
    auto* line = new QHBoxLayout(bar);
    line->setContentsMargins(8, 6, 16, 6);
    auto* back = new QToolButton(bar);
    back->setObjectName(QStringLiteral("saveAndBack"));
    // The doubled ampersand shows as one; a single one would mark a keyboard shortcut.
    back->setText(QStringLiteral("\u2190  Save && Back"));
    back->setToolButtonStyle(Qt::ToolButtonTextOnly);
    back->setCursor(Qt::PointingHandCursor);
    connect(back, &QToolButton::clicked, this, [this] {
        // The empty result only ends the wait in open, which does not read it.
        if (Navigator* nav = Navigator::of(this))
            nav->popWithResult(this, QVariant());
    });
    line->addWidget(back);
    auto* title = new QLabel(QStringLiteral("Output settings"), bar);
    title->setObjectName(QStringLiteral("outputSettingsTitle"));
    line->addWidget(title, 1);
    column->addWidget(bar);
    auto* scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    // The body takes the width of the view, so with the horizontal bar off the long hints wrap
    // instead of running out of sight.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* inner = new QWidget(scroll);
    inner->setObjectName(QStringLiteral("outputSettingsScrollBody"));
    holder_ = new QVBoxLayout(inner);
    holder_->setContentsMargins(20, 12, 20, 24);
    scroll->setWidget(inner);
    column->addWidget(scroll, 1);
    // The body shows values from the output, the targets and the colours, so a change in any of
    // the three makes it stale.
    connect(&output, &LiveOutput::changed, this, [this] { rebuildLater(); });
    connect(&output.targets(), &StreamTargets::changed, this, [this] { rebuildLater(); });
    connect(&LiveAppearance::instance(), &LiveAppearance::changed, this, [this] { rebuildLater(); });
    // The first build is made directly, so the page is not empty until a timer fires.
    rebuild();
}

// Pushes the page and waits until it is closed. Without an output, a screen or a navigator nothing
// happens.
QCoro::Task<void> OutputSettingsPage::open(LiveOutput* output)
{
    // The output may go away while the page is open, so it is reached through a guard after the
    // wait.
    QPointer<LiveOutput> self(output);
    LiveStudio* screen = output ? output->screen() : nullptr;
    Navigator* nav = screen ? Navigator::of(screen) : nullptr;
    if (!nav)
        co_return;
    // Full screen is left first, and the studio is told, so that it lays itself out normally
    // beneath the page.
    if (screen->state().fullScreen) {
        screen->state().fullScreen = false;
        emit screen->studioChanged();
    }
    auto* page = new OutputSettingsPage(*output);
    auto shown = nav->pushForResult(page);
    co_await shown;
    // The studio refreshes once after closing, to take up what was changed on the page.
    if (self && self->screen())
        emit self->screen()->studioChanged();
}

// Without a screen the page counts as off air.
bool OutputSettingsPage::onAir() const
{
    return output_.screen() && output_.screen()->state().onAir;
}

// Puts the rebuild off to the next turn of the event loop. Requests often come from a widget
// inside the body, which rebuild deletes, so running it at once would destroy the sender in its
// own handler. A tap that raises changed and also calls refresh still gives one rebuild.
void OutputSettingsPage::rebuildLater()
{
    if (pending_)
        return;
    pending_ = true;
    // With the page as context, the timer is dropped if the page is deleted first.
    QTimer::singleShot(0, this, [this] {
        // Cleared before the rebuild, so a change raised during building asks for another one
        // instead of being lost.
        pending_ = false;
        rebuild();
    });
}

// The order matters: the Facebook card is moved out to the page, the old body is deleted, the new
// one is built and may take the card back, and a card still lying directly on the page is deleted.
void OutputSettingsPage::rebuild()
{
    const ZqColors& c = ZqColors::of(this);
    // The back action is words in the accent, which reads under 4.5:1 on the light page:
    // the kit's accent for small words. The key's eye takes the page's muted ink, not the
    // app's, which can be dark on the dark studio.
    setStyleSheet(QStringLiteral("#outputSettingsPage, #outputSettingsScrollBody { background: %1; }"
                                 "#outputSettingsBar { background: %2; border-bottom: 1px solid %3; }"
                                 "#outputSettingsTitle { font-size: 16px; font-weight: 600; color: %4; }"
                                 "#saveAndBack { border: none; font-size: 13px; font-weight: 600; color: %5; padding: 6px; }"
                                 "#keyEye { border: none; color: %6; }")
                      .arg(DeskKit::css(c.bg), DeskKit::css(c.panel), DeskKit::css(c.border), DeskKit::css(c.text),
                           DeskKit::css(c.accentInk), DeskKit::css(c.textMuted)));
    // Taps inside the body only ask for a later rebuild, so the old body can go now.
    if (fbCard_)
        fbCard_->setParent(this);
    // A card left inside would be deleted with the body. On the first build the pointer is null,
    // and deleting null does nothing.
    delete body_.data();
    body_ = settingsInspector();
    holder_->addWidget(body_);
    // A card the new body did not take back belongs to a platform no longer chosen.
    if (fbCard_ && fbCard_->parentWidget() == this)
        delete fbCard_.data();
}

// A typed title is shown trimmed once the channel is connected, so "  Match day " reads "Match
// day" and spaces alone count as no title. Otherwise the text promises title and thumbnail only
// while titles are available, and the stream key when they are not.
QString OutputSettingsPage::youtubeSetupSubtitle(bool connected, const QString& title, bool titlesAvailable)
{
    if (connected) {
        if (!title.trimmed().isEmpty())
            return title.trimmed();
        return titlesAvailable ? QStringLiteral("Set title, description and thumbnail")
                               : QStringLiteral("Channel connected \u2014 your stream key is ready");
    }
    return titlesAvailable ? QStringLiteral("Connect your channel and set title, thumbnail")
                           : QStringLiteral("Connect your channel to get your stream key");
}

// Disables and dims a control while on air and hands it back for adding to a layout. It never
// undoes this: off air the controls are built anew, and the reused Facebook card is reset by its
// caller.
QWidget* OutputSettingsPage::locked(QWidget* control) const
{
    if (onAir()) {
        control->setEnabled(false);
        auto* dim = new QGraphicsOpacityEffect(control);
        dim->setOpacity(kLockedOpacity);
        control->setGraphicsEffect(dim);
    }
    return control;
}

// The label has no parent yet; the layout it is added to takes it over.
QWidget* OutputSettingsPage::caption(const QString& text)
{
    auto* label = new QLabel(text);
    label->setStyleSheet(QStringLiteral("font-size: 11px; font-weight: 600; color: %1;")
                             .arg(DeskKit::css(ZqColors::of(this).textMuted)));
    return label;
}

// Builds a caption with chips beside it. The handler receives only the chip's index, so the order
// of the chips and the meaning the handler gives to 0 and 1 must be changed together.
QWidget* OutputSettingsPage::settingRow(const QString& text, const QList<std::pair<QString, bool>>& chips,
                                        std::function<void(int)> tapped)
{
    auto* row = new QWidget;
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(8);
    QWidget* label = caption(text);
    label->setFixedWidth(kCaptionWidth);
    // Aligned to the top, so the caption stays level with the first line when the chips wrap.
    line->addWidget(label, 0, Qt::AlignTop | Qt::AlignLeft);
    auto* chipsBox = new QWidget(row);
    auto* flow = new FlowLayout(chipsBox, 6, 6);
    flow->setContentsMargins(0, 0, 0, 0);
    // Read once for the whole row; the chips' handlers use this value as long as this body lives.
    const bool live = onAir();
    for (int i = 0; i < chips.size(); ++i) {
        QAbstractButton* chip = DeskKit::chip(chips[i].first, chips[i].second,
                                              [tapped, i, live] {
                                                  if (!live && tapped)
                                                      tapped(i);
                                              },
                                              chipsBox);
        // Named after its text, for example chip_720p, so a new wording also changes the name it
        // is found by.
        chip->setObjectName(QStringLiteral("chip_") + chips[i].first);
        flow->addWidget(chip);
    }
    line->addWidget(chipsBox, 1);
    return locked(row);
}

QWidget* OutputSettingsPage::cameraQualityButton()
{
    auto* tile = new ZqTile(QStringLiteral("Camera & Quality"));
    tile->setObjectName(QStringLiteral("cameraQualityButton"));
    tile->setSubtitle(output_.qualitySubtitle());
    tile->setIcon(ZqIcon(ZqIcon::Glyph::settings));
    tile->setTappable(!onAir());
    QPointer<OutputSettingsPage> self(this);
    LiveOutput* output = &output_;
    // The tile is the context, so the connection ends with the body. On air is asked again at the
    // click, because setTappable was decided when the tile was built.
    connect(tile, &ZqTile::clicked, tile, [self, output] {
        if (self && !self->onAir())
            Q_UNUSED(output->openCameraQuality(self));
    });
    return locked(tile);
}

// Builds the whole body from the current state without a parent; rebuild places it in holder_.
// Without a screen it shows streaming, landscape and 720p. Record mode swaps the destination part
// for a short note, as a recording needs no address or key.
QWidget* OutputSettingsPage::settingsInspector()
{
    auto* body = new QWidget;
    body->setObjectName(QStringLiteral("settingsInspector"));
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    LiveStudio* screen = output_.screen();
    LiveOutput* output = &output_;
    const bool record = screen && screen->state().recordMode;
    const bool portrait = screen && screen->state().portrait();
    const int height = screen ? screen->state().outputQuality : 720;
    QPointer<OutputSettingsPage> self(this);
    // Asked for after each tap, even if the change raises a signal of its own; pending_ merges the
    // two.
    auto refresh = [self] {
        if (self)
            self->rebuildLater();
    };
    column->addWidget(settingRow(QStringLiteral("Output"), {{QStringLiteral("Stream"), !record}, {QStringLiteral("Record"), record}},
                                 [output, refresh](int i) {
                                     output->setRecordMode(i == 1);
                                     refresh();
                                 }));
    // Guarded because the handler outlives this function and the studio could be gone at the tap.
    QPointer<LiveStudio> studio(screen);
    column->addWidget(settingRow(QStringLiteral("Orientation"),
                                 {{QStringLiteral("16:9"), !portrait}, {QStringLiteral("9:16"), portrait}},
                                 [studio, refresh](int i) {
                                     if (studio)
                                         Q_UNUSED(studio->setOrientation(i == 1 ? StudioOrientation::portrait
                                                                                : StudioOrientation::landscape));
                                     refresh();
                                 }));
    // Any height other than 720 lights the second chip: a stored 480 would show as 1080p. A tap
    // stores exactly 720 or 1080.
    column->addWidget(settingRow(QStringLiteral("Quality"),
                                 {{QStringLiteral("720p"), height == 720}, {QStringLiteral("1080p"), height != 720}},
                                 [output, refresh](int i) {
                                     const int chosen = i == 1 ? 1080 : 720;
                                     output->setOutput([chosen](LiveStudioState& state) { state.outputQuality = chosen; });
                                     refresh();
                                 }));
    column->addWidget(cameraQualityButton());
    if (record) {
        auto* note = new QLabel(QStringLiteral("The recording is saved to your gallery when you stop."), body);
        note->setObjectName(QStringLiteral("recordNote"));
        note->setWordWrap(true);
        note->setStyleSheet(QStringLiteral("font-size: 12px; color: %1;").arg(DeskKit::css(ZqColors::of(this).textMuted)));
        column->addWidget(note);
    } else {
        addDestination(column);
    }
    // Takes up the spare height, so the rows stay together at the top on a tall page.
    column->addStretch(1);
    return body;
}

// Adds what only streaming needs: the YouTube tiles, the platform list, the Facebook card with its
// hint, and the address and key fields. The fields are filled from the targets and write each edit
// back to them, so typed text survives a rebuild. The handlers keep plain pointers to the targets
// and the output, which must outlive these widgets.
void OutputSettingsPage::addDestination(QVBoxLayout* column)
{
    LiveStudio* screen = output_.screen();
    LiveOutput* output = &output_;
    StreamTargets* t = &output_.targets();
    const bool live = onAir();
    QPointer<OutputSettingsPage> self(this);
    // Depends on the feature being available, not on the chosen platform, so the tile is also
    // there while another platform is selected.
    if (t->ytAvailable) {
        auto* setup = new ZqTile(QStringLiteral("YouTube live setup"));
        setup->setObjectName(QStringLiteral("youtubeSetupButton"));
        setup->setSubtitle(youtubeSetupSubtitle(t->ytConnected, t->ytTitle, t->ytTitlesAvailable));
        // Strong only when the subtitle is the user's own title, the case where
        // youtubeSetupSubtitle returns it.
        setup->setSubtitleStrong(t->ytConnected && !t->ytTitle.trimmed().isEmpty());
        setup->setIcon(ZqIcon(PlatformMark::icon(QStringLiteral("youtube"))));
        setup->setIconColor(kYoutubeRed);
        setup->setTappable(!live);
        connect(setup, &ZqTile::clicked, setup, [self, output] {
            if (self && !self->onAir())
                Q_UNUSED(output->openYoutubeSetup(self));
        });
        column->addWidget(locked(setup));
        // Exists only off air and with a known broadcast id, so it needs no locking.
        if (t->ytBroadcastId && !live) {
            auto* remove = new ZqTile(QStringLiteral("Delete this live from YouTube"));
            remove->setObjectName(QStringLiteral("deleteLastLiveButton"));
            remove->setSubtitle(QStringLiteral("Removes the live you just created from your channel"));
            remove->setIcon(ZqIcon(ZqIcon::Glyph::trash));
            remove->setIconColor(kWarningRed);
            remove->setTappable(true);
            connect(remove, &ZqTile::clicked, remove, [self, output] {
                if (self)
                    Q_UNUSED(output->deleteLastLive(self));
            });
            column->addWidget(remove);
        }
    }
    column->addWidget(caption(QStringLiteral("Platform")));
    auto* platforms = new QComboBox;
    platforms->setObjectName(QStringLiteral("platformDropdown"));
    for (const QString& id : StreamTargets::kPlatforms)
        platforms->addItem(StreamTargets::platformName(id), id);
    // A platform that is not in the list gives -1, which leaves the box without a selection.
    platforms->setCurrentIndex(int(StreamTargets::kPlatforms.indexOf(t->livePlatform)));
    // activated fires only when the user picks an entry, so setting the index above does not come
    // back as a platform change.
    connect(platforms, &QComboBox::activated, platforms, [self, t, platforms](int index) {
        t->onPlatformChanged(platforms->itemData(index).toString());
        if (self)
            self->rebuildLater();
    });
    column->addWidget(locked(platforms));
    if (t->livePlatform == QLatin1String("facebook")) {
        // The card comes from a hook; when none is installed the hint below still explains the way
        // by hand.
        if (output_.facebookCard) {
            ConnectCardActions actions;
            // A card reports on its loads: only a change redraws, or the page would
            // rebuild after every load.
            actions.connection = [self, t](bool connected) {
                if (t->fbConnected == connected)
                    return;
                t->fbConnected = connected;
                if (self)
                    self->rebuildLater();
            };
            // Redraws without comparing, since forgetting the link changes more than the connected
            // mark.
            actions.accessRemoved = [self, t] {
                t->forgetFacebookLink();
                if (self)
                    self->rebuildLater();
            };
            // Made once and then reused. Its callbacks hold the page and the targets, not values
            // of this build, so they stay right in later bodies.
            if (!fbCard_)
                fbCard_ = output_.facebookCard(nullptr, actions);
            if (QWidget* card = fbCard_) {
                // locked only adds dimming, so the card's effect from an earlier body is removed
                // first; otherwise it would stay dim after the broadcast.
                card->setGraphicsEffect(nullptr);
                // Switched on again for the same reason. The card is also off while the studio is
                // busy, which locked does not look at.
                card->setEnabled(!live && !(screen && screen->state().busy));
                // Adding it makes the new body its parent, which is how rebuild knows that the
                // card was taken back.
                column->addWidget(locked(card));
                // Changing a widget's parent hides it, so the card must be shown again after its
                // move.
                card->show();
            }
        }
        auto* hint = new QLabel(
            t->fbConnected ? QStringLiteral("Going live starts the live on your Facebook automatically \u2014 no stream "
                                            "key needed.")
                           : QStringLiteral("Or do it by hand: open ") + QString::fromLatin1(kFacebookProducerUrl) +
                                 QStringLiteral(", choose \"Streaming software\", turn on \"Use persistent stream key\", "
                                                "and paste the stream key below."));
        hint->setObjectName(QStringLiteral("facebookHint"));
        hint->setWordWrap(true);
        hint->setStyleSheet(QStringLiteral("font-size: 12px; color: %1;").arg(DeskKit::css(ZqColors::of(this).textMuted)));
        column->addWidget(hint);
    }
    column->addWidget(caption(QStringLiteral("Server URL")));
    QWidget* url = SecretField::make(SecretField::Kind::url, QStringLiteral("rtmp://\u2026"), nullptr);
    url->setObjectName(QStringLiteral("urlField"));
    url->setStyleSheet(QStringLiteral("font-size: 13px;"));
    // Filled before the edit handler is attached, so that setting the text is not taken for an
    // edit by the user.
    SecretField::setText(url, t->urlText);
    SecretField::onEdited(url, url, [t, url] { t->editUrl(SecretField::text(url)); });
    column->addWidget(locked(url));
    column->addWidget(caption(QStringLiteral("Stream key")));
    auto* keyRow = new QWidget;
    auto* keyLine = new QHBoxLayout(keyRow);
    keyLine->setContentsMargins(0, 0, 0, 0);
    QWidget* key = SecretField::make(SecretField::Kind::key, QStringLiteral("Stream key"), keyRow);
    key->setObjectName(QStringLiteral("keyField"));
    SecretField::setText(key, t->keyText);
    // The choice is kept in the output, so a rebuild or a reopened page shows the key the way the
    // user left it.
    SecretField::setHidden(key, output_.keyHidden);
    SecretField::onEdited(key, key, [t, key] { t->editKey(SecretField::text(key)); });
    keyLine->addWidget(key, 1);
    auto* eye = new QToolButton(keyRow);
    eye->setObjectName(QStringLiteral("keyEye"));
    eye->setText(QStringLiteral("\U0001F441"));
    eye->setToolTip(output_.keyHidden ? QStringLiteral("Show") : QStringLiteral("Hide"));
    // Switches the field in place without a rebuild, so the text being typed is not disturbed. The
    // row is the context and the parent of both captured widgets, so they are there whenever this
    // runs.
    connect(eye, &QToolButton::clicked, keyRow, [output, key, eye] {
        output->keyHidden = !output->keyHidden;
        SecretField::setHidden(key, output->keyHidden);
        eye->setToolTip(output->keyHidden ? QStringLiteral("Show") : QStringLiteral("Hide"));
    });
    keyLine->addWidget(eye);
    // Locks the row as a whole, so the eye is off as well and the key cannot be switched to
    // visible while on air.
    column->addWidget(locked(keyRow));
}
