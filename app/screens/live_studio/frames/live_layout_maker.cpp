/*
 * Shows the operator a page of starting points for a canvas: a grid of actions above two
 * sideways-scrolling rows of built-in layouts. The built-in layouts are JSON boxes in fractions of
 * the canvas, turned into SceneRects for the tile previews and handed on as JSON when used. Some
 * clicks finish at once; others await a studio, a picker or another page, then check that the
 * screen is still there and open. Results leave through finish(), which counts once and calls
 * onClose; push() and popup() install that callback and carry the result across as text.
 */
#include "app/screens/live_studio/frames/live_layout_maker.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include <qcoro/qcorotask.h>

#include <utility>

#include "app/config/zq_colors.h"
#include "app/screens/live_studio/frames/frames_page_bar.h"
#include "app/screens/live_studio/frames/layout_maker_grid.h"
#include "app/screens/live_studio/frames/layout_maker_tile.h"
#include "app/screens/live_studio/frames/live_templates_screen.h"
#include "app/screens/live_studio/frames/scene_frames.h"
#include "app/screens/studio_editor/frame_media_picker.h"
#include "app/widgets/desk/zq_overlay.h"
#include "app/widgets/desk/zq_text.h"
#include "app/widgets/navigator.h"

namespace {

// An absent key and a value that is not a number both give `missing`, so a badly typed entry still
// gets a usable preview box.
double layoutMakerNumber(const Json& map, const char* key, double missing)
{
    const auto it = map.find(key);
    return it != map.end() && it->is_number() ? it->get<double>() : missing;
}

// Serves the tile previews only. Text boxes pass through here too and also get the kind "video";
// they stay apart because the tile receives them in a separate list.
SceneRect layoutMakerPreviewRect(double x, double y, double w, double h)
{
    return SceneRect{x, y, w, h, QStringLiteral("video"), false, false, std::nullopt};
}

// Boxes are x, y, width and height as fractions of the canvas, so one table serves both
// orientations. Neighbours must add up to 1 to leave no gap: "Three across" uses widths 0.334 +
// 0.332 + 0.334, with the third box starting at 0.334 + 0.332 = 0.666. Later boxes may overlap
// earlier ones, as the inset of "Picture in picture" does.
std::vector<LiveLayoutMakerScreen::Ready> layoutMakerShapes()
{
    using S = LiveLayoutMakerScreen;
    const auto ready = [](const char* title, std::initializer_list<Json> rects) {
        S::Ready r;
        r.title = QString::fromUtf8(title);
        r.rects = Json::array();
        for (const Json& rect : rects)
            r.rects.push_back(rect);
        return r;
    };
    return {
        ready("Full", {S::_r(0, 0, 1, 1)}),
        ready("Side by side", {S::_r(0, 0, 0.5, 1), S::_r(0.5, 0, 0.5, 1)}),
        ready("Stacked", {S::_r(0, 0, 1, 0.5), S::_r(0, 0.5, 1, 0.5)}),
        ready("Picture in picture", {S::_r(0, 0, 1, 1), S::_r(0.66, 0.06, 0.3, 0.3)}),
        ready("Big + two", {S::_r(0, 0, 0.62, 1), S::_r(0.62, 0, 0.38, 0.5), S::_r(0.62, 0.5, 0.38, 0.5)}),
        ready("Four up",
              {S::_r(0, 0, 0.5, 0.5), S::_r(0.5, 0, 0.5, 0.5), S::_r(0, 0.5, 0.5, 0.5), S::_r(0.5, 0.5, 0.5, 0.5)}),
        ready("Three across", {S::_r(0, 0, 0.334, 1), S::_r(0.334, 0, 0.332, 1), S::_r(0.666, 0, 0.334, 1)}),
        ready("Main + strip", {S::_r(0, 0, 1, 0.7), S::_r(0.01, 0.72, 0.32, 0.26), S::_r(0.34, 0.72, 0.32, 0.26),
                               S::_r(0.67, 0.72, 0.32, 0.26)}),
    };
}

// Text positions are matched by hand to the video boxes, so move them together. In "Big + two +
// title" the videos end at 0.86 and the headline runs from 0.88 to 0.98. In "Two guests + names"
// each name is 0.42 wide and starts at 0.04 or 0.54, which centres it at 0.25 or 0.75, the middle
// of its half.
std::vector<LiveLayoutMakerScreen::Ready> layoutMakerWithText()
{
    using S = LiveLayoutMakerScreen;
    const auto ready = [](const char* title, std::initializer_list<Json> rects, std::initializer_list<Json> texts) {
        S::Ready r;
        r.title = QString::fromUtf8(title);
        for (const Json& rect : rects)
            r.rects.push_back(rect);
        for (const Json& text : texts)
            r.texts.push_back(text);
        return r;
    };
    const QString headline = QStringLiteral("Headline");
    const QString sub = QStringLiteral("Sub headline");
    const QString name = QStringLiteral("Name");
    return {
        ready("Full + lower third", {S::_r(0, 0, 1, 1)},
              {S::_t(headline, 0.06, 0.76, 0.6, 0.11, 0, 0.055), S::_t(sub, 0.06, 0.88, 0.5, 0.07, 0, 0.035)}),
        ready("Full + headline", {S::_r(0, 0, 1, 1)}, {S::_t(headline, 0.08, 0.06, 0.84, 0.12, 1, 0.055)}),
        ready("Two guests + names", {S::_r(0, 0, 0.5, 1), S::_r(0.5, 0, 0.5, 1)},
              {S::_t(name, 0.04, 0.84, 0.42, 0.08, 1, 0.04), S::_t(name, 0.54, 0.84, 0.42, 0.08, 1, 0.04)}),
        ready("Stacked + lower third", {S::_r(0, 0, 1, 0.5), S::_r(0, 0.5, 1, 0.5)},
              {S::_t(headline, 0.06, 0.86, 0.7, 0.1, 0, 0.055)}),
        ready("PIP + lower third", {S::_r(0, 0, 1, 1), S::_r(0.66, 0.06, 0.3, 0.3)},
              {S::_t(headline, 0.06, 0.78, 0.58, 0.11, 0, 0.055)}),
        ready("Big + two + title", {S::_r(0, 0, 0.62, 0.86), S::_r(0.62, 0, 0.38, 0.43), S::_r(0.62, 0.43, 0.38, 0.43)},
              {S::_t(headline, 0.03, 0.88, 0.94, 0.1, 0, 0.055)}),
        ready("Title + two", {S::_r(0.02, 0.2, 0.47, 0.6), S::_r(0.51, 0.2, 0.47, 0.6)},
              {S::_t(headline, 0.06, 0.04, 0.88, 0.12, 1, 0.055), S::_t(sub, 0.06, 0.82, 0.88, 0.08, 1, 0.035)}),
        ready("Text only", {},
              {S::_t(headline, 0.08, 0.36, 0.84, 0.16, 1, 0.055), S::_t(sub, 0.08, 0.54, 0.84, 0.1, 1, 0.04)}),
    };
}

} // namespace

// ---- Ready-made layouts ----

Json LiveLayoutMakerScreen::_r(double x, double y, double w, double h)
{
    Json map = Json::object();
    map["x"] = x;
    map["y"] = y;
    map["w"] = w;
    map["h"] = h;
    map["kind"] = "video";
    return map;
}

// A text box stores its size under "boxW" and "boxH", not "w" and "h" as a video box does;
// textsAsScene depends on that difference. `align` is 0 for left and 2 for right, and any other
// value centres the text.
Json LiveLayoutMakerScreen::_t(const QString& label, double x, double y, double w, double h, int align, double size)
{
    Json map = Json::object();
    // The label becomes a one-element array, because "items" holds a list of strings even for a
    // single text.
    map["items"] = Json::array({label.toStdString()});
    map["fontFamily"] = "Poppins";
    map["sizeFrac"] = size;
    map["textColor"] = "#ffffff";
    map["textAlign"] = align == 0 ? "left" : align == 2 ? "right" : "center";
    map["x"] = x;
    map["y"] = y;
    map["boxW"] = w;
    map["boxH"] = h;
    map["textType"] = "single";
    map["inTimeMs"] = 0;
    map["stayMs"] = 3000;
    return map;
}

const std::vector<LiveLayoutMakerScreen::Ready>& LiveLayoutMakerScreen::_readyShapes()
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid and later screens reuse the same list.
    static const std::vector<Ready> shapes = layoutMakerShapes();
    return shapes;
}

const std::vector<LiveLayoutMakerScreen::Ready>& LiveLayoutMakerScreen::_readyWithText()
{
    static const std::vector<Ready> withText = layoutMakerWithText();
    return withText;
}

// Keeps the order of the boxes. A box without a usable position starts at 0, and one without a
// usable size takes the full canvas, so an empty entry previews as a full frame.
std::vector<SceneRect> LiveLayoutMakerScreen::Ready::rectsAsScene() const
{
    std::vector<SceneRect> out;
    for (const Json& r : rects)
        out.push_back(layoutMakerPreviewRect(layoutMakerNumber(r, "x", 0), layoutMakerNumber(r, "y", 0),
                                             layoutMakerNumber(r, "w", 1), layoutMakerNumber(r, "h", 1)));
    return out;
}

// Reads the text keys "boxW" and "boxH". A text without a usable height falls back to a strip of
// 0.1 of the canvas, not to the full height that a video box would get.
std::vector<SceneRect> LiveLayoutMakerScreen::Ready::textsAsScene() const
{
    std::vector<SceneRect> out;
    for (const Json& t : texts)
        out.push_back(layoutMakerPreviewRect(layoutMakerNumber(t, "x", 0), layoutMakerNumber(t, "y", 0),
                                             layoutMakerNumber(t, "boxW", 1), layoutMakerNumber(t, "boxH", 0.1)));
    return out;
}

// Builds the result for a layout that is returned without opening the studio. "texts" is always
// present but is null, not an empty array, when the layout has no text, so a reader must accept
// null there.
Json LiveLayoutMakerScreen::readyResultMap(const Ready& ready)
{
    Json map = Json::object();
    map["path"] = "";
    map["srcPath"] = "";
    map["studio"] = Json::object();
    map["rects"] = ready.rects;
    map["editableBoxes"] = true;
    map["texts"] = ready.texts.empty() ? Json() : ready.texts;
    return map;
}

// ---- The screen ----

LiveLayoutMakerScreen::LiveLayoutMakerScreen(Options options, QWidget* parent)
    : QWidget(parent), options_(std::move(options))
{
    setObjectName(QStringLiteral("liveLayoutMaker"));
    // Makes the widget paint the palette's Window colour set below; without it, whatever lies
    // behind the screen would show through.
    setAutoFillBackground(true);
    const ZqColors& c = ZqColors::of(this);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, ZqText::color(c.bg));
    setPalette(pal);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    outer->addWidget(topBar());

    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("layoutMakerScroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // The column follows the viewport's width, so the page scrolls only up and down; sideways
    // scrolling belongs to the ready-made rows inside it.
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* column = new QWidget(scroll);
    column->setAutoFillBackground(false);
    auto* body = new QVBoxLayout(column);
    body->setContentsMargins(16, 12, 16, 16);
    body->setSpacing(8);
    body->addWidget(sectionTitle(QStringLiteral("Make your own")));
    grid_ = new LayoutMakerGrid(column);
    grid_->setObjectName(QStringLiteral("layoutMakerGrid"));
    body->addWidget(grid_);
    body->addSpacing(8);
    body->addWidget(sectionTitle(QStringLiteral("Ready-made  ·  sources only")));
    body->addWidget(readyRow(_readyShapes()));
    body->addSpacing(8);
    body->addWidget(sectionTitle(QStringLiteral("Ready-made  ·  sources with text")));
    body->addWidget(readyRow(_readyWithText()));
    body->addStretch(1);
    scroll->setWidget(column);
    scroll->viewport()->setAutoFillBackground(false);
    outer->addWidget(scroll, 1);

    // Has to come after grid_ exists, since it asks the grid for its tile count. The grid is still
    // empty here, so this call also builds the first set of tiles.
    refreshLast();
}

// Closing ends the screen with no result, the same outcome as choosing the "Current" tile.
QWidget* LiveLayoutMakerScreen::topBar()
{
    auto* bar = new FramesPageBar(QStringLiteral("Choose a layout"), QStringLiteral("layoutMakerClose"), this);
    bar->setObjectName(QStringLiteral("layoutMakerTopBar"));
    connect(bar, &FramesPageBar::closeClicked, this, [this] { finish(std::nullopt); });
    return bar;
}

QWidget* LiveLayoutMakerScreen::sectionTitle(const QString& text)
{
    auto* label = new QLabel(this);
    label->setText(text);
    ZqText::section(ZqColors::of(this)).applyTo(label);
    return label;
}

// Places the tiles by hand in a strip of fixed size, and the outer scroll area moves that strip
// sideways. It also adds each tile to readyTiles_.
QWidget* LiveLayoutMakerScreen::readyRow(const std::vector<Ready>& layouts)
{
    auto* scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setFixedHeight(kReadyRowHeight);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // The strip must keep the width computed below; if it were fitted to the viewport, there would
    // be nothing to scroll and the tiles beyond the edge would be cut off.
    scroll->setWidgetResizable(false);
    // A thin bar in the desk's colours: the platform's bar is a light slab on the dark page.
    const ZqColors& c = ZqColors::of(this);
    scroll->setStyleSheet(QStringLiteral("QScrollBar:horizontal { height: 6px; background: transparent; margin: 0; }"
                                         "QScrollBar::handle:horizontal { background: %1; border-radius: 3px; min-width: 24px; }"
                                         "QScrollBar::add-line:horizontal, QScrollBar::sub-line:horizontal { width: 0; }"
                                         "QScrollBar::add-page:horizontal, QScrollBar::sub-page:horizontal { background: none; }")
                              .arg(ZqText::color(c.border).name()));
    auto* strip = new QWidget(scroll);
    const int tileH = kReadyRowHeight - 12;   // room for the row's scroll bar
    int x = 0;
    for (const Ready& ready : layouts) {
        LayoutMakerTile::Spec spec;
        spec.title = ready.title;
        spec.rects = ready.rectsAsScene();
        spec.textRects = ready.textsAsScene();
        auto* tile = new LayoutMakerTile(std::move(spec), options_.isPortrait, strip);
        tile->setGeometry(x, 0, kReadyTileWidth, tileH);
        // The lambda holds its own copy of the layout, so a later click does not depend on the
        // list passed in.
        connect(tile, &QAbstractButton::clicked, this, [this, ready] { _openReady(ready); });
        readyTiles_.append(tile);
        x += kReadyTileWidth + 8;
    }
    // After n tiles x is n * (kReadyTileWidth + 8), which counts one gap too many, so the last 8
    // pixels come off. With no layouts x - 8 would be -8, and the maximum keeps the width at 0.
    strip->resize(std::max(0, x - 8), tileH);
    scroll->setWidget(strip);
    scroll->viewport()->setAutoFillBackground(false);
    // QScrollArea::setWidget turns background filling on for the widget it takes, so this has to
    // follow that call for the strip to stay transparent.
    strip->setAutoFillBackground(false);
    return scroll;
}

LayoutMakerTile* LiveLayoutMakerScreen::addGridTile(const QString& title, const QString& subtitle, const ZqIcon& icon,
                                                   std::function<void()> action)
{
    LayoutMakerTile::Spec spec;
    spec.title = title;
    spec.subtitle = subtitle;
    spec.icon = icon;
    auto* tile = new LayoutMakerTile(std::move(spec), options_.isPortrait);
    connect(tile, &QAbstractButton::clicked, this, std::move(action));
    grid_->addTile(tile);
    return tile;
}

// Throws away the tiles and makes them again in a fixed order, leaving out those whose option or
// stored frame is absent. The actions are coroutines whose tasks are dropped by the click
// handlers: a QCoro task starts at once and runs on without its Task object.
void LiveLayoutMakerScreen::rebuildGrid()
{
    grid_->clearTiles();
    using G = ZqIcon::Glyph;
    addGridTile(QStringLiteral("New template"), QStringLiteral("Design it from scratch"), G::edit,
                [this] { newTemplate(); });
    // This test is the guard for pickTemplate, which calls the callback without checking it again.
    if (options_.onPickTemplate)
        addGridTile(QStringLiteral("Pick from template"), QStringLiteral("Ready-made designs"), G::layers,
                    [this] { pickTemplate(); });
    if (last_)
        addGridTile(QStringLiteral("Last template"), QStringLiteral("Carry on from it"), G::undo,
                    [this] { lastTemplate(); });
    addGridTile(QStringLiteral("My saved templates"), QStringLiteral("Everything you have made"), G::folder,
                [this] { savedTemplates(); });
    if (options_.onImportScene)
        addGridTile(QStringLiteral("Import scene"), QStringLiteral("From a scene file"), G::arrowDown, [this] {
            // Copied to the stack first because finish() may lead to this screen, its tiles and
            // this lambda being destroyed. After finish() only the local copy is used, and the
            // import starts once the caller has been told that there is no result.
            const auto importScene = options_.onImportScene;
            finish(std::nullopt);
            importScene();
        });
    // A template counts even without rects, in which case the preview is simply given none. The
    // tile is made here rather than through addGridTile because it shows boxes instead of an icon.
    if (!options_.currentRects.empty() || options_.hasTemplate) {
        LayoutMakerTile::Spec spec;
        spec.title = options_.hasTemplate ? QStringLiteral("Current template") : QStringLiteral("Current");
        spec.subtitle = QStringLiteral("Keep it");
        spec.rects = options_.currentRects;
        auto* tile = new LayoutMakerTile(std::move(spec), options_.isPortrait);
        connect(tile, &QAbstractButton::clicked, this, [this] { finish(std::nullopt); });
        grid_->addTile(tile);
    }
}

// The stored frame is read from the disk only here: when the chooser is shown and after
// each return from the frame studio, never while painting.
void LiveLayoutMakerScreen::refreshLast()
{
    std::optional<LiveFrameEntry> found = LiveFrameStore::last(options_.canvasSize.width, options_.canvasSize.height);
    // Must be worked out before last_ is overwritten. Going from no frame to A, or from A to B,
    // counts as a change; finding A again at the same path does not, and the tiles stay.
    const bool changed = found.has_value() != last_.has_value() || (found && last_ && found->path != last_->path);
    last_ = std::move(found);
    // The tile count covers the first call: with no stored frame nothing has changed, yet the grid
    // still has to be filled.
    if (changed || grid_->tileCount() == 0)
        rebuildGrid();
}

// Runs each time the page is shown, so a frame stored while it was hidden gets its "Last template"
// tile.
void LiveLayoutMakerScreen::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    refreshLast();
}

// Searches the grid and both ready-made rows alike and returns the first match, or null when that
// tile is not on the page at present.
LayoutMakerTile* LiveLayoutMakerScreen::tile(const QString& title) const
{
    for (LayoutMakerTile* t : findChildren<LayoutMakerTile*>())
        if (t->spec().title == title)
            return t;
    return nullptr;
}

QStringList LiveLayoutMakerScreen::gridTitles() const
{
    QStringList titles;
    for (LayoutMakerTile* t : grid_->findChildren<LayoutMakerTile*>(Qt::FindDirectChildrenOnly))
        titles << t->spec().title;
    return titles;
}

// Only answers for a living screen. The coroutines test their QPointer first and rely on
// short-circuiting, so this is not called on a destroyed object.
bool LiveLayoutMakerScreen::stillOpen() const { return !closed_; }

void LiveLayoutMakerScreen::finish(std::optional<LayoutMakerResult> result)
{
    if (closed_)
        return;
    // Set before onClose runs, so a nested or later finish() returns early and the first result
    // stands. Nothing may touch the members after the callback, as it can bring about the end of
    // this object.
    closed_ = true;
    if (onClose)
        onClose(std::move(result));
}

// The common end of the studio actions. A frame closes the screen with its map; coming back
// without one keeps the screen open and looks up the last stored frame again, since the studio may
// have saved one.
void LiveLayoutMakerScreen::takeStudioFrame(const std::optional<Json>& frameMap)
{
    if (frameMap) {
        finish(LayoutMakerResult{*frameMap, false});
        return;
    }
    refreshLast();
}

// ---- The tiles' actions ----

QCoro::Task<void> LiveLayoutMakerScreen::newTemplate()
{
    // Here the caller wants to handle the blank design itself: the result has no map, and its
    // second field is true, which no other action in this screen sets.
    if (options_.blankAsResult) {
        finish(LayoutMakerResult{std::nullopt, true});
        co_return;
    }
    // Taken before the wait, because the screen can be destroyed while the studio is open and
    // `this` would then dangle.
    QPointer<LiveLayoutMakerScreen> self(this);
    auto studio = FrameMediaPicker::openBlankFrameStudio(this, options_.canvasSize.width, options_.canvasSize.height);
    const std::optional<KeyedFrame> frame = co_await std::move(studio);
    if (!self || !stillOpen())
        co_return;
    takeStudioFrame(frame ? std::optional<Json>(FrameMediaPicker::frameResultMap(*frame)) : std::nullopt);
}

QCoro::Task<void> LiveLayoutMakerScreen::pickTemplate()
{
    QPointer<LiveLayoutMakerScreen> self(this);
    auto picking = options_.onPickTemplate(this);
    const std::optional<Json> picked = co_await std::move(picking);
    // No pick, or one that is not a JSON object, leaves the chooser open so the operator can try
    // another tile.
    if (!self || !stillOpen() || !picked || !picked->is_object())
        co_return;
    finish(LayoutMakerResult{*picked, false});
}

QCoro::Task<void> LiveLayoutMakerScreen::lastTemplate()
{
    // Checked again here because last_ is dereferenced below and the method can be called without
    // going through its tile.
    if (!last_)
        co_return;
    QPointer<LiveLayoutMakerScreen> self(this);
    auto studio =
        FrameMediaPicker::openStoredFrameStudio(this, *last_, options_.canvasSize.width, options_.canvasSize.height);
    const std::optional<KeyedFrame> frame = co_await std::move(studio);
    if (!self || !stillOpen())
        co_return;
    takeStudioFrame(frame ? std::optional<Json>(FrameMediaPicker::frameResultMap(*frame)) : std::nullopt);
}

QCoro::Task<void> LiveLayoutMakerScreen::savedTemplates()
{
    QPointer<LiveLayoutMakerScreen> self(this);
    // The caller's own listing takes precedence. Once it has been used, the built-in page is not
    // opened as well, even if nothing was chosen.
    if (options_.onSavedTemplates) {
        auto listing = options_.onSavedTemplates(this);
        const std::optional<Json> chosen = co_await std::move(listing);
        if (self && stillOpen() && chosen && chosen->is_object())
            finish(LayoutMakerResult{*chosen, false});
        co_return;
    }
    Navigator* nav = Navigator::of(this);
    if (!nav)
        co_return;
    auto* page = new LiveTemplatesScreen(options_.canvasSize);
    Navigator::setRouteName(page, QString::fromLatin1(SceneFrames::kRoute));
    auto opened = nav->pushForResult(page);
    const QVariant result = co_await std::move(opened);
    if (!self || !stillOpen())
        co_return;
    // A page that closed without a usable map ends nothing; the chooser simply remains open.
    if (std::optional<Json> map = SceneFrames::resultMap(result))
        finish(LayoutMakerResult{std::move(*map), false});
}

// The layout is taken by value so that it lives in the coroutine's own frame and outlasts the tile
// that was clicked. With returnPresets set it is returned as it stands; otherwise the studio opens
// on its boxes and texts.
QCoro::Task<void> LiveLayoutMakerScreen::_openReady(Ready ready)
{
    if (options_.returnPresets) {
        finish(LayoutMakerResult{readyResultMap(ready), false});
        co_return;
    }
    QPointer<LiveLayoutMakerScreen> self(this);
    auto studio = FrameMediaPicker::openPresetTemplateStudio(this, options_.canvasSize.width,
                                                             options_.canvasSize.height, ready.rects, ready.texts);
    const std::optional<KeyedFrame> frame = co_await std::move(studio);
    if (!self || !stillOpen())
        co_return;
    takeStudioFrame(frame ? std::optional<Json>(FrameMediaPicker::frameResultMap(*frame)) : std::nullopt);
}

// ---- Where it is shown ----

QCoro::Task<std::optional<LayoutMakerResult>> LiveLayoutMakerScreen::push(QWidget* context, Options options)
{
    // Without a context or a navigator there is nowhere to show the page, and the caller gets the
    // same empty answer as when the operator closes it.
    Navigator* nav = context ? Navigator::of(context) : nullptr;
    if (!nav)
        co_return std::nullopt;
    auto* page = new LiveLayoutMakerScreen(std::move(options));
    QPointer<LiveLayoutMakerScreen> guard(page);
    // The guard lets the callback do nothing if the page is already gone. The result travels as
    // text in a QVariant, and an invalid QVariant stands for no result.
    page->onClose = [guard](std::optional<LayoutMakerResult> result) {
        if (Navigator* n = guard ? Navigator::of(guard) : nullptr)
            n->popWithResult(guard, result ? QVariant(result->toText()) : QVariant());
    };
    auto opened = nav->pushForResult(page);
    const QVariant result = co_await std::move(opened);
    // Anything but a string means the page ended without a choice.
    if (result.typeId() != QMetaType::QString)
        co_return std::nullopt;
    co_return LayoutMakerResult::fromText(result.toString());
}

// Shows the same screen as a card over the context widget, without needing a navigator; only the
// way the result is carried back differs from push().
QCoro::Task<std::optional<LayoutMakerResult>> LiveLayoutMakerScreen::popup(QWidget* context, Options options)
{
    if (!context)
        co_return std::nullopt;
    auto* card = new LiveLayoutMakerScreen(std::move(options));
    // Leaves at least 24 pixels on each side, up to a limit of 960 by 680, and centres the card.
    // An area of 1280 by 720 gives a width of min(1232, 960) = 960 and a height of min(672, 680) =
    // 672, placed at (160, 24).
    const auto placement = [](const QSize& area, QWidget*) {
        const int w = std::min(area.width() - 48, 960);
        const int h = std::min(area.height() - 48, 680);
        return QRect((area.width() - w) / 2, (area.height() - h) / 2, w, h);
    };
    auto* overlay = new ZqOverlay(context, card, placement, QColor(0, 0, 0, 140));
    QPointer<ZqOverlay> layer(overlay);
    // Holds the overlay weakly, so a finish() that comes after the overlay has gone is ignored.
    card->onClose = [layer](std::optional<LayoutMakerResult> result) {
        if (layer)
            layer->finish(result ? std::optional<QVariant>(result->toText()) : std::nullopt);
    };
    auto shown = ZqOverlay::run(overlay);
    const std::optional<QVariant> result = co_await std::move(shown);
    // Two cases give no result: the overlay ended with nothing, or its value is not the text that
    // the callback above sends.
    if (!result || result->typeId() != QMetaType::QString)
        co_return std::nullopt;
    co_return LayoutMakerResult::fromText(result->toString());
}
