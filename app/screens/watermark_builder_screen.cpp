/*
 * Lets the user design a watermark in a modal dialog and hands the caller a map describing it, or
 * nothing when the dialog is dismissed. One design struct is the shared state: the controls are
 * built from it, their callbacks change it through one setter, and a coroutine renders it to a PNG
 * that the preview then shows. The starting values come from the caller's map or from the stored
 * last design, read after construction through a queued call. Since the dialog can be destroyed
 * while a coroutine waits, the coroutines copy a shared alive flag and test it before touching
 * members again. PNG files are tracked from the moment they are named until they are discarded or
 * handed over on "Done".
 */
#include "app/screens/watermark_builder_screen.h"

#include <QBuffer>
#include <QCloseEvent>
#include <QDebug>
#include <QDialogButtonBox>
#include <QFile>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QIcon>
#include <QImageReader>
#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QSlider>
#include <QToolButton>
#include <QVBoxLayout>

#include <qcoro/qcorosignal.h>
#include <qcoro/qcorotask.h>

#include <algorithm>
#include <cmath>

#include "app/config/app_theme.h"
#include "app/models/video_file_item.h"
#include "app/models/watermark_prefs.h"
#include "app/services/watermark_prefs_service.h"
#include "app/widgets/notice.h"
#include "app/widgets/spectrum_color_dialog.h"
#include "app/widgets/themed_style.h"
#include "app/widgets/unified_picker_sheet.h"

namespace {

// A function-local static is built on first use, so the setter may run at any point of start-up.
// It stays empty until an opener is installed, and open() reads empty as "show the real dialog".
WatermarkBuilderScreen::Opener& installedWmBuilderOpener()
{
    static WatermarkBuilderScreen::Opener opener;
    return opener;
}

WatermarkBuilderScreen::ImagePicker& installedWmImagePicker()
{
    static WatermarkBuilderScreen::ImagePicker picker;
    return picker;
}

// Turns the sheet's callback into a return value. The answer sits in a shared pointer held by both
// the callback and this coroutine, so it lives as long as either needs it. If the callback never
// runs or gets an empty list, the result is nullopt, which pickImage() treats as no choice.
QCoro::Task<std::optional<QString>> wmPickWithSheet(QWidget* parent)
{
    auto chosen = std::make_shared<std::optional<QString>>();
    auto sheet = UnifiedPickerSheet::open(parent, PickerMode::imageOnly, false, [chosen](std::vector<VideoFileItem> items) {
        if (!items.empty())
            *chosen = items.front().path;
    });
    co_await sheet;
    co_return *chosen;
}

// The page, its bar and its chips in the theme's tones; the preview alone stays dark, as
// the picture a watermark is laid over.
const char* const kWmBuilderStyle =
    "WatermarkBuilderScreen{background:@surface;} QLabel{color:@onSurface;}"
    "QLabel#wmSection{color:@onSurfaceVariant;font-size:11px;font-weight:600;letter-spacing:1px;}"
    "QPushButton{color:@onSurface;background:@surfaceContainerHigh;border:1px solid @outlineVariant;border-radius:8px;"
    "padding:7px 10px;}"
    "QPushButton:checked{color:@onPrimary;background:@primary;border-color:@primary;}"
    "QPushButton#wmDone{color:#ffffff;background:#2E7D32;border:none;font-weight:600;}"
    "QPushButton#wmText{text-align:left;}";

// A round swatch of the colour in a ring of the theme's outline (a struck-through ring when
// it is fully transparent): the ring keeps the swatch in view whatever its colour, a black
// pick on the dark page or a white one on the light page.
QIcon wmSwatch(const QColor& colour)
{
    // The pixmap is allocated in device pixels but drawn in logical ones: at a ratio of 2 it holds
    // 36x36 pixels while the painter still works in 18x18. Without a GUI application object the
    // ratio falls back to 1.
    const qreal ratio = qGuiApp ? qGuiApp->devicePixelRatio() : 1.0;
    QPixmap pm(QSize(18, 18) * ratio);
    pm.setDevicePixelRatio(ratio);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(AppTheme::current().colors.outline, 2));
    p.setBrush(Qt::NoBrush);
    // The 2-wide pen straddles the ellipse's edge, so a 16-wide ellipse starting at 1 paints from
    // 0 to 18 and just fits. Its inner edge is at 2 and the dot below starts at 5, which leaves a
    // gap of 3 between ring and colour.
    p.drawEllipse(QRectF(1, 1, 16, 16));
    if (colour.alpha() == 0) {
        p.drawLine(QPointF(5, 13), QPointF(13, 5));
    } else {
        p.setPen(Qt::NoPen);
        p.setBrush(colour);
        p.drawEllipse(QRectF(5, 5, 8, 8));
    }
    return QIcon(pm);
}

} // namespace

// ---- opening ----

void WatermarkBuilderScreen::setOpener(Opener opener)
{
    // Replaces the opener for the whole process; passing an empty function brings the real dialog
    // back.
    installedWmBuilderOpener() = std::move(opener);
}

void WatermarkBuilderScreen::setImagePicker(ImagePicker picker)
{
    installedWmImagePicker() = std::move(picker);
}

// Suspends until the dialog finishes and answers its result, or nullopt when it was dismissed or
// destroyed. An installed opener takes over completely, and then no dialog is created here.
QCoro::Task<std::optional<Json>> WatermarkBuilderScreen::open(QWidget* parent, int maxWidth, int maxHeight,
                                                             std::optional<Json> initial)
{
    if (installedWmBuilderOpener()) {
        auto task = installedWmBuilderOpener()(parent, maxWidth, maxHeight, std::move(initial));
        std::optional<Json> result = co_await task;
        co_return result;
    }
    // The dialog is a child of `parent`, so it can be deleted together with it during the wait.
    // The QPointer turns null in that case and is tested before the result is read.
    QPointer<WatermarkBuilderScreen> screen = new WatermarkBuilderScreen(maxWidth, maxHeight, std::move(initial), parent);
    screen->setWindowModality(Qt::ApplicationModal);
    if (parent && parent->window())
        screen->resize(parent->window()->size());
    // The qualified name is needed because the static open() of this class hides QDialog::open().
    // The call returns at once; the wait happens on the finished signal.
    screen->QDialog::open();
    co_await qCoro(screen.data(), &QDialog::finished);
    if (!screen)
        co_return std::nullopt;
    // The result is copied out before the dialog is scheduled for deletion. deleteLater() rather
    // than delete, because this code may be resumed from inside the dialog's own finished signal.
    std::optional<Json> result = screen->result();
    screen->deleteLater();
    co_return result;
}

// Builds the fixed frame of bar, preview and scroll area, then queues the asynchronous start. The
// size limits are raised to at least 10, so a caller passing 0 or a negative value still gets a
// usable area. The render function defaults to the render service and can be replaced before the
// queued start runs.
WatermarkBuilderScreen::WatermarkBuilderScreen(int maxWidth, int maxHeight, std::optional<Json> initial, QWidget* parent)
    : QDialog(parent)
    , maxWidth_(std::max(10, maxWidth))
    , maxHeight_(std::max(10, maxHeight))
    , render_([](WatermarkRenderParams p, QString path) { return WatermarkRenderService::render(std::move(p), std::move(path)); })
{
    setObjectName(QStringLiteral("watermarkBuilder"));
    setWindowTitle(QStringLiteral("Make watermark"));
    setAttribute(Qt::WA_StyledBackground);
    ThemedStyle::set(this, QString::fromLatin1(kWmBuilderStyle));
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);

    auto* bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("wmBar"));
    bar->setAttribute(Qt::WA_StyledBackground);
    ThemedStyle::set(bar, QStringLiteral("#wmBar{background:@surfaceContainer;}"));
    auto* barRow = new QHBoxLayout(bar);
    auto* close = new QToolButton(bar);
    close->setText(QStringLiteral("✕"));
    close->setToolTip(QStringLiteral("Close"));
    close->setObjectName(QStringLiteral("wmClose"));
    ThemedStyle::set(close, QStringLiteral("color:@onSurface;border:none;font-size:16px;"));
    auto* title = new QLabel(QStringLiteral("Make watermark"), bar);
    title->setStyleSheet(QStringLiteral("font-size:17px;font-weight:600;"));
    auto* doneButton = new QPushButton(QStringLiteral("Done"), bar);
    doneButton->setObjectName(QStringLiteral("wmDone"));
    barRow->addWidget(close);
    barRow->addWidget(title, 1);
    barRow->addWidget(doneButton);
    col->addWidget(bar);
    connect(close, &QToolButton::clicked, this, &QDialog::reject);
    // A QCoro task starts running as soon as it is called and carries on when its task object is
    // dropped. That is why the handlers here may let `t` go out of scope without awaiting it.
    connect(doneButton, &QPushButton::clicked, this, [this] {
        auto t = done();
        Q_UNUSED(t);
    });

    preview_ = new QLabel(this);
    preview_->setObjectName(QStringLiteral("wmPreview"));
    preview_->setAlignment(Qt::AlignCenter);
    preview_->setStyleSheet(QStringLiteral("background:qlineargradient(x1:0,y1:0,x2:1,y2:1,stop:0 #3a3f4b,stop:1 #1b1e24);"
                                           "color:rgba(255,255,255,0.7);font-size:14px;"));
    const QScreen* s = QGuiApplication::primaryScreen();
    // The preview takes 26% of the screen height, for example 260 of 1000, and 234 when no screen
    // is known. The fixed height keeps it in view while the controls below scroll.
    preview_->setFixedHeight(int((s ? s->size().height() : 900) * 0.26));
    col->addWidget(preview_);

    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    ThemedStyle::set(scroll, QStringLiteral("QScrollArea{background:@surface;}"));
    controls_ = new QWidget(scroll);
    controls_->setObjectName(QStringLiteral("wmControls"));
    controls_->setAttribute(Qt::WA_StyledBackground);
    ThemedStyle::set(controls_, QStringLiteral("#wmControls{background:@surface;}"));
    controlsLayout_ = new QVBoxLayout(controls_);
    controlsLayout_->setContentsMargins(16, 12, 16, 16);
    scroll->setWidget(controls_);
    col->addWidget(scroll, 1);
    resize(720, 900);

    if (initial && initial->is_object()) {
        applyContentMap(*initial);
        const std::optional<QString> picture = d_.imagePath;
        // The map carries only a path, while rendering needs the bytes, so the path is held back
        // until loadImage() has read the file. A picture that no longer opens then leaves no stale
        // path in the design.
        d_.imagePath.reset(); // set again once its picture decoded
        QMetaObject::invokeMethod(this, [this, picture] {
            // The dialog and the path are passed as arguments because a coroutine copies its
            // parameters into its own frame. Captures would live in the lambda object, which is
            // gone once the coroutine suspends.
            auto t = [](WatermarkBuilderScreen* self, std::optional<QString> picture) -> QCoro::Task<void> {
                auto alive = self->alive_;
                if (picture) {
                    auto load = self->loadImage(*picture);
                    if (co_await load)
                        co_return; // loadImage rendered
                }
                // Reached when there is no picture or it failed to load. loadImage() also answers
                // false when the dialog died during its render, so the flag is tested before
                // `self` is used.
                if (*alive) {
                    auto r = self->render();
                    co_await r;
                }
            }(this, picture);
            Q_UNUSED(t);
        }, Qt::QueuedConnection);
    } else {
        // Queued so that the constructor has returned before any loading starts. With `this` as
        // context, the call is dropped if the dialog is deleted first.
        QMetaObject::invokeMethod(this, [this] {
            auto t = loadLastUsed();
            Q_UNUSED(t);
        }, Qt::QueuedConnection);
    }
    // The controls and the hint are shown at once from the values known so far; the queued start
    // rebuilds them when a picture or stored design arrives.
    rebuildControls();
    refreshPreview();
}

// Flipping the flag tells suspended coroutines that `this` is gone; they can still read it because
// each holds its own reference. After "Done" the list of renders is already empty, so the PNG
// given to the caller survives, while after a dismissal the files are discarded.
WatermarkBuilderScreen::~WatermarkBuilderScreen()
{
    *alive_ = false;
    // Renders of this opening that were not handed back.
    discardSuperseded(std::nullopt);
}

// Overwrites the design with the map's values. A key that is missing or of the wrong type gives
// the default, so a partial map is accepted. The PNG keys are not read, as the picture is rendered
// afresh.
void WatermarkBuilderScreen::applyContentMap(const Json& map)
{
    const auto num = [&](const char* key, double def) {
        const auto it = map.find(key);
        return it != map.end() && it->is_number() ? it->get<double>() : def;
    };
    const auto str = [&](const char* key) -> std::optional<QString> {
        const auto it = map.find(key);
        if (it == map.end() || !it->is_string())
            return std::nullopt;
        return QString::fromStdString(it->get<std::string>());
    };
    d_.type = int(num("type", 2));
    d_.text = str("text").value_or(QString());
    d_.textStyle = int(num("textStyle", 0));
    // Colours pass through a 64-bit integer because 0xFFFFFFFF, or 4294967295, does not fit a
    // signed int. A double holds any 32-bit value exactly, and a negative form such as -1 wraps to
    // the same 0xFFFFFFFF.
    d_.textColor = std::uint32_t(std::int64_t(num("textColor", 0xFFFFFFFFu)));
    d_.bgColor = std::uint32_t(std::int64_t(num("bgColor", 0x88000000u)));
    d_.fontSize = num("fontSize", 48);
    const auto multi = map.find("textMultiline");
    d_.textMultiline = multi != map.end() && multi->is_boolean() && multi->get<bool>();
    // The layout control offers only 2 and 3, so a smaller number is raised to 2; otherwise
    // neither button would appear selected.
    d_.photoLayout = std::max(2, int(num("photoLayout", 2)));
    d_.imageScale = num("imageScale", 0.5);
    d_.imagePath = str("imagePath");
}

// Copies the stored design in, then renders once: through loadImage() if its picture opens,
// otherwise directly. With nothing stored, the defaults go through render(), which finds no text
// and leaves just the hint.
QCoro::Task<void> WatermarkBuilderScreen::loadLastUsed()
{
    auto alive = alive_;
    auto load = WatermarkPrefsService::load();
    const std::optional<WatermarkPrefs> prefs = co_await load;
    if (!*alive)
        co_return;
    if (!prefs) {
        auto r = render();
        co_await r;
        co_return;
    }
    d_.type = prefs->type;
    d_.text = prefs->text;
    d_.textStyle = prefs->textStyle;
    d_.textColor = prefs->textColor;
    d_.bgColor = prefs->bgColor;
    d_.fontSize = prefs->fontSize;
    d_.textMultiline = prefs->textMultiline;
    d_.photoLayout = prefs->photoLayout < 2 ? 2 : prefs->photoLayout;
    d_.imageScale = prefs->imageScale;
    // The controls follow the new values before the picture is loaded, so they are right even when
    // loading fails. The image path is left out of the copying above and set by loadImage() only
    // on success.
    rebuildControls();
    if (prefs->imagePath) {
        auto l = loadImage(*prefs->imagePath);
        if (co_await l)
            co_return;
        if (!*alive)
            co_return;
    }
    auto r = render();
    co_await r;
}

// ---- changes ----

void WatermarkBuilderScreen::set(const std::function<void(Design&)>& change, bool rebuild)
{
    change(d_);
    if (rebuild)
        rebuildControls();
    refreshPreview();
    auto t = render();
    Q_UNUSED(t);
}

void WatermarkBuilderScreen::chooseType(int type)
{
    set([type](Design& d) {
        d.type = type;
        // Only "Both" uses the side setting, so it is made valid on the way in.
        if (type == 1 && d.photoLayout < 2)
            d.photoLayout = 2;
    });
}

void WatermarkBuilderScreen::chooseTextStyle(int style)
{
    set([style](Design& d) { d.textStyle = style; });
}

void WatermarkBuilderScreen::chooseLayout(int layout)
{
    set([layout](Design& d) { d.photoLayout = layout; });
}

void WatermarkBuilderScreen::setTextColor(std::uint32_t argb)
{
    set([argb](Design& d) { d.textColor = argb; });
}

void WatermarkBuilderScreen::setBgColor(std::uint32_t argb)
{
    set([argb](Design& d) { d.bgColor = argb; });
}

// No rebuild here: it would delete the slider the user is dragging. The slider updates its own
// number label instead.
void WatermarkBuilderScreen::setFontSize(double size)
{
    set([size](Design& d) { d.fontSize = size; }, false);
}

void WatermarkBuilderScreen::setImageScale(double scale)
{
    set([scale](Design& d) { d.imageScale = scale; }, false);
}

void WatermarkBuilderScreen::applyText(const QString& text)
{
    set([text](Design& d) {
        d.text = text;
        // Text entered for a picture-only design switches it to "Both", since type 0 would not
        // show it. Empty text changes no type.
        if (d.type == 0 && !text.isEmpty())
            d.type = 1;
    });
}

// ---- rendering ----

WatermarkRenderParams WatermarkBuilderScreen::params() const
{
    WatermarkRenderParams p;
    p.type = d_.type;
    p.imageBytes = d_.imageBytes;
    p.imageWidth = d_.imageWidth;
    p.imageHeight = d_.imageHeight;
    // The image size slider exists only for "Both", so a picture alone is passed at full scale
    // whatever value is left from before.
    p.imageScale = d_.type == 1 ? d_.imageScale : 1.0;
    p.maxWidth = maxWidth_;
    p.maxHeight = maxHeight_;
    p.fontSize = d_.fontSize;
    p.photoLayout = d_.photoLayout;
    p.text = d_.text;
    p.textMultiline = d_.textMultiline;
    p.textColor = d_.textColor;
    p.bgColor = d_.bgColor;
    p.textStyle = d_.textStyle;
    return p;
}

// Discards the tracked renders except `keep`; with nullopt all go. For example, with a.png and
// b.png tracked and b.png kept, a.png is discarded and the list becomes just b.png. Only files
// named by this dialog are in the list, so a PNG from an earlier opening is not touched.
void WatermarkBuilderScreen::discardSuperseded(const std::optional<QString>& keep)
{
    QStringList kept;
    for (const QString& path : std::as_const(madeHere_)) {
        if (keep && path == *keep)
            kept << path;
        else
            WatermarkPrefsService::discardRender(path);
    }
    madeHere_ = kept;
}

// Renders the current design, with at most one loop running. A call during a render only raises
// the pending flag and returns, so awaiting it does not mean that the latest change is drawn. Ten
// slider steps during one render therefore cost one further render, not ten.
QCoro::Task<void> WatermarkBuilderScreen::render()
{
    if (rendering_) {
        renderPending_ = true;
        co_return;
    }
    rendering_ = true;
    auto alive = alive_;
    do {
        // Cleared before the values are read, so a change arriving during one of the waits below
        // sets it again and causes another pass.
        renderPending_ = false;
        // A picture design without bytes or a text design without text has nothing to draw, so the
        // old PNG is dropped and the hint returns. Leaving the loop here loses no change: nothing
        // has been awaited since the pending flag was cleared.
        if ((d_.type == 0 && !d_.imageBytes) || (d_.type == 2 && d_.text.isEmpty())) {
            d_.pngPath.reset();
            d_.pngBytes.reset();
            discardSuperseded(std::nullopt);
            break;
        }
        const WatermarkRenderParams p = params();
        QString path;
        try {
            auto fresh = WatermarkPrefsService::newPngPath();
            path = co_await fresh;
            // The destructor cannot discard this path because it was not yet in the list, so it is
            // discarded here.
            if (!*alive) {
                WatermarkPrefsService::discardRender(path);
                co_return;
            }
            // Recorded before rendering starts, so a dialog destroyed halfway still knows of the
            // file.
            madeHere_ << path;
            ++rendersStarted_;
            auto run = render_(p, path);
            const QSize size = co_await run;
            if (!*alive)
                co_return; // the destructor discarded the renders
            QFile file(path);
            // An unreadable result is thrown so that it ends in the same handler as a failed
            // render.
            if (!file.open(QIODevice::ReadOnly))
                throw std::runtime_error(file.errorString().toStdString());
            d_.pngBytes = file.readAll();
            // Path, bytes and size are replaced together and only after the file was read. Until
            // then the design keeps describing the previous PNG, which is discarded last.
            d_.pngPath = path;
            d_.pngW = size.width();
            d_.pngH = size.height();
            discardSuperseded(path);
        } catch (const std::exception& e) {
            if (!*alive)
                co_return;
            // Only the failed file is removed. The design still points to the last good PNG, which
            // stays in the preview. An empty path means the failure came before a name was
            // obtained.
            if (!path.isEmpty() && path != d_.pngPath) {
                WatermarkPrefsService::discardRender(path);
                madeHere_.removeAll(path);
            }
            qWarning().noquote() << "[watermark] render failed:" << e.what();
            toast(QStringLiteral("Could not render the watermark"));
        }
    } while (renderPending_);
    // Reached after success, failure and the empty case alike; if the flag stayed set, later calls
    // would merely mark themselves pending and nothing would be drawn again.
    rendering_ = false;
    refreshPreview();
}

// ---- picture and text ----

QCoro::Task<void> WatermarkBuilderScreen::pickImage()
{
    auto alive = alive_;
    // An installed picker takes the place of the sheet. Either way nullopt leaves the design as it
    // was.
    auto pick = installedWmImagePicker() ? installedWmImagePicker()(this) : wmPickWithSheet(this);
    const std::optional<QString> path = co_await pick;
    if (!*alive || !path)
        co_return;
    auto load = loadImage(*path);
    co_await load;
}

// Reads and checks a picture, then renders with it. True means the picture was taken and the
// dialog still exists. False means either that it could not be decoded or that the dialog is gone,
// so callers test their alive flag before going on.
QCoro::Task<bool> WatermarkBuilderScreen::loadImage(QString path)
{
    auto alive = alive_;
    QFile file(path);
    QByteArray bytes;
    if (file.open(QIODevice::ReadOnly))
        bytes = file.readAll();
    QBuffer buffer(&bytes);
    QImageReader reader(&buffer);
    // Decoding serves to prove that the data is a picture and to learn its size. The design keeps
    // the undecoded file bytes, which are what the renderer receives.
    const QSize size = reader.read().size(); // the first frame
    if (bytes.isEmpty() || !size.isValid() || size.isEmpty()) {
        // The picture shown so far stays, and so does the path it came from.
        toast(QStringLiteral("Could not open that picture"));
        co_return false;
    }
    d_.imagePath = path;
    d_.imageBytes = bytes;
    d_.imageWidth = size.width();
    d_.imageHeight = size.height();
    // The text-only type has no image controls, so a loaded picture turns it into "Both"; any text
    // is kept.
    if (d_.type == 2)
        d_.type = 1;
    rebuildControls();
    refreshPreview();
    auto r = render();
    co_await r;
    co_return *alive;
}

QCoro::Task<void> WatermarkBuilderScreen::editText()
{
    auto alive = alive_;
    // The sheet is a child of this dialog and dies with it, hence the QPointer and the double test
    // after the wait.
    QPointer<QDialog> sheet = new QDialog(this);
    sheet->setObjectName(QStringLiteral("wmTextSheet"));
    sheet->setWindowTitle(QStringLiteral("Watermark text"));
    auto* col = new QVBoxLayout(sheet);
    auto* title = new QLabel(QStringLiteral("Watermark text"), sheet);
    title->setStyleSheet(QStringLiteral("font-weight:600;font-size:15px;"));
    auto* field = new QPlainTextEdit(d_.text, sheet);
    field->setObjectName(QStringLiteral("wmTextField"));
    field->setPlaceholderText(QStringLiteral("Type text…"));
    auto* ok = new QPushButton(QStringLiteral("Done"), sheet);
    col->addWidget(title);
    col->addWidget(field, 1);
    col->addWidget(ok);
    connect(ok, &QPushButton::clicked, sheet, &QDialog::accept);
    sheet->resize(width(), 240);
    sheet->open();
    field->setFocus();
    co_await qCoro(sheet.data(), &QDialog::finished);
    if (!*alive || !sheet)
        co_return;
    // However the sheet closed, its text is taken.
    const QString text = field->toPlainText();
    // The text has been copied by now, and deletion is deferred because the sheet may still be
    // emitting finished.
    sheet->deleteLater();
    applyText(text);
}

// ---- done ----

QCoro::Task<void> WatermarkBuilderScreen::done()
{
    // For a picture-only design, text left over from another type does not count.
    if (d_.type == 0 && !d_.imageBytes) {
        toast(QStringLiteral("Pick an image first"));
        co_return;
    }
    if (d_.text.isEmpty() && !d_.imageBytes) {
        toast(QStringLiteral("Add text or an image"));
        co_return;
    }
    auto alive = alive_;
    if (d_.imagePath) {
        auto keep = WatermarkPrefsService::copyImageToSafeStore(*d_.imagePath);
        const std::optional<QString> kept = co_await keep;
        if (!*alive)
            co_return;
        // If the copy fails the original path is kept, so the design still names its picture.
        if (kept)
            d_.imagePath = kept;
    }
    WatermarkPrefs prefs;
    prefs.pngPath = d_.pngPath;
    prefs.imagePath = d_.imagePath;
    // Position, scale, opacity, behaviour and scroll speed have no controls here. They are stored
    // with these same values on each "Done" and are not part of the returned map.
    prefs.posX = 0.85;
    prefs.posY = 0.85;
    prefs.scale = 0.25;
    prefs.opacity = 1.0;
    prefs.behavior = 0;
    prefs.scrollSpeed = 50;
    prefs.type = d_.type;
    prefs.text = d_.text;
    prefs.textStyle = d_.textStyle;
    prefs.textColor = d_.textColor;
    prefs.bgColor = d_.bgColor;
    prefs.fontSize = d_.fontSize;
    prefs.textMultiline = d_.textMultiline;
    prefs.photoLayout = d_.photoLayout;
    prefs.imageScale = d_.imageScale;
    auto save = WatermarkPrefsService::save(prefs);
    const bool saved = co_await save;
    if (!*alive)
        co_return;
    // Failing to store the design is only logged; the caller still gets the watermark.
    if (!saved)
        qWarning().noquote() << "[watermark] could not remember the design";
    const auto orNull = [](const std::optional<QString>& s) { return s ? Json(s->toStdString()) : Json(nullptr); };
    Json r = Json::object();
    r["type"] = d_.type;
    r["text"] = d_.text.toStdString();
    r["textStyle"] = d_.textStyle;
    // Widened to 64 bits so that an opaque colour stays positive: 0xFFFFFFFF is written as
    // 4294967295. applyContentMap() converts it back when the map is passed to a later opening.
    r["textColor"] = std::int64_t(d_.textColor);
    r["bgColor"] = std::int64_t(d_.bgColor);
    r["fontSize"] = d_.fontSize;
    r["textMultiline"] = d_.textMultiline;
    r["photoLayout"] = d_.photoLayout;
    r["imageScale"] = d_.imageScale;
    r["imagePath"] = orNull(d_.imagePath);
    r["pngPath"] = orNull(d_.pngPath);
    r["pngW"] = d_.pngW;
    r["pngH"] = d_.pngH;
    // Must be set before accept(), whose finished signal resumes open() to read it.
    result_ = std::move(r);
    // The PNG handed back stays; every other render of this opening goes.
    discardSuperseded(d_.pngPath);
    // Ownership of the remaining PNG passes to the caller; left in the list, it would be discarded
    // by the destructor.
    madeHere_.clear();
    accept();
}

// Clears the result first, so that open() answers nullopt for a dismissed dialog.
void WatermarkBuilderScreen::reject()
{
    result_.reset();
    QDialog::reject();
}

// The base handler calls the virtual reject() for a visible dialog, so closing the window takes
// the same path as the close button.
void WatermarkBuilderScreen::closeEvent(QCloseEvent* event)
{
    QDialog::closeEvent(event);
}

void WatermarkBuilderScreen::toast(const QString& text)
{
    Notice::show(this, text, 4000);
}

// ---- what the screen shows ----

QString WatermarkBuilderScreen::hint() const
{
    // With "Both" and no picture yet, the picture is asked for first, even if text is already
    // there.
    if ((d_.type == 0 || d_.type == 1) && !d_.imageBytes)
        return QStringLiteral("Pick an image →");
    return QStringLiteral("Add text or image →");
}

void WatermarkBuilderScreen::refreshPreview()
{
    if (!d_.pngBytes) {
        preview_->setPixmap({});
        preview_->setText(hint());
        return;
    }
    QPixmap png;
    png.loadFromData(*d_.pngBytes, "PNG");
    // Leaves 16 pixels on each side, so a 720x260 label gives a 688x228 box. The floor of 10x10
    // covers a label that has not been laid out yet.
    const QSize box = preview_->size().shrunkBy(QMargins(16, 16, 16, 16)).expandedTo(QSize(10, 10));
    preview_->setText({});
    preview_->setPixmap(png.scaled(box, Qt::KeepAspectRatio, Qt::SmoothTransformation));
}

// Empties the column and builds the controls that fit the current type and style. Values are
// captured at build time, so a change that affects what is shown needs another rebuild.
void WatermarkBuilderScreen::rebuildControls()
{
    // Taking an item hands its ownership to this loop, so the item is deleted here. Its widget is
    // only scheduled for deletion, because the rebuild often runs inside the click handler of one
    // of these very buttons.
    while (QLayoutItem* item = controlsLayout_->takeAt(0)) {
        if (QWidget* w = item->widget())
            w->deleteLater();
        delete item;
    }
    const auto label = [&](const QString& text) {
        auto* l = new QLabel(text.toUpper(), controls_);
        l->setObjectName(QStringLiteral("wmSection"));
        controlsLayout_->addWidget(l);
    };
    const auto segment = [&](const QString& name, const std::vector<std::pair<int, QString>>& items, int selected,
                             std::function<void(int)> pick) {
        auto* row = new QWidget(controls_);
        auto* h = new QHBoxLayout(row);
        h->setContentsMargins(0, 0, 0, 6);
        for (const auto& [id, text] : items) {
            auto* b = new QPushButton(text, row);
            b->setObjectName(QStringLiteral("wm_%1_%2").arg(name).arg(id));
            b->setCheckable(true);
            b->setChecked(id == selected);
            // The buttons are not an exclusive group. Clicking the selected one unchecks it for a
            // moment, and the rebuild that follows the pick sets the marks right again.
            connect(b, &QPushButton::clicked, this, [pick, id = id] { pick(id); });
            h->addWidget(b, 1);
        }
        controlsLayout_->addWidget(row);
    };
    const auto slider = [&](const QString& name, double value, double min, double max, const QString& valLabel,
                            std::function<void(double)> change) {
        auto* row = new QWidget(controls_);
        auto* h = new QHBoxLayout(row);
        h->setContentsMargins(0, 0, 0, 6);
        auto* l = new QLabel(name, row);
        l->setFixedWidth(80);
        auto* s = new QSlider(Qt::Horizontal, row);
        s->setObjectName(QStringLiteral("wmSlider_") + name);
        s->setRange(0, 1000);
        // The range is mapped to 0..1000 steps. Font size 48 within 12..160 becomes 36 / 148 *
        // 1000, rounded to 243, and a value outside the range is clamped. It is set before the
        // signal is connected, so building the control does not count as a change.
        s->setValue(int(std::lround((std::clamp(value, min, max) - min) / (max - min) * 1000)));
        auto* v = new QLabel(valLabel.isEmpty() ? QString::number(std::lround(value)) : valLabel, row);
        v->setFixedWidth(48);
        // A given label also selects the percent format for later moves; without one, the value is
        // shown as a whole number.
        const bool percent = !valLabel.isEmpty();
        connect(s, &QSlider::valueChanged, this, [change, min, max, v, percent](int x) {
            // The way back from steps to a value: 243 gives 12 + 148 * 0.243 = 47.964, shown as
            // 48.
            const double now = min + (max - min) * x / 1000.0;
            v->setText(percent ? QStringLiteral("%1%").arg(std::lround(now * 100)) : QString::number(std::lround(now)));
            change(now);
        });
        h->addWidget(l);
        h->addWidget(s, 1);
        h->addWidget(v);
        controlsLayout_->addWidget(row);
    };
    const auto colourCell = [&](const QString& name, std::uint32_t argb, std::function<void(std::uint32_t)> change) {
        // The colour shows in its swatch; the name stays in the page's ink, so a dark or a
        // light pick never hides its own label.
        auto* b = new QPushButton(wmSwatch(QColor::fromRgba(argb)), name + QStringLiteral("  🎨"), controls_);
        b->setObjectName(QStringLiteral("wmColour_") + name);
        b->setProperty("variant", "text");
        connect(b, &QPushButton::clicked, this, [this, argb, change] {
            // The colour dialog may outlast this one, so the coroutine holds a QPointer. `apply`
            // captures the raw `this` and may run only after that pointer was tested.
            auto t = [](QPointer<WatermarkBuilderScreen> self, std::uint32_t from,
                        std::function<void(std::uint32_t)> apply) -> QCoro::Task<void> {
                auto pick = SpectrumColorDialog::pick(self, QColor::fromRgba(from));
                const std::optional<QColor> got = co_await pick;
                if (self && got)
                    apply(got->rgba());
            }(this, argb, change);
            Q_UNUSED(t);
        });
        return b;
    };

    label(QStringLiteral("Type"));
    segment(QStringLiteral("type"), {{2, QStringLiteral("Text")}, {0, QStringLiteral("Image")}, {1, QStringLiteral("Both")}},
            d_.type, [this](int id) { chooseType(id); });
    if (d_.type != 0) {
        label(QStringLiteral("Text"));
        auto* text = new QPushButton(controls_);
        text->setObjectName(QStringLiteral("wmText"));
        // Only the first line is shown, and it is cut with an ellipsis at 480 pixels, so long text
        // cannot widen the page.
        const QString shown = d_.text.isEmpty() ? QStringLiteral("Tap to add text…") : d_.text.section(QLatin1Char('\n'), 0, 0);
        text->setText(QFontMetrics(text->font()).elidedText(shown, Qt::ElideRight, 480) + QStringLiteral("   ✎"));
        text->setProperty("variant", "text");
        if (d_.text.isEmpty())
            ThemedStyle::set(text, QStringLiteral("color:@onSurfaceVariant;"));
        connect(text, &QPushButton::clicked, this, [this] {
            auto t = editText();
            Q_UNUSED(t);
        });
        controlsLayout_->addWidget(text);
        label(QStringLiteral("Text style"));
        segment(QStringLiteral("style"),
                {{0, QStringLiteral("Chip")}, {1, QStringLiteral("Shadow")}, {2, QStringLiteral("Outline")}}, d_.textStyle,
                [this](int id) { chooseTextStyle(id); });
        auto* colours = new QWidget(controls_);
        auto* h = new QHBoxLayout(colours);
        h->setContentsMargins(0, 0, 0, 6);
        h->addWidget(colourCell(QStringLiteral("Color"), d_.textColor, [this](std::uint32_t c) { setTextColor(c); }));
        // The box colour is offered for the chip style only; choosing a style rebuilds the
        // controls, which shows or hides it.
        if (d_.textStyle == 0)
            h->addWidget(colourCell(QStringLiteral("Box BG"), d_.bgColor, [this](std::uint32_t c) { setBgColor(c); }));
        h->addStretch(1);
        controlsLayout_->addWidget(colours);
        slider(QStringLiteral("Font"), d_.fontSize, 12, 160, {}, [this](double v) { setFontSize(v); });
    }
    if (d_.type == 1) {
        label(QStringLiteral("Layout"));
        segment(QStringLiteral("layout"), {{2, QStringLiteral("Left")}, {3, QStringLiteral("Right")}}, d_.photoLayout,
                [this](int id) { chooseLayout(id); });
    }
    if (d_.type != 2) {
        label(QStringLiteral("Image"));
        auto* row = new QWidget(controls_);
        auto* h = new QHBoxLayout(row);
        h->setContentsMargins(0, 0, 0, 6);
        auto* pick = new QPushButton(d_.imageBytes ? QStringLiteral("Change") : QStringLiteral("Pick image"), row);
        pick->setObjectName(QStringLiteral("wmPickImage"));
        connect(pick, &QPushButton::clicked, this, [this] {
            auto t = pickImage();
            Q_UNUSED(t);
        });
        h->addWidget(pick);
        if (d_.imageBytes) {
            auto* thumb = new QLabel(row);
            QPixmap px;
            px.loadFromData(*d_.imageBytes);
            // Scaled to cover the square, then cropped from the top left: a 200x100 picture
            // becomes 68x34, and its left half is shown.
            thumb->setPixmap(px.scaled(34, 34, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation).copy(0, 0, 34, 34));
            thumb->setFixedSize(34, 34);
            h->addWidget(thumb);
        }
        h->addStretch(1);
        controlsLayout_->addWidget(row);
        if (d_.type == 1)
            slider(QStringLiteral("Image size"), d_.imageScale, 0.1, 1.0,
                   QStringLiteral("%1%").arg(std::lround(d_.imageScale * 100)), [this](double v) { setImageScale(v); });
    }
    // The stretch takes up the spare height, keeping a short set of controls at the top.
    controlsLayout_->addStretch(1);
}
