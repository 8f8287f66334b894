/*
 * Builds the render settings page and keeps it in step with SettingsService. The constructor lays
 * out the cards and then starts init(), which reads the stored quality and frame rate and passes
 * them to showValues(). A choice by the user takes the opposite way: showValues() updates the page
 * at once, then the value goes to the service. After construction showValues() alone writes
 * quality_ and fps_, so the members, the marked segments and the hint change together. A reset
 * asks first, lets the service restore its values and runs init() again. The coroutines watch the
 * page through a QPointer, because it can be destroyed while they wait.
 */
#include "app/screens/export_settings_screen.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include <qcoro/qcorotask.h>

#include "app/config/app_theme.h"
#include "app/models/quality_preset.h"
#include "app/screens/hardware_settings_screen.h"
#include "app/widgets/navigator.h"
#include "app/services/app_error_hooks.h"
#include "app/services/settings_service.h"
#include "app/widgets/glass_container.h"
#include "app/widgets/glyph_icons.h"
#include "app/widgets/notice.h"
#include "app/widgets/painted_icons.h"

namespace {

QLabel* sectionLabel(const QString& text)
{
    auto* label = new QLabel(text.toUpper());
    label->setProperty("role", QStringLiteral("secondary"));
    QFont f = label->font();
    f.setPixelSize(11);
    f.setWeight(QFont::DemiBold);
    f.setLetterSpacing(QFont::AbsoluteSpacing, 0.8);
    label->setFont(f);
    return label;
}

// The id is taken by value, so the coroutine frame owns a string for as long as the store is
// pending. The signal handler that calls it has only a reference, which may be gone by then.
QCoro::Task<void> storeQuality(QString id)
{
    auto store = SettingsService::setQualityPreset(id);
    co_await store;
}

// A whole tile that opens something when clicked.
class TileButton : public QWidget {
public:
    explicit TileButton(std::function<void()> onClick) : onClick_(std::move(onClick)) { setCursor(Qt::PointingHandCursor); }

protected:
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        // The release must fall inside the tile: pressing, dragging off and letting go outside
        // opens nothing, as with an ordinary button.
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
            onClick_();
    }

private:
    std::function<void()> onClick_;
};

} // namespace

ExportSettingsScreen::ExportSettingsScreen(QWidget* parent)
    : SettingsPage(QStringLiteral("Render Settings"), QStringLiteral("exportSettingsScreen"), 660, parent)
{
    column()->addWidget(outputCard());
    column()->addWidget(hardwareTile());
    column()->addWidget(resetCard());
    // Comes after the cards, because init() ends in showValues(), which uses the two choices and
    // the hint label without a null check. outputCard() creates all three.
    AppErrorHooks::runGuarded(init());
}

QString ExportSettingsScreen::qualityHint(const QString& id)
{
    if (id == QLatin1String("ok"))
        return QStringLiteral("OK: smallest files, fastest export. Good for quick drafts.");
    if (id == QLatin1String("best"))
        return QStringLiteral("Best: highest quality, largest files, slowest export.");
    return QStringLiteral("Good (recommended): balanced quality and size for sharing.");
}

QWidget* ExportSettingsScreen::outputCard()
{
    const QColor icon = AppTheme::current().colors.onSurface;
    auto* content = new QWidget;
    auto* v = new QVBoxLayout(content);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(8);
    v->addWidget(sectionLabel(QStringLiteral("Quality")));
    // Icons are paired with the presets by index, so their order has to follow
    // QualityPreset::all(). The loop runs over the size of that table and not of this array: a
    // fourth preset needs a fourth icon here.
    const GlyphIcons::Kind kinds[] = {GlyphIcons::Gauge, GlyphIcons::ThumbUp, GlyphIcons::HighDefinition};
    std::vector<SegmentedChoice::Segment> presets;
    for (size_t i = 0; i < QualityPreset::all().size(); ++i)
        presets.push_back({QualityPreset::all()[i].id, QualityPreset::all()[i].label, GlyphIcons::icon(kinds[i], icon)});
    qualityChoice_ = new SegmentedChoice(presets, QStringLiteral("qualityChoice"));
    v->addWidget(qualityChoice_);
    // Until init() has read the stored id, the hint follows the member's starting value, "good".
    qualityHint_ = smallText(qualityHint(quality_));
    qualityHint_->setObjectName(QStringLiteral("qualityHint"));
    v->addWidget(qualityHint_);
    v->addSpacing(6);
    v->addWidget(sectionLabel(QStringLiteral("Frame rate")));
    // Each id is the bare number, because it is converted both ways: a click on "30" gives 30
    // through toInt(), and showValues() turns 25 into "25" to find its segment. An id such as "25
    // fps" would break both.
    fpsChoice_ = new SegmentedChoice({{QStringLiteral("15"), QStringLiteral("15 fps")},
                                      {QStringLiteral("25"), QStringLiteral("25 fps")},
                                      {QStringLiteral("30"), QStringLiteral("30 fps")}},
                                     QStringLiteral("fpsChoice"));
    v->addWidget(fpsChoice_);
    v->addWidget(smallText(QStringLiteral("Higher frame rates look smoother but make larger files and take longer to "
                                          "export. 25–30 is standard for news video.")));

    // The page changes before the store is started, so the hint follows the click without waiting
    // for the service. The other value is passed through unchanged from its member.
    connect(qualityChoice_, &SegmentedChoice::chosen, this, [this](const QString& id) {
        showValues(id, fps_);
        AppErrorHooks::runGuarded(storeQuality(id));
    });
    connect(fpsChoice_, &SegmentedChoice::chosen, this, [this](const QString& rate) {
        showValues(quality_, rate.toInt());
        AppErrorHooks::runGuarded(SettingsService::setExportFps(rate.toInt()));
    });
    return card(QStringLiteral("Export Output"), QStringLiteral("Controls the final exported video file."), content);
}

QWidget* ExportSettingsScreen::hardwareTile()
{
    const auto& c = AppTheme::current().colors;
    // The navigator is looked up at the click and not while the tile is being built. If the page
    // has none, the click does nothing.
    auto* tile = new TileButton([this] {
        if (Navigator* nav = Navigator::of(Navigator::pageOf(this)))
            nav->push(new HardwareSettingsScreen);
    });
    tile->setObjectName(QStringLiteral("hardwareLink"));
    auto* row = new QHBoxLayout(tile);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    auto* icon = new QLabel;
    icon->setPixmap(GlyphIcons::pixmap(GlyphIcons::Computer, 26, c.primary));
    row->addWidget(icon);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto* title = new QLabel(QStringLiteral("Hardware & Performance"));
    QFont f = title->font();
    f.setPixelSize(16);
    f.setWeight(QFont::Bold);
    title->setFont(f);
    texts->addWidget(title);
    texts->addWidget(smallText(QStringLiteral("Graphics card, video decoder, encoder & advanced tuning.")));
    row->addLayout(texts, 1);
    auto* chevron = new QLabel;
    // Negative angles turn anticlockwise on screen, so a chevron that points down comes out
    // pointing right.
    chevron->setPixmap(PaintedIcons::chevron(18, c.onSurfaceVariant, false).transformed(QTransform().rotate(-90)));
    row->addWidget(chevron);
    return new GlassContainer(tile, 16);
}

QWidget* ExportSettingsScreen::resetCard()
{
    auto* reset = new QPushButton(QStringLiteral("Reset to Defaults"));
    reset->setObjectName(QStringLiteral("resetExportSettings"));
    reset->setCursor(Qt::PointingHandCursor);
    const auto& c = AppTheme::current().colors;
    reset->setStyleSheet(QStringLiteral("QPushButton { border: 1px solid %1; border-radius: 8px; padding: 9px;"
                                        " background: transparent; color: %2; font-weight: 600; }")
                             .arg(c.outline.name(), c.primary.name()));
    connect(reset, &QPushButton::clicked, this, [this] { AppErrorHooks::runGuarded(resetExportSettings()); });
    return card(QStringLiteral("Reset"),
                QStringLiteral("Restore all render and hardware settings to their recommended defaults."), reset);
}

// Changes only what the page shows; storing is left to the click handlers. That lets init() use it
// for values it has just read.
void ExportSettingsScreen::showValues(const QString& quality, int fps)
{
    quality_ = quality;
    fps_ = fps;
    // An id outside the table marks no segment and shows the hint of Good.
    qualityChoice_->setValue(quality);
    qualityHint_->setText(qualityHint(quality));
    fpsChoice_->setValue(QString::number(fps));
}

// Both values are read before either is shown, so the page never pairs a fresh quality with an old
// frame rate. The page is tested after the last wait and before any member is touched.
QCoro::Task<void> ExportSettingsScreen::init()
{
    QPointer<ExportSettingsScreen> self(this);
    const QString quality = co_await SettingsService::getQualityPreset();
    const int fps = co_await SettingsService::getExportFps();
    if (!self)
        co_return;
    showValues(quality, fps);
    setLoading(false);
}

QCoro::Task<void> ExportSettingsScreen::resetExportSettings()
{
    QPointer<ExportSettingsScreen> self(this);
    bool agreed = false;
    // With the override set no dialog opens, and its answer alone decides.
    if (confirmResetOverride) {
        agreed = confirmResetOverride();
    } else {
        QMessageBox box(QMessageBox::Question, QStringLiteral("Reset settings?"),
                        QStringLiteral("This restores quality, frame rate, decoder, encoder, performance and all "
                                       "hardware settings to their recommended defaults."),
                        QMessageBox::NoButton, this);
        box.addButton(QStringLiteral("Cancel"), QMessageBox::RejectRole);
        QPushButton* resetButton = box.addButton(QStringLiteral("Reset"), QMessageBox::AcceptRole);
        box.exec();
        // Compared with the one button that means yes, so Cancel, Escape and closing the box all
        // count as a no.
        agreed = box.clickedButton() == resetButton;
    }
    if (!agreed || !self)
        co_return;
    co_await SettingsService::resetExportSettings();
    if (!self)
        co_return;
    // Reads the values back instead of setting defaults here, so the defaults stay the service's
    // business and the page shows what is really stored. init() makes its own check for a
    // destroyed page.
    auto reread = init();
    co_await reread;
    // The page may have gone during the second read, so the pointer is tested once more before
    // Navigator is asked whether the page is still shown.
    if (self && Navigator::isShown(self))
        Notice::show(self, QStringLiteral("Settings reset to defaults"), 4000);
}
