/*
 * Builds the editor screen (app bar, tools, canvas and side panel around one shared state) and
 * runs its loads and saves against the backend. An edit changes the state and then calls
 * changed(), which brings all four areas in line with it; the canvas's boxesChanged during a drag
 * refreshes only the app bar. Box operations are also handed the link to the live page canvas,
 * which setPageCanvas can swap. A save goes from saveTemplate, which checks and may ask first, to
 * sendSave and on success to close. Network work can outlast the screen, so code that resumes
 * after a wait checks a QPointer before it touches members.
 */
#include "app/screens/template_editor_screen/template_editor_screen.h"

#include <algorithm>

#include <QBoxLayout>
#include <QPixmap>
#include <QFile>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>

#include <nlohmann/json.hpp>
#include <qcoro/qcorotask.h>

#include "app/config/app_theme.h"
#include "app/config/env.h"
#include "app/widgets/navigator.h"
#include "app/widgets/screen_icons.h"
#include "app/screens/template_editor_screen/editor_icons.h"
#include "app/screens/template_editor_screen/element_operations.h"
#include "app/screens/template_editor_screen/layer_list.h"
#include "app/screens/template_editor_screen/element_properties.h"
#include "app/screens/template_editor_screen/page_canvas_link.h"
#include "app/screens/template_editor_screen/template_gfx_still.h"
#include "app/screens/template_editor_screen/template_page_canvas.h"
#include "app/screens/template_editor_screen/template_settings_panel.h"
#include "app/screens/template_editor_screen/template_canvas.h"
#include "app/screens/template_editor_screen/template_document.h"
#include "app/services/auth_service.h"
#include "app/services/network_error_handler.h"
#include "app/widgets/reported_task.h"
#include "app/widgets/notice.h"
#include "app/widgets/spinner.h"
#include "app/widgets/themed_style.h"

using Json = nlohmann::ordered_json;
using Kind = EditorIcons::Kind;

namespace {

// 20,971,520 bytes; the product is computed as int, which holds it.
constexpr qint64 kMaxPictureBytes = 20 * 1024 * 1024;
// Base hues only: refreshToolbar derives the tone that is actually shown from them and the theme.
const QColor kAmber700(0xFF, 0xA0, 0x00);
const QColor kBlue(0x21, 0x96, 0xF3);
const QColor kGreen(0x4C, 0xAF, 0x50);
const QColor kRed(0xF4, 0x43, 0x36);
const QColor kTeal(0x00, 0x96, 0x88);

QString kindLabel(EditorElementType type)
{
    switch (type) {
    case EditorElementType::text: return QStringLiteral("Text");
    case EditorElementType::video: return QStringLiteral("Video");
    case EditorElementType::sticker: return QStringLiteral("Sticker");
    }
    return {};
}

Kind kindIcon(EditorElementType type)
{
    switch (type) {
    case EditorElementType::text: return Kind::textFields;
    case EditorElementType::video: return Kind::videoCamera;
    case EditorElementType::sticker: return Kind::stickyNote;
    }
    return Kind::stickyNote;
}

QLabel* label(const QString& text, int px, QWidget* parent, bool bold = false)
{
    auto* l = new QLabel(text, parent);
    QFont f = l->font();
    f.setPixelSize(px);
    f.setBold(bold);
    l->setFont(f);
    return l;
}

// A plain GET without backend headers: stored thumbnails and preview pictures. Calls
// back with the bytes when they arrived whole and decode as a picture, else with none.
void fetchPicture(QNetworkAccessManager* net, const QString& url, QObject* context,
                  std::function<void(std::optional<QByteArray>)> done)
{
    QNetworkReply* reply = net->get(QNetworkRequest(QUrl(url)));
    // Aborting makes the reply finish with an error, so a picture over the limit reaches `done` as
    // none through the handler below.
    QObject::connect(reply, &QNetworkReply::downloadProgress, reply, [reply](qint64 received, qint64) {
        if (received > kMaxPictureBytes)
            reply->abort();
    });
    // Tied to `context`: once that object is destroyed, `done` is not called.
    QObject::connect(reply, &QNetworkReply::finished, context, [reply, done = std::move(done)] {
        // Deferred because the reply is the sender of the signal being handled.
        reply->deleteLater();
        // A failed transfer gives no bytes even when part of the picture had arrived.
        const QByteArray bytes = reply->error() == QNetworkReply::NoError ? reply->readAll() : QByteArray();
        if (bytes.isEmpty() || QImage::fromData(bytes).isNull())
            done(std::nullopt);
        else
            done(bytes);
    });
}

bool& pageCanvasAutoStart()
{
    // One switch for the whole process, on unless a test turns it off.
    static bool on = true;
    return on;
}

} // namespace

// Read once in the constructor, so it has to be set before the screen is created.
void TemplateEditorScreen::setPageCanvasAutoStartForTesting(bool on) { pageCanvasAutoStart() = on; }

// The plain PageCanvasLink made in the initialiser list must exist before the body runs, because
// the canvas takes a reference to it. The state is filled before the widgets are built, since the
// name field takes its text from it.
TemplateEditorScreen::TemplateEditorScreen(TemplateEditorArgs args, QWidget* parent)
    : QWidget(parent), args_(std::move(args)), page_(std::make_unique<PageCanvasLink>()),
      net_(new QNetworkAccessManager(this))
{
    setObjectName(QStringLiteral("templateEditorScreen"));
    if (args_.existingTemplate) {
        TemplateDocument::parseExisting(*args_.existingTemplate, state_);
    } else {
        // A new template starts in the catalogue place it was opened from; an existing one brings
        // its own.
        state_.categoryId = args_.categoryId;
        state_.subcategoryId = args_.subcategoryId;
    }

    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    root->addWidget(buildAppBar());
    body_ = new QBoxLayout(QBoxLayout::LeftToRight);
    body_->setContentsMargins(0, 0, 0, 0);
    body_->setSpacing(0);
    body_->addWidget(buildToolbar());
    // The tools' tones are picked for the theme's ground: again when the theme changes.
    ThemedStyle::follow(toolbar_, [this] { refreshToolbar(); });
    auto* canvasArea = new QWidget(this);
    canvasArea->setObjectName(QStringLiteral("canvasArea"));
    auto* canvasBox = new QVBoxLayout(canvasArea);
    canvasBox->setContentsMargins(16, 16, 16, 16);
    canvas_ = new TemplateCanvas(state_, *page_, canvasArea);
    canvasBox->addWidget(canvas_);
    body_->addWidget(canvasArea, 1);
    panel_ = new QScrollArea(this);
    panel_->setObjectName(QStringLiteral("editorPanel"));
    panel_->setWidgetResizable(true);
    panel_->setFrameShape(QFrame::NoFrame);
    body_->addWidget(panel_);
    root->addLayout(body_, 1);

    connect(canvas_, &TemplateCanvas::boxesChanged, this, [this] { refreshAppBar(); });
    connect(canvas_, &TemplateCanvas::panelChanged, this, &TemplateEditorScreen::changed);
    // resizeEvent lays out again only when the width crosses the limit, so the first layout has to
    // be made here.
    applyLayout();
    // Fills what the builders left empty: the size text, the save button's text and icon, and the
    // whole panel. It needs the canvas and the panel to exist.
    changed();

    runReported(loadCategoriesForPicker(), this, "TemplateEditor");
    loadStoredPictures();
    if (pageCanvasAutoStart()) {
        auto pageCanvas = std::make_unique<TemplatePageCanvas>(*this);
        // Ownership moves into `page_` with the next call, but the object stays the same, so this
        // pointer remains valid for start().
        TemplatePageCanvas* started = pageCanvas.get();
        setPageCanvas(std::move(pageCanvas));
        // Started only after the swap, when `page_` and the new canvas already refer to it.
        started->start();
    }
}

void TemplateEditorScreen::pickGfx() { TemplateGfxStill::pick(*this); }

TemplateEditorScreen::~TemplateEditorScreen()
{
    // The screen owns this temporary file and removes it when it goes.
    if (state_.gfxTempPath)
        QFile::remove(*state_.gfxTempPath);
}

void TemplateEditorScreen::setPageCanvas(std::unique_ptr<PageCanvasLink> page)
{
    // The canvas holds a reference to the link: swap the object it points at.
    if (page)
        page_.swap(page);
    // The old canvas goes first: the former link now sits in `page` and is destroyed on return, so
    // the canvas that refers to it must not outlive this function. With a null `page` the link
    // stays and only the canvas is renewed.
    delete canvas_;
    // Found by the object name given in the constructor; the two strings have to stay equal.
    auto* area = findChild<QWidget*>(QStringLiteral("canvasArea"));
    canvas_ = new TemplateCanvas(state_, *page_, area);
    area->layout()->addWidget(canvas_);
    // The constructor's connections went away with the old canvas, so they are made again.
    connect(canvas_, &TemplateCanvas::boxesChanged, this, [this] { refreshAppBar(); });
    connect(canvas_, &TemplateCanvas::panelChanged, this, &TemplateEditorScreen::changed);
}

// ---- app bar ----

QWidget* TemplateEditorScreen::buildAppBar()
{
    const ThemeColors& c = AppTheme::current().colors;
    auto* bar = new QFrame(this);
    bar->setObjectName(QStringLiteral("editorAppBar"));
    bar->setFixedHeight(56);
    bar->setStyleSheet(QStringLiteral("#editorAppBar { border-bottom: 1px solid %1; }").arg(c.outlineVariant.name()));
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(8, 6, 12, 6);
    row->setSpacing(8);
    auto* back = new QToolButton(bar);
    back->setObjectName(QStringLiteral("editorBack"));
    back->setIcon(ScreenIcons::backArrow(c.onSurface));
    back->setIconSize(QSize(24, 24));
    back->setAutoRaise(true);
    back->setToolTip(QStringLiteral("Back"));
    connect(back, &QToolButton::clicked, this, [this] { close(false); });
    row->addWidget(back);

    nameField_ = new QLineEdit(state_.name, bar);
    nameField_->setObjectName(QStringLiteral("templateName"));
    nameField_->setPlaceholderText(QStringLiteral("Template name..."));
    nameField_->setFixedWidth(260);
    nameField_->setFrame(false);
    nameField_->setStyleSheet(QStringLiteral("QLineEdit#templateName { background: transparent; border: none; }"));
    QFont nf = nameField_->font();
    nf.setPixelSize(17);
    nameField_->setFont(nf);
    // Connected after the field got its first text. Typing goes straight into the state without
    // changed(), as no other area needs redrawing for it.
    connect(nameField_, &QLineEdit::textChanged, this, [this](const QString& text) { state_.name = text; });
    row->addWidget(nameField_);
    row->addStretch(1);

    sizeLabel_ = label(QString(), 13, bar);
    sizeLabel_->setObjectName(QStringLiteral("canvasSizeLabel"));
    sizeLabel_->setStyleSheet(QStringLiteral("color: %1;").arg(c.onSurfaceVariant.name()));
    row->addWidget(sizeLabel_);

    saveButton_ = new QPushButton(bar);
    saveButton_->setObjectName(QStringLiteral("saveButton"));
    saveButton_->setCursor(Qt::PointingHandCursor);
    saveButton_->setMinimumHeight(36);
    saveButton_->setStyleSheet(QStringLiteral("QPushButton#saveButton { background: %1; color: %2; border-radius: 18px;"
                                              " padding: 0 18px 0 14px; font-weight: 600; }"
                                              "QPushButton#saveButton:disabled { background: %3; color: %4; }")
                                   .arg(c.primary.name(), c.onPrimary.name(), c.surfaceContainerHigh.name(),
                                        c.outline.name()));
    // A child of the button and outside any layout; refreshAppBar places it and shows it while
    // saving.
    auto* spinner = new Spinner(16, 2, saveButton_);
    spinner->setColour(c.outline);
    spinner->hide();
    saveSpinner_ = spinner;
    connect(saveButton_, &QPushButton::clicked, this,
            [this] { runReported(saveTemplate(), this, "TemplateEditor"); });
    row->addWidget(saveButton_);
    return bar;
}

void TemplateEditorScreen::refreshAppBar()
{
    // Cuts off fractions the same way generateJson does, so the label shows the size that is
    // stored.
    sizeLabel_->setText(QStringLiteral("%1 x %2").arg(qint64(state_.canvasW)).arg(qint64(state_.canvasH)));
    saveButton_->setText(state_.templateId ? QStringLiteral("Update") : QStringLiteral("Save"));
    saveButton_->setEnabled(!state_.saving);
    // While saving the spinner stands where the icon was; a blank icon keeps the room.
    QPixmap blank(18, 18);
    blank.fill(Qt::transparent);
    saveButton_->setIcon(state_.saving ? QIcon(blank)
                                       : QIcon(EditorIcons::pixmap(Kind::save, 18, AppTheme::current().colors.onPrimary)));
    saveButton_->setIconSize(QSize(18, 18));
    // Read after text and icon are set, because both go into the hint.
    const QSize hint = saveButton_->sizeHint();
    // The content is centred in the button behind a left padding of 14. With a hint of 100 and a
    // width of 120 the icon begins at 10 + 14 = 24, and the spinner stands one pixel further in.
    // The maxima cover a button that has not been laid out to its full size yet.
    const int iconLeft = (std::max(saveButton_->width(), hint.width()) - hint.width()) / 2 + 14;
    saveSpinner_->move(iconLeft + 1, (std::max(saveButton_->height(), 36) - saveSpinner_->height()) / 2);
    saveSpinner_->setVisible(state_.saving);
}

// ---- toolbar ----

QToolButton* TemplateEditorScreen::toolBtn(Kind icon, const QString& text, const QColor& colour)
{
    auto* b = new QToolButton(toolbar_);
    b->setObjectName(QStringLiteral("tool_") + text);
    b->setText(text);
    b->setToolTip(text);
    b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    b->setAutoRaise(true);
    b->setIconSize(QSize(22, 22));
    // No icon is set here: refreshToolbar reads the kind and the hue back from these properties
    // and draws it in the tone that fits the theme and the enabled state.
    b->setProperty("iconKind", int(icon));
    b->setProperty("iconColour", colour);
    b->setCursor(Qt::PointingHandCursor);
    QFont f = b->font();
    f.setPixelSize(10);
    b->setFont(f);
    // The label doubles as the key: toolButton and refreshToolbar find a tool by its text, so
    // renaming one means changing those comparisons too.
    tools_.push_back(b);
    return b;
}

QWidget* TemplateEditorScreen::buildToolbar()
{
    const ThemeColors& c = AppTheme::current().colors;
    toolbar_ = new QFrame(this);
    toolbar_->setObjectName(QStringLiteral("editorToolbar"));
    toolbarLayout_ = new QBoxLayout(QBoxLayout::TopToBottom, toolbar_);
    toolbarLayout_->setContentsMargins(4, 8, 4, 8);
    toolbarLayout_->setSpacing(4);
    // Dividers get their size in applyLayout, as it depends on the direction. The lambda holds `c`
    // by reference and is used only while this method runs.
    auto divider = [this, &c] {
        auto* d = new QFrame(toolbar_);
        d->setObjectName(QStringLiteral("toolDivider"));
        d->setStyleSheet(QStringLiteral("background: %1;").arg(c.outlineVariant.name()));
        dividers_.push_back(d);
        toolbarLayout_->addWidget(d, 0, Qt::AlignCenter);
    };
    auto add = [this](QToolButton* b, std::function<void()> action) {
        connect(b, &QToolButton::clicked, this, std::move(action));
        toolbarLayout_->addWidget(b, 0, Qt::AlignCenter);
    };
    add(toolBtn(Kind::textFields, QStringLiteral("Text"), kAmber700), [this] { addElement(EditorElementType::text); });
    add(toolBtn(Kind::videoCamera, QStringLiteral("Video"), kBlue), [this] { addElement(EditorElementType::video); });
    add(toolBtn(Kind::stickyNote, QStringLiteral("Sticker"), kGreen), [this] { addElement(EditorElementType::sticker); });
    divider();
    add(toolBtn(Kind::copy, QStringLiteral("Duplicate"), c.outline), [this] { duplicateSelected(); });
    add(toolBtn(Kind::deleteOutline, QStringLiteral("Delete"), kRed), [this] { deleteSelected(); });
    divider();
    add(toolBtn(Kind::photoCamera, QStringLiteral("Snapshot"), kTeal), [this] {
        // Asked again at the click, because the enabled look dates from the last refreshToolbar.
        // `page_` is read at the click as well, so a link swapped in later is the one that gets
        // the call.
        if (state_.webReady)
            page_->captureSnapshot();
    });
    toolbarLayout_->addStretch(1);
    return toolbar_;
}

QToolButton* TemplateEditorScreen::toolButton(const QString& text) const
{
    for (QToolButton* b : tools_)
        if (b->text() == text)
            return b;
    // Null when no tool has that label.
    return nullptr;
}

// Touches only the tools and the state, so unlike changed() it can run before the canvas and the
// panel exist, as when the constructor ties it to the theme.
void TemplateEditorScreen::refreshToolbar()
{
    const ThemeColors& c = AppTheme::current().colors;
    const QColor outline = c.outline;
    const bool selected = state_.selectedId.has_value();
    for (QToolButton* b : tools_) {
        bool enabled = true;
        // Both act on the selected box and are disabled without one; the adding tools stay enabled
        // throughout.
        if (b->text() == QLatin1String("Duplicate") || b->text() == QLatin1String("Delete"))
            enabled = selected;
        else if (b->text() == QLatin1String("Snapshot"))
            enabled = state_.webReady;
        b->setEnabled(enabled);
        // Each tool keeps its hue, in the tone that reads on the theme's ground (the
        // amber of Text was 1.9:1 on the light one); the label's 10 px strokes read
        // fainter than their colour, hence the margin. A disabled tool is dimmer.
        const QColor colour = enabled ? AppTheme::readableOn(AppTheme::ink(b->property("iconColour").value<QColor>()),
                                                             AppTheme::textGround(c), 6.5)
                                      : outline;
        b->setIcon(QIcon(EditorIcons::pixmap(Kind(b->property("iconKind").toInt()), 22, colour)));
        b->setStyleSheet(QStringLiteral("QToolButton { color: %1; }").arg(colour.name()));
    }
}

// ---- layouts ----

void TemplateEditorScreen::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The layout is redone only when the width crosses the limit, not on each step of a resize.
    if ((width() > kWideAbove) != wide_)
        applyLayout();
    // The question's veil is in no layout, so it has to be stretched over the screen by hand.
    if (confirm_)
        confirm_->setGeometry(rect());
}

void TemplateEditorScreen::applyLayout()
{
    // Exactly `kWideAbove` still counts as narrow.
    wide_ = width() > kWideAbove;
    const QString line = AppTheme::current().colors.outlineVariant.name();
    body_->setDirection(wide_ ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
    toolbarLayout_->setDirection(wide_ ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight);
    // Each branch sets both minimum and maximum, because the limits of the other layout would
    // otherwise stay in force. Going from wide to narrow, the panel changes from 300 wide and free
    // in height to 260 high and free in width.
    if (wide_) {
        toolbar_->setMinimumSize(64, 0);
        toolbar_->setMaximumSize(64, QWIDGETSIZE_MAX);
        panel_->setMinimumSize(300, 0);
        panel_->setMaximumSize(300, QWIDGETSIZE_MAX);
    } else {
        toolbar_->setMinimumSize(0, 52);
        toolbar_->setMaximumSize(QWIDGETSIZE_MAX, 52);
        panel_->setMinimumSize(0, 260);
        panel_->setMaximumSize(QWIDGETSIZE_MAX, 260);
    }
    toolbarLayout_->setContentsMargins(wide_ ? 4 : 8, wide_ ? 8 : 2, wide_ ? 4 : 8, wide_ ? 8 : 2);
    for (QToolButton* b : tools_)
        b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    // A divider lies across the run of the tools: 24 by 1 in the column, 1 by 24 in the row.
    for (QWidget* d : dividers_)
        d->setFixedSize(wide_ ? QSize(24, 1) : QSize(1, 24));
    // The line goes on the side facing the canvas, here right or bottom, and left or top for the
    // panel below.
    toolbar_->setStyleSheet(QStringLiteral("#editorToolbar { border: none; border-%1: 1px solid %2; }")
                                .arg(wide_ ? QStringLiteral("right") : QStringLiteral("bottom"), line));
    panel_->setStyleSheet(QStringLiteral("#editorPanel { border: none; border-%1: 1px solid %2; }")
                              .arg(wide_ ? QStringLiteral("left") : QStringLiteral("top"), line));
}

// ---- panel ----

QWidget* TemplateEditorScreen::sectionHeader(const QString& text, Kind icon)
{
    const QColor primary = AppTheme::current().colors.primary;
    // Has no parent yet; the panel's column layout adopts it when it is added.
    auto* header = new QWidget;
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(0, 4, 0, 4);
    row->setSpacing(6);
    auto* i = new QLabel(header);
    i->setPixmap(EditorIcons::pixmap(icon, 16, primary));
    row->addWidget(i);
    auto* t = label(text, 13, header, true);
    t->setObjectName(QStringLiteral("sectionHeader"));
    t->setStyleSheet(QStringLiteral("color: %1;").arg(primary.name()));
    row->addWidget(t, 1);
    return header;
}

QWidget* TemplateEditorScreen::buildTemplateSettings() { return TemplateSettingsPanel::build(*this); }

QWidget* TemplateEditorScreen::buildElementProperties(EditorElement& e) { return ElementProperties::build(*this, e); }

QWidget* TemplateEditorScreen::buildPanelContent()
{
    // Created without a parent; the scroll area takes ownership in rebuildPanelIfNeeded.
    auto* content = new QWidget;
    // The name records which state the content was built for, and rebuildPanelIfNeeded compares it
    // with the current key. Setting another name here would rebuild the panel on every changed().
    content->setObjectName(state_.panelKey());
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(8);
    auto divider = [&] {
        auto* d = new QFrame(content);
        d->setFrameShape(QFrame::HLine);
        d->setStyleSheet(QStringLiteral("color: %1;").arg(AppTheme::current().colors.outlineVariant.name()));
        column->addWidget(d);
    };
    column->addWidget(sectionHeader(QStringLiteral("Template"), Kind::dashboard));
    column->addWidget(buildTemplateSettings());
    divider();
    // Without a selection the properties section and its divider are left out.
    if (EditorElement* e = state_.selectedElement()) {
        column->addWidget(sectionHeader(kindLabel(e->type) + QStringLiteral(" Properties"), kindIcon(e->type)));
        column->addWidget(buildElementProperties(*e));
        divider();
    }
    column->addWidget(sectionHeader(QStringLiteral("Layers (%1)").arg(state_.elements.size()), Kind::copy));
    LayerList::Actions actions;
    // Selecting concerns only the editor state, while toggling visibility is handed the page link
    // too. Both end in changed(), which may replace the very list that made the call.
    actions.select = [this](const QString& id) {
        ElementOperations::select(state_, id);
        changed();
    };
    actions.toggleVisible = [this](const QString& id) {
        ElementOperations::toggleVisible(state_, id, *page_);
        changed();
    };
    layerList_ = new LayerList(state_, std::move(actions), content);
    column->addWidget(layerList_);
    // Takes the spare height so that the sections stay at the top.
    column->addStretch(1);
    return content;
}

void TemplateEditorScreen::rebuildPanelIfNeeded()
{
    // With an equal key the widgets stay, and with them the focus and the cursor of a field being
    // typed in. An edit that must show in the panel therefore has to change the key.
    if (panelContent_ && panelContent_->objectName() == state_.panelKey())
        return;
    // The old content may be the sender of the click that brought us here.
    if (QWidget* old = panel_->takeWidget())
        old->deleteLater();
    panelContent_ = buildPanelContent();
    // QScrollArea deletes a widget it still holds as soon as it is given another, which is why the
    // old one was taken out first.
    panel_->setWidget(panelContent_);
}

// To be called after any change of the state that did not come from typing in the name field; the
// areas do not watch the state themselves.
void TemplateEditorScreen::changed()
{
    refreshAppBar();
    refreshToolbar();
    rebuildPanelIfNeeded();
    canvas_->refresh();
}

// ---- box operations ----

void TemplateEditorScreen::addElement(EditorElementType type)
{
    // The operation edits the state and gets the page link; the screen's own areas are brought up
    // to date by changed(). The three methods below work the same way.
    ElementOperations::addElement(state_, type, *page_);
    changed();
}

void TemplateEditorScreen::duplicateSelected()
{
    ElementOperations::duplicateSelected(state_, *page_);
    changed();
}

void TemplateEditorScreen::deleteSelected()
{
    ElementOperations::deleteSelected(state_, *page_);
    changed();
}

void TemplateEditorScreen::moveLayer(int delta)
{
    ElementOperations::moveLayer(state_, delta, *page_);
    changed();
}

// ---- messages ----

void TemplateEditorScreen::showSnack(const QString& message, bool success)
{
    const ThemeColors& c = AppTheme::current().colors;
    Notice* notice = Notice::show(this, message);
    // Without a notice there is nothing to colour, and the message is dropped.
    if (!notice)
        return;
    // The colours apply only while this selector matches the class and object name of the notice's
    // label.
    notice->setStyleSheet(QStringLiteral("QLabel#tarnwickNotice { background: %1; color: %2; border-radius: 6px;"
                                         " padding: 10px 16px; font-size: 13px; }")
                              .arg((success ? c.primary : c.error).name(), (success ? c.onPrimary : c.onError).name()));
}

void TemplateEditorScreen::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Show events come again whenever the screen returns to view; the flag limits the notice to
    // the first one.
    if (noticeShown_ || !state_.hasLeftOutContent())
        return;
    noticeShown_ = true;
    QString text;
    // An unreadable body is reported ahead of the count, since the number of boxes lost with it is
    // not known.
    if (state_.bodyUnreadable)
        text = QStringLiteral("The stored layout of this template could not be read; what could not be read was left out.");
    else if (state_.leftOutBoxes == 1)
        text = QStringLiteral("1 box of this template could not be read and was left out.");
    else
        text = QStringLiteral("%1 boxes of this template could not be read and were left out.").arg(state_.leftOutBoxes);
    showSnack(text, false);
}

// ---- opening ----

void TemplateEditorScreen::loadStoredPictures()
{
    QPointer<TemplateEditorScreen> self(this);
    if (state_.thumbUrl) {
        fetchPicture(net_, *state_.thumbUrl, this, [self](std::optional<QByteArray> bytes) {
            // `canvas_` is read when the bytes arrive, so they reach the canvas that setPageCanvas
            // put in meanwhile. A failed load hands over a null image, which tells the canvas that
            // no picture is coming.
            if (self)
                self->canvas_->setStoredThumbnail(bytes ? QImage::fromData(*bytes) : QImage());
        });
    }
    // The loop runs over the state's own list, so the call inside must not add or remove boxes
    // before it returns.
    for (const EditorElement& e : state_.elements) {
        if (!e.previewImage || e.previewImage->isEmpty())
            continue;
        ElementProperties::loadPreviewImageFromServer(*this, e.id, *e.previewImage);
    }
}

QCoro::Task<void> TemplateEditorScreen::loadCategoriesForPicker()
{
    QPointer<TemplateEditorScreen> self(this);
    try {
        auto task = AuthService::instance().getPublicCategories();
        const Json reply = co_await std::move(task);
        // The screen may have been closed during the wait; from here on members are reached only
        // through `self`.
        if (!self)
            co_return;
        // Only a JSON true passes: a status of 1 or "true" is of another type and compares
        // unequal.
        if (!reply.is_object() || reply.value("status", Json()) != Json(true))
            co_return;
        const Json* list = jsonread::find(reply, "categories");
        Json categories = Json::array();
        // Entries that are not maps are dropped, so readers of the list can count on maps.
        if (list && list->is_array())
            for (const Json& c : *list)
                if (c.is_object())
                    categories.push_back(c);
        // Has to come before the next line, which moves `categories` away.
        self->state_.subcategories = std::make_shared<const Json>(TemplateDocument::subcategoriesOf(categories));
        self->state_.categories = std::make_shared<const Json>(std::move(categories));
    } catch (const std::exception& e) {
        // A failure is only logged: the state's lists stay as they were and the editor remains
        // usable.
        qDebug().noquote() << "[TemplateEditor] categories not loaded:" << e.what();
    }
}

// ---- saving ----

QCoro::Task<void> TemplateEditorScreen::saveTemplate()
{
    // One save at a time; sendSave sets the flag before its first wait.
    if (state_.saving)
        co_return;
    // Counted after trimming, as the stored name is trimmed too: " A " has length 1 and is
    // refused.
    if (state_.name.trimmed().size() < 2) {
        showSnack(QStringLiteral("Template name must be at least 2 characters"), false);
        co_return;
    }
    // Saving replaces the stored layout, so content that could not be read would be lost without a
    // word. Once confirmed, the flag stays set and later saves from this screen do not ask again.
    if (state_.hasLeftOutContent() && !confirmedLeftOut_) {
        askAboutLeftOutBoxes();
        co_return;
    }
    auto task = sendSave();
    co_await std::move(task);
}

void TemplateEditorScreen::askAboutLeftOutBoxes()
{
    // A second click on Save while the question is open must not stack another veil.
    if (confirm_)
        return;
    const ThemeColors& c = AppTheme::current().colors;
    confirm_ = new QWidget(this);
    confirm_->setObjectName(QStringLiteral("leftOutConfirm"));
    confirm_->setAttribute(Qt::WA_StyledBackground);
    confirm_->setStyleSheet(QStringLiteral("#leftOutConfirm { background: rgba(0,0,0,110); }"));
    confirm_->setGeometry(rect());
    auto* outer = new QVBoxLayout(confirm_);
    auto* card = new QFrame(confirm_);
    card->setObjectName(QStringLiteral("leftOutCard"));
    card->setFixedWidth(420);
    card->setStyleSheet(QStringLiteral("#leftOutCard { background: %1; border-radius: 14px; }").arg(c.surface.name()));
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(20, 18, 20, 14);
    column->addWidget(label(QStringLiteral("Save without the unreadable boxes?"), 16, card, true));
    // An unreadable body has a text of its own; the shared last sentence is joined only to the two
    // counted forms.
    const QString why = state_.bodyUnreadable
        ? QStringLiteral("Part of the stored layout of this template could not be read. Saving now replaces it with what "
                         "the editor shows.")
        : (state_.leftOutBoxes == 1
               ? QStringLiteral("1 box of the stored template could not be read.")
               : QStringLiteral("%1 boxes of the stored template could not be read.").arg(state_.leftOutBoxes))
            + QStringLiteral(" Saving now stores the template without them.");
    auto* text = label(why, 13, card);
    text->setWordWrap(true);
    column->addWidget(text);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), card);
    cancel->setObjectName(QStringLiteral("leftOutCancel"));
    auto* go = new QPushButton(state_.templateId ? QStringLiteral("Update anyway") : QStringLiteral("Save anyway"), card);
    go->setObjectName(QStringLiteral("leftOutConfirmSave"));
    buttons->addWidget(cancel);
    buttons->addWidget(go);
    column->addLayout(buttons);
    outer->addWidget(card, 0, Qt::AlignCenter);
    connect(cancel, &QPushButton::clicked, this, [this] {
        // Deferred because the clicked button is a child of this widget. The pointer is cleared at
        // once, so that resizeEvent leaves the old veil alone and the question can be asked again.
        confirm_->deleteLater();
        confirm_ = nullptr;
    });
    connect(go, &QPushButton::clicked, this, [this] {
        confirm_->deleteLater();
        confirm_ = nullptr;
        // Must be set before the next line, or saveTemplate would put the same question again.
        // Going back through saveTemplate also repeats the name check.
        confirmedLeftOut_ = true;
        runReported(saveTemplate(), this, "TemplateEditor");
    });
    confirm_->show();
    confirm_->raise();
}

QCoro::Task<void> TemplateEditorScreen::sendSave()
{
    QPointer<TemplateEditorScreen> self(this);
    // Set before anything is awaited; changed() then disables the button and shows the spinner.
    state_.saving = true;
    changed();
    // Fixed before the wait, so the success message belongs to the call that was really made.
    const TemplateDocument::SaveCall call = TemplateDocument::saveCall(args_, state_);
    // The 0 stands in only for creates, which do not use it: saveCall picks an update only when
    // there is a template id.
    const qint64 id = state_.templateId.value_or(0);
    AuthService& auth = AuthService::instance();
    Json reply;
    try {
        // Built inside the try, so an error while writing the JSON is reported like a failed
        // request. The form holds the state as of now: edits made during the wait are not part of
        // this save.
        const TemplateForm form = TemplateDocument::saveForm(args_, state_);
        // The lambda only picks and returns a task and is no coroutine itself, so its reference
        // captures are not used after it returns. `form` lives in this coroutine's frame until the
        // try block ends, which covers the wait.
        auto task = [&]() -> QCoro::Task<Json> {
            switch (call) {
            case TemplateDocument::SaveCall::createTemplate: return auth.createTemplate(form);
            case TemplateDocument::SaveCall::updateTemplate: return auth.updateTemplate(id, form);
            // The user id is set here, because saveCall chooses the user calls only when it is.
            case TemplateDocument::SaveCall::createUserTemplate: return auth.createUserTemplate(*args_.userId, form);
            case TemplateDocument::SaveCall::updateUserTemplate: return auth.updateUserTemplate(id, form);
            case TemplateDocument::SaveCall::agencyCreateFrame: return auth.agencyCreateFrame(form);
            case TemplateDocument::SaveCall::agencyUpdateFrame: return auth.agencyUpdateFrame(id, form);
            }
            return auth.createTemplate(form);
        }();
        reply = co_await std::move(task);
    } catch (const std::exception& e) {
        // A failed request can come back after the screen is gone; then there is nobody to tell.
        if (!self)
            co_return;
        // A failed transport keeps every edit; Save works again.
        state_.saving = false;
        changed();
        showSnack(NetworkErrorHandler::friendly(e), false);
        co_return;
    }
    // The order matters: isShown is asked only about a screen that still exists. When the user has
    // left the page, the reply is passed over without message or signal, although the backend may
    // have stored the template; only the flag is reset.
    if (!self || !Navigator::isShown(this)) {
        if (self)
            state_.saving = false;
        co_return;
    }
    state_.saving = false;
    changed();
    // A reply without a true status is a refusal: the screen stays open with its edits and Save
    // enabled.
    if (reply.is_object() && reply.value("status", Json()) == Json(true)) {
        showSnack(TemplateDocument::successMessage(call, reply));
        // Listeners hear of the save while the screen is still on the navigator; close comes last
        // and nothing touches the screen after it.
        emit saved();
        close(true);
        co_return;
    }
    showSnack(TemplateDocument::failureMessage(reply), false);
}

void TemplateEditorScreen::close(bool saved)
{
    Navigator* nav = Navigator::of(Navigator::pageOf(this));
    // A screen that is not inside a navigator stays where it is.
    if (!nav)
        return;
    // Whoever opened the screen gets true only after a save; going back removes the page without a
    // result.
    if (saved)
        nav->popWithResult(this, QVariant(true));
    else
        nav->remove(this);
}
