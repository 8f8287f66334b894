#pragma once

// How well a user can read what a screen shows: every text run, placeholder, field text
// and icon each widget paints, found by recording the widget's own drawing, and judged
// on the window's picture by the pixels of its own strokes against the ground right
// around them. A border, a focus ring or a neighbour's ink near the text no longer
// stands in for the text itself.
#include <QAbstractButton>
#include <QApplication>
#include <QHash>
#include <QImage>
#include <QLineEdit>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPointer>
#include <QStringList>
#include <QTextDocument>
#include <QTextEdit>
#include <QTextItem>
#include <QWidget>

#include <algorithm>
#include <climits>
#include <vector>

#include "app/widgets/material_icon.h"
#include "support/ink_contrast.h"

namespace testsupport {

enum class InkKind { text, placeholder, icon };

inline QString inkKindName(InkKind kind)
{
    switch (kind) {
    case InkKind::text: return QStringLiteral("text");
    case InkKind::placeholder: return QStringLiteral("placeholder");
    case InkKind::icon: return QStringLiteral("icon");
    }
    return QString();
}

// One thing a widget drew to be read or seen: where (window pixels), what, and which
// pixels of that box its strokes cover (the coverage, 0 .. 255, of the box's size).
struct InkMark {
    QPointer<QWidget> widget;
    InkKind kind = InkKind::text;
    QString text;
    QRect box;
    QImage coverage; // Format_Alpha8, box.size()
    double floor = 4.5;
};

// A paint engine that draws nothing and keeps the text runs and small glyph pictures
// it is given, in the device's pixels.
class InkRecorder : public QPaintEngine {
public:
    InkRecorder() : QPaintEngine(QPaintEngine::AllFeatures) {}

    // A text run as drawn: its box (device pixels, with a margin for the ground around
    // it) and the coverage of its own glyphs there, drawn by the raster engine from the
    // very glyphs the widget drew.
    struct Run {
        QString text;
        QFont font;
        QRect box;
        QImage coverage; // Format_ARGB32_Premultiplied, box.size(); the alpha is the coverage
        bool picture = false; // drawn in colours of its own (colour emoji), not in the pen
    };
    struct Glyph {
        QRectF target; // device pixels
        QImage image;
    };
    std::vector<Run> runs;
    std::vector<Glyph> glyphs;

    bool begin(QPaintDevice*) override { return true; }
    bool end() override { return true; }
    Type type() const override { return QPaintEngine::User; }
    void updateState(const QPaintEngineState& state) override
    {
        if (state.state() & QPaintEngine::DirtyTransform)
            transform_ = state.transform();
    }
    void drawTextItem(const QPointF& p, const QTextItem& item) override
    {
        const QRectF logical(p.x(), p.y() - item.ascent(), item.width(), item.ascent() + item.descent());
        Run run{item.text(), item.font(), transform_.mapRect(logical).toAlignedRect().adjusted(-3, -3, 3, 3), {}};
        if (run.box.width() < 4 || run.box.height() < 4 || run.box.width() > 4000 || run.box.height() > 1000)
            return;
        run.coverage = QImage(run.box.size(), QImage::Format_ARGB32_Premultiplied);
        run.coverage.fill(Qt::transparent);
        QPainter glyphs(&run.coverage);
        glyphs.setTransform(transform_ * QTransform::fromTranslate(-run.box.left(), -run.box.top()));
        glyphs.setPen(Qt::black);
        glyphs.drawTextItem(p, item);
        glyphs.end();
        run.picture = colouredGlyphs(run.coverage);
        runs.push_back(std::move(run));
    }
    void drawPixmap(const QRectF& r, const QPixmap& pm, const QRectF& sr) override { keepGlyph(r, pm.toImage(), sr); }
    void drawImage(const QRectF& r, const QImage& image, const QRectF& sr, Qt::ImageConversionFlags) override { keepGlyph(r, image, sr); }
    void drawTiledPixmap(const QRectF&, const QPixmap&, const QPointF&) override {}
    void drawPath(const QPainterPath&) override {}
    void drawPolygon(const QPointF*, int, PolygonDrawMode) override {}
    void drawPolygon(const QPoint*, int, PolygonDrawMode) override {}
    void drawRects(const QRectF*, int) override {}
    void drawRects(const QRect*, int) override {}
    void drawLines(const QLineF*, int) override {}
    void drawLines(const QLine*, int) override {}
    void drawPoints(const QPointF*, int) override {}
    void drawPoints(const QPoint*, int) override {}
    void drawEllipse(const QRectF&) override {}
    void drawEllipse(const QRect&) override {}

private:
    // The glyphs were drawn with a black pen: any colour in them is a colour font's own.
    static bool colouredGlyphs(const QImage& coverage)
    {
        for (int y = 0; y < coverage.height(); ++y) {
            const QRgb* line = reinterpret_cast<const QRgb*>(coverage.constScanLine(y));
            for (int x = 0; x < coverage.width(); ++x)
                if (qAlpha(line[x]) > 128 && std::max({qRed(line[x]), qGreen(line[x]), qBlue(line[x])}) > 64)
                    return true;
        }
        return false;
    }

    // Icons are small pictures of one colour on a see-through ground; photos, thumbnails,
    // backgrounds and soft shadows are not kept. A thin outlined glyph may cover no pixel
    // fully: its strokes are the pixels it covers well (kInkAlpha and up) with a crisp
    // edge (a bare pixel within two), and the figure is read from what they show,
    // blended with the ground as the user sees them. A shadow fades over more than that.
    static constexpr int kInkAlpha = 96;
    static int crispInk(const QImage& part)
    {
        int crisp = 0;
        for (int y = 0; y < part.height(); ++y)
            for (int x = 0; x < part.width(); ++x) {
                if (qAlpha(part.pixel(x, y)) < kInkAlpha)
                    continue;
                bool edge = false;
                for (int dy = -2; dy <= 2 && !edge; ++dy)
                    for (int dx = -2; dx <= 2 && !edge; ++dx) {
                        const int nx = x + dx, ny = y + dy;
                        edge = part.rect().contains(nx, ny) && qAlpha(part.pixel(nx, ny)) < 16;
                    }
                crisp += edge;
            }
        return crisp;
    }
    void keepGlyph(const QRectF& r, const QImage& image, const QRectF& sr)
    {
        const QRectF target = transform_.mapRect(r);
        if (target.width() < 6 || target.height() < 6 || target.width() > 96 || target.height() > 96 || !image.hasAlphaChannel())
            return;
        const QImage part = image.copy(sr.toAlignedRect()).convertToFormat(QImage::Format_ARGB32);
        QHash<QRgb, int> colours;
        int inked = 0, solid = 0, clear = 0;
        for (int y = 0; y < part.height(); ++y) {
            const QRgb* line = reinterpret_cast<const QRgb*>(part.constScanLine(y));
            for (int x = 0; x < part.width(); ++x) {
                const int a = qAlpha(line[x]);
                if (a >= kInkAlpha) {
                    ++inked;
                    solid += a >= 240;
                    ++colours[line[x] & 0xF0F0F0];
                } else if (a < 16) {
                    ++clear;
                }
            }
        }
        const int pixels = part.width() * part.height();
        if (inked < 4 || clear < pixels / 8 || colours.value(mostCommon(colours)) < inked * 6 / 10)
            return;
        if (solid < 4 && crispInk(part) < 4)
            return;
        glyphs.push_back({target, part});
    }

    QTransform transform_;
};

// A device of a window's size whose painter records into an InkRecorder.
class InkDevice : public QPaintDevice {
public:
    // Of the window's size and resolution, so fonts sized in points draw as on screen.
    explicit InkDevice(const QWidget* window) : size_(window->size()), dpiX_(window->logicalDpiX()), dpiY_(window->logicalDpiY()) {}
    ~InkDevice() override = default;
    QPaintEngine* paintEngine() const override { return &recorder_; }
    InkRecorder& recorder() const { return recorder_; }

protected:
    int metric(PaintDeviceMetric m) const override
    {
        switch (m) {
        case PdmWidth: return size_.width();
        case PdmHeight: return size_.height();
        case PdmWidthMM: return size_.width() * 254 / (dpiX_ * 10);
        case PdmHeightMM: return size_.height() * 254 / (dpiY_ * 10);
        case PdmNumColors: return INT_MAX;
        case PdmDepth: return 32;
        case PdmDpiX:
        case PdmPhysicalDpiX: return dpiX_;
        case PdmDpiY:
        case PdmPhysicalDpiY: return dpiY_;
        case PdmDevicePixelRatio: return 1;
        case PdmDevicePixelRatioScaled: return int(QPaintDevice::devicePixelRatioFScale());
        default: return QPaintDevice::metric(m);
        }
    }

private:
    QSize size_;
    int dpiX_, dpiY_;
    mutable InkRecorder recorder_;
};

// Widgets whose picture is not the toolkit's drawing (video and GL surfaces), and the
// live program monitors: what they show is the programme, not the interface.
inline bool paintsItsOwnSurface(const QWidget* w)
{
    return w->inherits("QOpenGLWidget") || w->inherits("QVideoWidget") || w->inherits("QQuickWidget")
        || w->property("inkNotForReading").toBool();
}

// Colour emoji alone are pictures, not ink: their own colours are what shows.
inline bool onlyPictureCharacters(const QString& text)
{
    const QList<uint> codes = text.toUcs4();
    return std::all_of(codes.begin(), codes.end(), [](uint u) {
        return u >= 0x1F000 || (u >= 0x2300 && u <= 0x23FF) || u == 0xFE0F || u == 0x200D || QChar::isSpace(u);
    });
}

// True while `w` shows its placeholder (an empty field with one).
inline bool showsPlaceholder(const QWidget* w)
{
    if (auto* edit = qobject_cast<const QLineEdit*>(w))
        return edit->text().isEmpty() && !edit->placeholderText().isEmpty();
    const QWidget* owner = w->parentWidget();
    if (auto* plain = qobject_cast<const QPlainTextEdit*>(owner))
        return plain->document()->isEmpty() && !plain->placeholderText().isEmpty();
    if (auto* rich = qobject_cast<const QTextEdit*>(owner))
        return rich->document()->isEmpty() && !rich->placeholderText().isEmpty();
    return false;
}

// The marks `w` draws, in the pixels of its window (`offset`: where `w` lies in it).
inline std::vector<InkMark> inkMarksOf(QWidget* w, QPainter& painter, InkDevice& device, const QRect& visible)
{
    InkRecorder& recorder = device.recorder();
    recorder.runs.clear();
    recorder.glyphs.clear();
    painter.save();
    painter.resetTransform();
    w->render(&painter, w->mapTo(w->window(), QPoint(0, 0)), QRegion(), QWidget::RenderFlags());
    painter.restore();
    std::vector<InkMark> marks;
    const QString iconFamily = MaterialIcon::family();
    const bool placeholder = showsPlaceholder(w);
    for (const InkRecorder::Run& run : recorder.runs) {
        const QString text = run.text.trimmed();
        if (text.isEmpty() || run.picture || onlyPictureCharacters(text))
            continue;
        InkMark mark;
        mark.widget = w;
        mark.text = text;
        mark.box = run.box.intersected(visible);
        if (mark.box.width() < 4 || mark.box.height() < 4)
            continue;
        mark.coverage = run.coverage.copy(mark.box.translated(-run.box.topLeft())).convertToFormat(QImage::Format_Alpha8);
        const QFontInfo font(run.font);
        const bool icon = (!iconFamily.isEmpty() && font.family() == iconFamily)
            || std::none_of(text.begin(), text.end(), [](QChar ch) { return ch.isLetterOrNumber(); });
        const int px = font.pixelSize();
        const bool large = px >= 24 || (px >= 19 && font.bold());
        mark.kind = icon ? InkKind::icon : placeholder ? InkKind::placeholder : InkKind::text;
        mark.floor = icon || large ? 3.0 : 4.5;
        marks.push_back(std::move(mark));
    }
    // A slider's handle and groove pictures are its track, not an icon to make out.
    const bool track = w->inherits("QAbstractSlider");
    for (const InkRecorder::Glyph& glyph : track ? std::vector<InkRecorder::Glyph>() : recorder.glyphs) {
        InkMark mark;
        mark.widget = w;
        mark.kind = InkKind::icon;
        mark.text = QStringLiteral("icon");
        const QRect target = glyph.target.toAlignedRect();
        mark.box = target.adjusted(-3, -3, 3, 3).intersected(visible);
        if (mark.box.width() < 4 || mark.box.height() < 4)
            continue;
        mark.coverage = QImage(mark.box.size(), QImage::Format_Alpha8);
        mark.coverage.fill(0);
        {
            QPainter p(&mark.coverage);
            p.setRenderHint(QPainter::SmoothPixmapTransform);
            p.drawImage(QRectF(glyph.target.translated(-mark.box.topLeft())), glyph.image);
        }
        mark.floor = 3.0;
        marks.push_back(std::move(mark));
    }
    return marks;
}

// The ratio a mark reads at on `drawn` (its window's picture): the ground is the most
// common colour of the box's pixels the strokes leave bare, the ink each pixel the
// strokes cover fully; the middle one of the ink pixels' ratios is the figure (0 when
// there is too little of either to judge).
inline double markContrast(const InkMark& mark, const QImage& drawn)
{
    QHash<QRgb, int> bare;
    int most = 0;
    for (int y = 0; y < mark.box.height(); ++y) {
        const uchar* line = mark.coverage.constScanLine(y);
        for (int x = 0; x < mark.box.width(); ++x)
            most = std::max(most, int(line[x]));
    }
    if (most < 96)
        return 0.0;
    // The picture's pixels read straight from its lines (a 32-bit format, opaque).
    const QRect inside = mark.box.intersected(drawn.rect());
    std::vector<QRgb> full;
    for (int y = inside.top(); y <= inside.bottom(); ++y) {
        const uchar* line = mark.coverage.constScanLine(y - mark.box.top());
        const QRgb* shown = reinterpret_cast<const QRgb*>(drawn.constScanLine(y));
        for (int x = inside.left(); x <= inside.right(); ++x) {
            const uchar cover = line[x - mark.box.left()];
            if (cover == 0)
                ++bare[shown[x] & 0xFFFFFF];
            else if (cover >= most * 9 / 10)
                full.push_back(shown[x] & 0xFFFFFF);
        }
    }
    int bareCount = 0;
    for (int n : bare)
        bareCount += n;
    if (bareCount < 8 || full.empty())
        return 0.0;
    const QRgb ground = mostCommon(bare);
    std::vector<double> ratios;
    ratios.reserve(full.size());
    for (const QRgb ink : full)
        ratios.push_back(contrastRatio(ink, ground));
    std::nth_element(ratios.begin(), ratios.begin() + ratios.size() / 2, ratios.end());
    return ratios[ratios.size() / 2];
}

// The lowest figure met for one kind of mark over its floor's share, and what showed it.
struct InkWorst {
    double share = 99.0;
    double ratio = 21.0;
    QString what;
    bool seen = false;
};

struct ReadingReport {
    QStringList faults;
    InkWorst text, placeholder, icon;
    InkWorst& of(InkKind kind) { return kind == InkKind::text ? text : kind == InkKind::placeholder ? placeholder : icon; }
    // "text 5.10:1 (Title), placeholder -, icon 3.40:1 (icon)"
    QString summary() const
    {
        const auto one = [](const char* name, const InkWorst& w) {
            return w.seen ? QStringLiteral("%1 %2:1 (%3)").arg(QLatin1String(name)).arg(w.ratio, 0, 'f', 2).arg(w.what)
                          : QStringLiteral("%1 -").arg(QLatin1String(name));
        };
        return QStringList{one("text", text), one("placeholder", placeholder), one("icon", icon)}.join(QStringLiteral(", "));
    }
};

// The widget's name, or its class and the nearest named widget around it.
inline QString inkWidgetName(const QWidget* w)
{
    if (!w->objectName().isEmpty())
        return w->objectName();
    const QWidget* named = w->parentWidget();
    while (named && named->objectName().isEmpty())
        named = named->parentWidget();
    const QString cls = QString::fromLatin1(w->metaObject()->className());
    return named ? QStringLiteral("%1 in %2").arg(cls, named->objectName()) : cls;
}

// True when what lies on top at the mark is `w` itself (or one of its own children, or
// a parent with nothing of another widget between): a mark under a sheet or a sibling
// drawn over it is not what the user reads.
inline bool markOnTop(QWidget* w, const InkMark& mark)
{
    QWidget* window = w->window();
    QWidget* hit = window->childAt(mark.box.center());
    if (!hit)
        return w == window || w->parentWidget() == window;
    return hit == w || w->isAncestorOf(hit) || hit->isAncestorOf(w);
}

// Every mark of every enabled widget shown under `root` (root included), judged on its
// window's picture: text and placeholders 4.5:1 (3:1 when large: 24 px, or 19 px bold),
// icons and symbols 3:1. Disabled controls may be dimmer and are left out.
// With `pictures`, each window is read from its one picture there (see WindowPictures).
inline ReadingReport readingFaults(QWidget* root, WindowPictures* pictures = nullptr)
{
    WindowPictures own;
    if (!pictures)
        pictures = &own;
    ReadingReport report;
    QHash<QWidget*, QImage> drawn;
    QHash<QWidget*, InkDevice*> devices;
    QHash<QWidget*, QPainter*> painters;
    QList<QWidget*> widgets{root};
    widgets += root->findChildren<QWidget*>();
    QSet<QString> seen;
    for (QWidget* w : widgets) {
        if (!w->isVisible() || !w->isEnabled() || paintsItsOwnSurface(w) || (w != root && !w->isVisibleTo(root)))
            continue;
        const QRegion region = w->visibleRegion();
        if (region.isEmpty())
            continue;
        QWidget* window = w->window();
        if (!drawn.contains(window)) {
            QImage picture = pictures->of(window);
            if (picture.devicePixelRatio() != 1.0)
                picture = picture.scaled(window->size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                              .convertToFormat(QImage::Format_RGB32);
            drawn.insert(window, picture);
            auto* device = new InkDevice(window);
            devices.insert(window, device);
            painters.insert(window, new QPainter(device));
        }
        const QRect visible = region.boundingRect().translated(w->mapTo(window, QPoint(0, 0)));
        for (const InkMark& mark : inkMarksOf(w, *painters.value(window), *devices.value(window), visible)) {
            if (!markOnTop(w, mark))
                continue;
            const double ratio = markContrast(mark, drawn.value(window));
            if (ratio <= 0.0)
                continue;
            const QString what = QStringLiteral("%1 (%2)").arg(mark.text.left(40), inkWidgetName(w));
            InkWorst& worst = report.of(mark.kind);
            worst.seen = true;
            if (ratio / mark.floor < worst.share) {
                worst.share = ratio / mark.floor;
                worst.ratio = ratio;
                worst.what = what;
            }
            const QString line = QStringLiteral("%1 %2:1 under %3:1: %4")
                                     .arg(inkKindName(mark.kind))
                                     .arg(ratio, 0, 'f', 2)
                                     .arg(mark.floor, 0, 'f', 1)
                                     .arg(what);
            if (ratio < mark.floor && !seen.contains(line)) {
                seen.insert(line);
                report.faults << line;
            }
        }
    }
    for (QPainter* p : painters)
        p->end();
    qDeleteAll(painters);
    qDeleteAll(devices);
    return report;
}

// What of one widget (and what it holds) does not read, one fault a line; empty when all
// of it does. A widget showing nothing the check can judge is a fault too, so a passing
// case always judged something.
inline QString readingFaultsOf(QWidget* w)
{
    const ReadingReport report = readingFaults(w);
    if (!report.text.seen && !report.placeholder.seen && !report.icon.seen)
        return QStringLiteral("nothing to read on %1").arg(inkWidgetName(w));
    return report.faults.join(QStringLiteral("\n  "));
}

} // namespace testsupport
