/*
 * Runs the builder page from opening to result. open() creates the page and waits; the constructor
 * fills state_ from the sticker and builds the canvas and tabs; the panels' hooks then redraw or
 * rebuild after changes. Done passes through onDone() and captureCanvasPng() to finish(), which
 * stores the result, emits closed() and pops the page. Dialogs, stored settings and capture are
 * awaited, and the page may be destroyed meanwhile, so its member coroutines copy alive_ first and
 * test it before they touch the page again.
 */
#include "app/screens/sticker_text_builder/sticker_text_builder_page.h"

#include <QDateTime>

#include <algorithm>
#include <chrono>
#include <QDir>
#include <QFile>
#include <QHBoxLayout>
#include <QImageWriter>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <qcoro/qcorosignal.h>
#include <qcoro/qcorotask.h>
#include <qcoro/qcorotimer.h>

#include "app/models/json_read.h"
#include "app/models/project_defaults_service.h"
#include "app/widgets/navigator.h"
#include "app/screens/sticker_text_builder/sticker_builder_canvas.h"
#include "app/screens/sticker_text_builder/sticker_builder_panels.h"
#include "app/screens/sticker_text_builder/sticker_text_painter.h"
#include "app/utils/app_dirs.h"
#include "app/widgets/reported_task.h"
#include "app/widgets/themed_style.h"
#include "app/widgets/color_picker_dialog.h"
#include "app/widgets/font_picker_sheet.h"
#include "app/widgets/notice.h"
#include "app/widgets/live_sticker_panel/live_sticker_panel.h"
#include "app/widgets/sticker_edit_panel/sticker_edit_panel.h"

namespace {

// The builder's accent: a deeper teal than the brand's, so white text on it and it on
// white both read at 4.5:1.
const QColor kBuilderPageTeal(0x00, 0x79, 0x6b);

StickerBuilderSeams realBuilderSeams()
{
    StickerBuilderSeams s;
    s.pickFont = [](QWidget* parent, QString family) { return showFontPickerSheet(parent, family); };
    s.pickColor = [](QWidget* parent, QColor initial) { return showColorPickerDialog(parent, initial); };
    return s;
}

// The default font is saved in the background; only a failure is written down.
QCoro::Task<void> builderSaveFont(QString family, int weight, bool bold, bool italic)
{
    // A failure can arrive in two ways, as a status that is not ok or as an exception, and both
    // end in the same warning. The parameters are taken by value, so they live in the coroutine
    // and do not depend on the page.
    try {
        auto saving = ProjectDefaultsService::saveFont(family, weight, bold, italic);
        const DefaultsStatus status = co_await std::move(saving);
        if (!status.ok())
            qWarning().noquote() << "[Sticker] default font not saved:" << status.error;
    } catch (const std::exception& e) {
        qWarning().noquote() << "[Sticker] default font not saved:" << e.what();
    }
}

// Installs the page as the sticker panel's text builder on first use of the panel.
const bool kBuilderInstalled = [] {
    // The lambda runs once, while this unit's static objects are initialised, and hands both
    // panels a way to open the page. The two differ in the road: the first takes the default,
    // step, and the second passes live.
    StickerPanelSeams::installTextBuilder([](QWidget* context, std::optional<StickerItem> editing) {
        return StickerTextBuilderPage::open(context, std::move(editing));
    });
    LiveStickerPanel::installTextBuilder([](QWidget* context, std::optional<StickerItem> editing) {
        return StickerTextBuilderPage::open(context, std::move(editing), StickerTextBuilderPage::Road::live);
    });
    return true;
}();

} // namespace

StickerBuilderSeams& StickerBuilderSeams::current()
{
    // Built on first use and returned by reference, so a caller can assign single functions and
    // later calls of the page see them.
    static StickerBuilderSeams seams = realBuilderSeams();
    return seams;
}

void StickerBuilderSeams::reset() { current() = realBuilderSeams(); }

// state_ is built from the member editing_, not from the parameter, which has been moved from by
// then. This relies on editing_ being declared before state_ in the class, since members are
// initialised in declaration order.
StickerTextBuilderPage::StickerTextBuilderPage(std::optional<StickerItem> editing, QWidget* parent, Road road)
    : QWidget(parent), editing_(std::move(editing)), road_(road), state_(StickerBuilderState::from(editing_))
{
    (void)kBuilderInstalled;
    setObjectName(QStringLiteral("stickerTextBuilder"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->addWidget(buildLeft(), 3);
    auto* divider = new QFrame(this);
    divider->setFrameShape(QFrame::VLine);
    divider->setFixedWidth(1);
    row->addWidget(divider);
    row->addWidget(buildRight(), 2);
    // Comes after both halves are built: it styles tabs_, fills panelArea_ and redraws canvas_.
    showPanel();
    QPointer<StickerTextBuilderPage> self(this);
    // Focus goes to the canvas after 400 ms, unless the page has finished or the canvas already
    // has it. With the page as the timer's context, the call is dropped if the page is destroyed
    // first.
    QTimer::singleShot(kFocusDelayMs, this, [self] {
        if (self && !self->finished_ && !self->canvas_->hasFocus())
            self->canvas_->setFocus(Qt::OtherFocusReason);
    });
    // Only a new sticker takes the stored default font; an edited one keeps the font from its
    // record.
    if (!editing_)
        runReported(applyStoredFont(), this, "[Sticker]");
}

// Coroutines still waiting hold their own shared copy of this flag, so they can read it after the
// page's memory is gone.
StickerTextBuilderPage::~StickerTextBuilderPage() { *alive_ = false; }

QWidget* StickerTextBuilderPage::buildLeft()
{
    auto* left = new QWidget(this);
    auto* column = new QVBoxLayout(left);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* bar = new QWidget(left);
    bar->setFixedHeight(48);
    auto* barRow = new QHBoxLayout(bar);
    auto* close = new QToolButton(bar);
    close->setObjectName(QStringLiteral("builderClose"));
    close->setText(QStringLiteral("✕"));
    close->setAutoRaise(true);
    connect(close, &QToolButton::clicked, this, &StickerTextBuilderPage::closeWithoutResult);
    barRow->addWidget(close);
    barRow->addStretch(1);
    auto* done = new QPushButton(QStringLiteral("Done"), bar);
    done->setObjectName(QStringLiteral("builderDone"));
    done->setFlat(true);
    done->setProperty("variant", "text");
    ThemedStyle::set(done, QStringLiteral("QPushButton { color: %1; font-weight: bold; padding: 6px 14px; }").arg(kBuilderPageTeal.name()));
    connect(done, &QPushButton::clicked, this, [this] { runReported(onDone(), this, "[Sticker]"); });
    barRow->addWidget(done);
    column->addWidget(bar);
    canvas_ = new StickerBuilderCanvas(state_, [this] { redraw(); }, left);
    column->addWidget(canvas_, 1);
    return left;
}

QWidget* StickerTextBuilderPage::buildRight()
{
    auto* right = new QWidget(this);
    auto* column = new QVBoxLayout(right);
    column->setContentsMargins(8, 8, 8, 8);
    auto* strip = new QWidget(right);
    strip->setObjectName(QStringLiteral("builderTabs"));
    // The selector names the strip by its object name, so the grey ground and round corners do not
    // spread to the tab buttons inside it.
    strip->setStyleSheet(QStringLiteral("QWidget#builderTabs { background: rgba(127,127,127,40); border-radius: 12px; }"));
    auto* tabsRow = new QHBoxLayout(strip);
    tabsRow->setContentsMargins(4, 4, 4, 4);
    // The order must match the Tab enum: the index goes to setActiveTab() and selects the panel in
    // showPanel(). The first string is also part of the button's object name, for example
    // builderTab_Font.
    const std::pair<const char*, const char*> tabs[] = {{"Font", "𝐓"}, {"Color", "🎨"}, {"Effects", "✦"}, {"Canvas", "▢"}};
    for (int i = 0; i < 4; ++i) {
        auto* b = new QPushButton(QString::fromUtf8(tabs[i].second) + QLatin1Char('\n') + QString::fromLatin1(tabs[i].first), strip);
        b->setObjectName(QStringLiteral("builderTab_") + QString::fromLatin1(tabs[i].first));
        connect(b, &QPushButton::clicked, this, [this, i] { setActiveTab(i); });
        tabsRow->addWidget(b, 1);
        tabs_.push_back(b);
    }
    column->addWidget(strip);
    panelArea_ = new QScrollArea(right);
    panelArea_->setObjectName(QStringLiteral("builderPanelArea"));
    panelArea_->setWidgetResizable(true);
    panelArea_->setFrameShape(QFrame::NoFrame);
    panelArea_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    column->addWidget(panelArea_, 1);
    return right;
}

void StickerTextBuilderPage::setActiveTab(int tab)
{
    activeTab_ = tab;
    showPanel();
}

void StickerTextBuilderPage::showPanel()
{
    for (int i = 0; i < int(tabs_.size()); ++i)
        // The other tabs name their ink: the filled button's own is for its accent ground.
        ThemedStyle::set(tabs_[size_t(i)], i == activeTab_
                                            ? QStringLiteral("QPushButton { background: %1; color: white; font-weight: bold; border-radius: 8px; padding: 6px; }")
                                                  .arg(kBuilderPageTeal.name())
                                            : QStringLiteral("QPushButton { background: transparent; color: #1a1c1e; border: none; padding: 6px; }"));
    // The hooks are handed to the panel's code and may be called after the page has gone, so they
    // hold a guarded pointer that turns null with the page rather than a bare this.
    QPointer<StickerTextBuilderPage> self(this);
    StickerBuilderPanelHooks hooks;
    hooks.redraw = [self] {
        if (self)
            self->redraw();
    };
    hooks.rebuild = [self] {
        if (self)
            self->rebuild();
    };
    hooks.pickFont = [self] {
        if (self)
            runReported(self->pickFont(), self.data(), "[Sticker]");
    };
    hooks.pickColor = [self](std::uint32_t current, std::function<void(std::uint32_t)> apply) {
        if (self)
            self->pickColor(current, std::move(apply));
    };
    QWidget* panel = nullptr;
    switch (activeTab_) {
    case fontTab:
        panel = StickerBuilderPanels::font(state_, hooks, panelArea_);
        break;
    case colorTab:
        panel = StickerBuilderPanels::color(state_, hooks, panelArea_);
        break;
    case effectsTab:
        panel = StickerBuilderPanels::effects(state_, hooks, panelArea_);
        break;
    case canvasTab:
        panel = StickerBuilderPanels::canvas(state_, hooks, panelArea_);
        break;
    default:
        panel = new QWidget(panelArea_);
    }
    // Read before the old panel is taken out, so a rebuild after a click leaves the user at the
    // same place in a long panel.
    const int scrolled = panelArea_->verticalScrollBar() ? panelArea_->verticalScrollBar()->value() : 0;
    // A rebuild is often started by a control inside the old panel, whose signal is still being
    // delivered. setWidget() would delete the old panel at once, so it is taken out first and
    // deleted later from the event loop.
    if (QWidget* old = panelArea_->takeWidget())
        old->deleteLater();
    panelArea_->setWidget(panel);
    panelArea_->verticalScrollBar()->setValue(scrolled);
    redraw();
}

void StickerTextBuilderPage::redraw()
{
    // update() only schedules a paint, so several changes in one event are drawn once.
    if (canvas_)
        canvas_->update();
}

void StickerTextBuilderPage::rebuild() { showPanel(); }

void StickerTextBuilderPage::setText(const QString& text)
{
    state_.text = text;
    redraw();
}

QCoro::Task<void> StickerTextBuilderPage::applyStoredFont()
{
    // The copy is taken before the first wait; after it, *alive is the one thing that can be read
    // without knowing whether the page still exists.
    std::shared_ptr<bool> alive = alive_;
    auto reading = ProjectDefaultsService::getFont();
    const DefaultsReply<Json> reply = co_await std::move(reading);
    if (!*alive || !reply.ok() || !reply.value)
        co_return;
    // Each value is taken only if it is present and of the expected type. A missing or wrongly
    // typed one leaves the state's current value, so a partly filled record still helps.
    const Json& f = *reply.value;
    if (const Json* v = jsonread::find(f, "fontFamily"); v && v->is_string())
        state_.fontFamily = QString::fromStdString(v->get<std::string>());
    if (const Json* v = jsonread::find(f, "isBold"); v && v->is_boolean())
        state_.isBold = v->get<bool>();
    if (const Json* v = jsonread::find(f, "isItalic"); v && v->is_boolean())
        state_.isItalic = v->get<bool>();
    rebuild();
}

QCoro::Task<void> StickerTextBuilderPage::pickFont()
{
    std::shared_ptr<bool> alive = alive_;
    auto picking = StickerBuilderSeams::current().pickFont(this, state_.fontFamily);
    const std::optional<FontPickResult> picked = co_await std::move(picking);
    if (!*alive || finished_ || !picked)
        co_return;
    state_.fontFamily = picked->family;
    // The picker may leave bold and italic open, and then the current settings stay. Bold is
    // settled before the save below, whose weight falls back on it: with no weight picked, a bold
    // font is saved as 800 and a normal one as 400.
    if (picked->isBold)
        state_.isBold = *picked->isBold;
    if (picked->isItalic)
        state_.isItalic = *picked->isItalic;
    rebuild();
    // The next new sticker starts with this font.
    runReported(builderSaveFont(state_.fontFamily, picked->fontWeight.value_or(state_.isBold ? 800 : 400), state_.isBold,
                                state_.isItalic),
                nullptr, "[Sticker]");
}

void StickerTextBuilderPage::pickColor(std::uint32_t current, std::function<void(std::uint32_t)> apply)
{
    std::shared_ptr<bool> alive = alive_;
    // The coroutine lambda captures nothing and gets everything as parameters. Parameters are
    // copied into the coroutine's frame, while captures would belong to the lambda object, which
    // is destroyed when pickColor() returns, with the dialog still open.
    auto run = [](StickerTextBuilderPage* page, std::shared_ptr<bool> alive, std::uint32_t current,
                  std::function<void(std::uint32_t)> apply) -> QCoro::Task<void> {
        auto picking = StickerBuilderSeams::current().pickColor(page, QColor::fromRgba(current));
        const std::optional<QColor> chosen = co_await std::move(picking);
        // alive is tested first because reading page->finished_ needs a living page. A cancelled
        // dialog gives no colour, and then apply is not called.
        if (!*alive || page->finished_ || !chosen)
            co_return;
        apply(chosen->rgba());
    };
    runReported(run(this, alive, current, std::move(apply)), this, "[Sticker]");
}

double StickerTextBuilderPage::captureRatio(int canvasWidth, double drawnWidth)
{
    // A canvas of 800 drawn 400 wide gives 2.0; drawn 100 wide it would be 8 and is held at 4.0,
    // and drawn 2000 wide 0.4 is raised to 0.5. drawnWidth must be above zero, which
    // capturedImage() checks before it calls.
    return std::clamp(double(std::max(1, canvasWidth)) / drawnWidth, kMinCaptureRatio, kMaxCaptureRatio);
}

QImage StickerTextBuilderPage::capturedImage() const
{
    // The step road does not depend on the window at all, so it also works while the canvas is
    // hidden. The live road needs the drawn rectangle and returns a null image without one.
    if (road_ == Road::step)
        return StickerTextPainter::render(state_);
    const QRectF drawn = canvas_ ? canvas_->canvasRect() : QRectF();
    if (!canvas_ || !canvas_->isVisible() || drawn.width() <= 0)
        return {};
    return StickerTextPainter::renderAsDrawn(state_, drawn.size(), captureRatio(state_.stickerCanvasW, drawn.width()));
}

QCoro::Task<std::optional<QString>> StickerTextBuilderPage::captureCanvasPng(QString id)
{
    std::shared_ptr<bool> alive = alive_;
    if (road_ == Road::live) {
        // The focus frame and caret leave the canvas before it is drawn.
        auto settling = QCoro::sleepFor(std::chrono::milliseconds(kLiveCaptureWaitMs));
        co_await settling;
        if (!*alive)
            co_return std::nullopt;
    }
    // The picture is taken before the folder is awaited. From here on only locals and id are used,
    // so the file can still be completed if the page is destroyed during that wait.
    const QImage image = capturedImage();
    try {
        // Thrown inside the try, so a missing picture takes the same way out as a failed write:
        // one warning and an empty result.
        if (image.isNull())
            throw std::runtime_error("the canvas is not on screen");
        auto making = AppDirs::filesSubDir(QStringLiteral("sticker_png"));
        const QString folder = co_await std::move(making);
        const QString path = QStringLiteral("%1/sticker_%2_%3.png").arg(folder, id).arg(QDateTime::currentMSecsSinceEpoch());
        // The picture is written under a temporary name and renamed when complete, so the final
        // name never stands for a half-written file. The format is given explicitly because the
        // .part ending does not tell it.
        const QString part = path + QStringLiteral(".part");
        QImageWriter writer(part, "png");
        if (!writer.write(image)) {
            const QString error = writer.errorString();
            QFile::remove(part);
            throw std::runtime_error(error.toStdString());
        }
        // QFile::rename() does not overwrite, so a file already at the target has to go first.
        QFile::remove(path);
        if (!QFile::rename(part, path)) {
            QFile::remove(part);
            throw std::runtime_error("the picture could not be moved into place");
        }
        co_return path;
    } catch (const std::exception& e) {
        qWarning().noquote() << "[Sticker] capture failed:" << e.what();
    }
    co_return std::nullopt;
}

QCoro::Task<void> StickerTextBuilderPage::onDone()
{
    if (confirming_ || finished_)
        co_return; // one confirmation at a time; the page closes once
    const QString trimmed = state_.text.trimmed();
    if (trimmed.isEmpty()) {
        finish(std::nullopt);
        co_return;
    }
    // Set before the first wait, so a second click on Done during the capture returns at the check
    // above.
    confirming_ = true;
    if (canvas_->hasFocus())
        canvas_->clearFocus();
    // An edited sticker keeps its id; a new one gets the current time in milliseconds as text. The
    // same id goes into the file name and into the record.
    const QString id = editing_ ? editing_->id : QString::number(QDateTime::currentMSecsSinceEpoch());
    std::shared_ptr<bool> alive = alive_;
    auto capturing = captureCanvasPng(id);
    const std::optional<QString> png = co_await std::move(capturing);
    if (!*alive)
        co_return;
    confirming_ = false;
    if (!png) {
        // A sticker without its picture would show nowhere: keep the page and the work.
        Notice::show(this, QStringLiteral("The sticker picture could not be saved. Please try again."), 4000);
        co_return;
    }
    StickerItem made = state_.toSticker(id, trimmed, png, editing_);
    // Only an edited sticker needs this: toSticker() copied its old timing, while a new one
    // already starts from the defaults.
    if (road_ == Road::live && editing_)
        made = StickerBuilderState::withDefaultTiming(made);
    finish(std::move(made));
}

void StickerTextBuilderPage::closeWithoutResult() { finish(std::nullopt); }

void StickerTextBuilderPage::finish(std::optional<StickerItem> sticker)
{
    // The first result wins. If the page is closed while Done is still capturing, the later
    // finish() with the sticker does nothing.
    if (finished_)
        return;
    finished_ = true;
    // The result is stored before closed() is emitted, because the slot connected in open() reads
    // it during the signal. The navigator gets an empty QVariant; the sticker itself travels
    // through result_.
    result_ = std::move(sticker);
    emit closed();
    if (Navigator* nav = Navigator::of(Navigator::pageOf(this)))
        nav->popWithResult(this, QVariant());
}

QCoro::Task<std::optional<StickerItem>> StickerTextBuilderPage::open(QWidget* context, std::optional<StickerItem> editing,
                                                                     Road road)
{
    auto* page = new StickerTextBuilderPage(std::move(editing), nullptr, road);
    QPointer<StickerTextBuilderPage> watched(page);
    // The result is held outside the page, so it can be read after the navigator has removed the
    // page. It stays empty if the page goes away without emitting closed().
    auto result = std::make_shared<std::optional<StickerItem>>();
    // Connected before the wait on the same signal below. Slots run in connection order, so the
    // result is filled in when the coroutine resumes.
    QObject::connect(page, &StickerTextBuilderPage::closed, page, [page, result] { *result = page->result(); });
    Navigator* nav = context ? Navigator::of(Navigator::pageOf(context)) : nullptr;
    if (nav) {
        auto showing = nav->pushForResult(page);
        co_await std::move(showing);
    } else {
        // Without a navigator (a tool or a test) the page is a window of its own.
        page->setAttribute(Qt::WA_DeleteOnClose, false);
        page->resize(1200, 720);
        page->show();
        auto closing = qCoro(page, &StickerTextBuilderPage::closed);
        co_await std::move(closing);
        // The coroutine may resume while finish() is still emitting closed(), so the page is
        // deleted later rather than on the spot.
        if (watched)
            watched->deleteLater();
    }
    auto copy = *result;
    co_return copy;
}
