#include "app/screens/studio_editor/template_studio_screen.h"

#include <QToolButton>

#include "app/screens/studio_editor/studio_editor_controller.h"
#include "app/screens/studio_editor/studio_preview_box.h"
#include "app/screens/studio_editor/studio_timeline_view.h"
#include "app/screens/studio_editor/studio_tool_bar.h"
#include "app/utils/tolerant_clamp.h"

StudioEditorScreen::Request TemplateStudioScreen::requestOf(StudioData data, int canvasW, int canvasH)
{
    Request r;
    r.data = std::move(data);
    r.canvasWidth = canvasW;
    r.canvasHeight = canvasH;
    return r;
}

TemplateStudioScreen::TemplateStudioScreen(StudioData data, int canvasW, int canvasH,
                                           std::optional<QString> storedEntryPath, QWidget* parent)
    : StudioEditorScreen(requestOf(std::move(data), canvasW, canvasH), true, parent)
    , storedEntryPath_(std::move(storedEntryPath))
{
    divider_ = new QWidget(this);
    divider_->setStyleSheet(QStringLiteral("background:rgba(255,255,255,0.08);"));
    fullButton_ = new QToolButton(this);
    fullButton_->setObjectName(QStringLiteral("canvasFullToggle"));
    fullButton_->setText(QStringLiteral("⛶"));
    fullButton_->setToolTip(QStringLiteral("Full canvas"));
    fullButton_->setStyleSheet(QStringLiteral("QToolButton{color:white;background:rgba(0,0,0,0.55);border-radius:16px;"
                                              "padding:6px;font-size:16px;}"));
    connect(fullButton_, &QToolButton::clicked, this, [this] { setCanvasFull(!canvasFull_); });
}

TemplateStudioScreen::Layout TemplateStudioScreen::currentLayout() const
{
    if (canvasFull_)
        return Layout::fullCanvas;
    return width() > 1.3 * height() ? Layout::wide : Layout::tall;
}

void TemplateStudioScreen::setCanvasFull(bool on)
{
    canvasFull_ = on;
    fullButton_->setToolTip(on ? QStringLiteral("Minimise") : QStringLiteral("Full canvas"));
    layoutSections();
}

void TemplateStudioScreen::layoutSections()
{
    if (!fullButton_)
        return StudioEditorScreen::layoutSections();
    const int w = width(), h = height();
    const Layout layout = currentLayout();
    appBar_->setVisible(layout != Layout::fullCanvas);
    timeline_->setVisible(layout != Layout::fullCanvas);
    divider_->setVisible(layout == Layout::wide);
    toolBar_->setVertical(layout == Layout::fullCanvas);
    preview_->setHalfWindowLimit(layout != Layout::fullCanvas);
    switch (layout) {
    case Layout::tall:
        StudioEditorScreen::layoutSections();
        break;
    case Layout::wide: {
        StudioEditorScreen::layoutSections();
        const int barH = 48;
        const int lower = int(tolerantClamp(0.38 * h, 240.0, 420.0));
        previewSection_->setGeometry(0, barH, w, h - barH - lower - 1);
        divider_->setGeometry(0, h - lower - 1, w, 1);
        const int toolH = toolAreaHeight();
        timeline_->setGeometry(0, h - lower, w, std::max(0, lower - toolH));
        toolArea_->setGeometry(0, h - toolH, w, toolH);
        break;
    }
    case Layout::fullCanvas: {
        StudioEditorScreen::layoutSections();
        previewSection_->setGeometry(0, 0, w, h);
        // The tool strip turns into a rail at the right edge.
        const QSize rail = toolArea_->sizeHint();
        toolArea_->setGeometry(w - rail.width() - 18, std::max(0, (h - rail.height()) / 2), rail.width(), rail.height());
        break;
    }
    }
    fullButton_->setGeometry(layout == Layout::fullCanvas ? QRect(14, 14, 36, 36) : QRect(w - 50, 56, 36, 36));
    fullButton_->raise();
    if (previewSection_)
        previewSection_->lower();
}
