/*
 * Builds the side panel for the template as a whole and applies what is chosen there. build()
 * makes a fresh widget tree from the editor state of that moment. Choices of size, thumbnail and
 * category are written to the state and followed by changed(); the thumbnail and the category also
 * raise panelRev, because they alter what the panel itself shows. The callbacks and the thumbnail
 * coroutine hold the screen through a QPointer, since it may be gone by the time they run.
 */
#include "app/screens/template_editor_screen/template_settings_panel.h"

#include <cmath>

#include <QBoxLayout>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>

#include <nlohmann/json.hpp>
#include <qcoro/qcorotask.h>

#include "app/config/app_theme.h"
#include "app/screens/template_editor_screen/editor_icons.h"
#include "app/screens/template_editor_screen/page_canvas_link.h"
#include "app/screens/template_editor_screen/prop_controls.h"
#include "app/screens/template_editor_screen/prop_field.h"
#include "app/screens/template_editor_screen/template_canvas.h"
#include "app/screens/template_editor_screen/template_editor_screen.h"
#include "app/services/media_service.h"
#include "app/widgets/reported_task.h"
#include "app/widgets/themed_style.h"

using Json = nlohmann::ordered_json;
using Kind = EditorIcons::Kind;

namespace {

// An id may come as an integer or as text: 12 and "12" both give 12, while a missing key, null,
// 1.5 or "12a" gives none.
std::optional<qint64> settingsId(const Json& entry, const char* key)
{
    const auto it = entry.find(key);
    if (it == entry.end())
        return std::nullopt;
    if (it->is_number_integer())
        return it->get<qint64>();
    if (it->is_string()) {
        bool ok = false;
        const qint64 v = QString::fromStdString(it->get<std::string>()).toLongLong(&ok);
        if (ok)
            return v;
    }
    return std::nullopt;
}

QString settingsName(const Json& entry)
{
    const auto it = entry.find("name");
    return it != entry.end() && it->is_string() ? QString::fromStdString(it->get<std::string>()) : QString();
}

// "None" first, then one item per entry; the shown item is the one with `current`.
QComboBox* settingsDropDown(const QString& name, const std::vector<const Json*>& entries, std::optional<qint64> current,
                            QWidget* parent)
{
    auto* box = new QComboBox(parent);
    box->setObjectName(name);
    box->addItem(QStringLiteral("None"));
    // Stays on "None" when `current` is unset or not among the entries; the id in the state is not
    // touched by that.
    int shown = 0;
    for (const Json* e : entries) {
        const std::optional<qint64> id = settingsId(*e, "id");
        // The id travels as item data. An entry without a usable id gets an invalid QVariant, like
        // "None", so choosing it clears the selection.
        box->addItem(settingsName(*e), id ? QVariant(*id) : QVariant());
        if (id && current && *id == *current)
            shown = box->count() - 1;
    }
    // The callers connect to activated(), which only a user's choice emits, so setting the index
    // here writes nothing back.
    box->setCurrentIndex(shown);
    return box;
}

// A preview strip 80 px high: the picture scaled to fill (or fit) the panel width.
class SettingsPicture : public QLabel {
public:
    SettingsPicture(QImage image, bool fit, QWidget* parent) : QLabel(parent), image_(std::move(image)), fit_(fit)
    {
        setFixedHeight(80);
        // An explicit minimum stops the label from demanding its pixmap's width, which would keep
        // the panel from getting narrower again.
        setMinimumWidth(40);
        setAlignment(Qt::AlignCenter);
    }

protected:
    void resizeEvent(QResizeEvent* e) override
    {
        QLabel::resizeEvent(e);
        if (image_.isNull())
            return;
        // Scaled from the kept original at each resize, so quality is not lost step by step.
        // Filling crops the overhang evenly: a 400x400 picture in a 300x80 strip becomes 300x300,
        // and the copy starts at y = (300 - 80) / 2 = 110.
        const QImage scaled = image_.scaled(size(), fit_ ? Qt::KeepAspectRatio : Qt::KeepAspectRatioByExpanding,
                                            Qt::SmoothTransformation);
        setPixmap(QPixmap::fromImage(fit_ ? scaled
                                          : scaled.copy((scaled.width() - width()) / 2, (scaled.height() - height()) / 2,
                                                        width(), height())));
    }

private:
    QImage image_;
    bool fit_;
};

// The pointer is taken by value so that it lives in the coroutine's frame across the wait for the
// dialog.
QCoro::Task<void> settingsPickThumbnail(QPointer<TemplateEditorScreen> screen)
{
    MediaService::FileChoice choice;
    choice.title = QStringLiteral("Pick a thumbnail");
    choice.nameFilters = {QStringLiteral("Images (*.webp *.jpg *.jpeg *.png *.gif)")};
    auto chosen = MediaService::chooseFiles(choice);
    const QStringList files = co_await std::move(chosen);
    // The screen may have been closed while the dialog was open; an empty list means nothing was
    // chosen.
    if (!screen || files.isEmpty())
        co_return;
    QFile file(files.first());
    if (!file.open(QIODevice::ReadOnly))
        co_return;
    const QByteArray bytes = file.readAll();
    // An empty file leaves the present thumbnail in place, as does one that cannot be opened.
    if (bytes.isEmpty())
        co_return;
    screen->state().thumbBytes = bytes;
    screen->state().thumbName = QFileInfo(file).fileName();
    ++screen->state().panelRev;
    screen->changed();
}

} // namespace

QString TemplateSettingsPanel::withoutExtension(const QString& name)
{
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot <= 0 ? name : name.left(dot);
}

bool TemplateSettingsPanel::setCanvasSide(TemplateEditorScreen& screen, bool width, const QString& text)
{
    bool ok = false;
    const double v = text.trimmed().toDouble(&ok);
    // Sides over 4096 are refused like those under 100: the page and the export cannot use them.
    if (!ok || !std::isfinite(v) || v < kMinSide || v > kMaxSide)
        return false;
    double& side = width ? screen.state().canvasW : screen.state().canvasH;
    // Entering the same number again counts as taken, but the page canvas is not set up anew.
    if (side == v)
        return true;
    side = v;
    screen.changed();
    // initCanvas() is handed the state, so the new side has to be stored before this call.
    screen.page().initCanvas(screen.state());
    return true;
}

void TemplateSettingsPanel::pickImage(TemplateEditorScreen& screen)
{
    runReported(settingsPickThumbnail(&screen), &screen, "TemplateEditor");
}

// The returned widget has no parent, so the caller has to take it over. The widgets made here
// become its children and go with it.
QWidget* TemplateSettingsPanel::build(TemplateEditorScreen& screen)
{
    TemplateEditorState& state = screen.state();
    const TemplateEditorArgs& args = screen.args();
    QPointer<TemplateEditorScreen> s(&screen);
    auto* box = new QWidget;
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(4, 0, 4, 0);
    column->setSpacing(8);

    column->addWidget(PropControls::caption(QStringLiteral("Canvas Size"), box));
    auto* size = new QHBoxLayout;
    size->setSpacing(8);
    for (const bool isWidth : {true, false}) {
        size->addWidget(new PropField(isWidth ? QStringLiteral("Width") : QStringLiteral("Height"),
                                      QString::number(qint64(isWidth ? state.canvasW : state.canvasH)),
                                      [s, isWidth](const QString& text) {
                                          if (s)
                                              setCanvasSide(*s, isWidth, text);
                                      },
                                      false, 12, box),
                      1);
    }
    column->addLayout(size);

    column->addWidget(PropControls::caption(QStringLiteral("Files"), box));
    // The name of a picked file wins, then a fixed label for a stored url, then the prompt.
    const QString thumbLabel = state.thumbName ? withoutExtension(*state.thumbName)
                                               : (state.thumbUrl ? QStringLiteral("Current image") : QStringLiteral("Pick preview image"));
    QWidget* thumbTile = PropControls::fileTile(QColor(0x00, 0x96, 0x88), Kind::image, thumbLabel, [s] {
        if (s)
            pickImage(*s);
    }, box);
    thumbTile->setObjectName(QStringLiteral("thumbTile"));
    column->addWidget(thumbTile);
    // Picked bytes come before the stored picture. Without a canvas the strip gets a null image
    // and stays blank.
    if (state.thumbBytes)
        column->addWidget(new SettingsPicture(QImage::fromData(*state.thumbBytes), false, box));
    else if (state.thumbUrl)
        column->addWidget(new SettingsPicture(screen.canvas() ? screen.canvas()->storedThumbnail() : QImage(), false, box));

    const QString gfxLabel = state.gfxName ? withoutExtension(*state.gfxName)
                                           : (state.gfxUrl ? QStringLiteral("Current GFX") : QStringLiteral("Pick GFX overlay"));
    QWidget* gfxTile = PropControls::fileTile(QColor(0x67, 0x3A, 0xB7), Kind::movie, gfxLabel, [s] {
        if (s)
            s->pickGfx();
    }, box);
    gfxTile->setObjectName(QStringLiteral("gfxTile"));
    column->addWidget(gfxTile);
    // Only a still picture held as bytes is drawn here; a video, or graphics known only by url,
    // gets a text tile instead.
    if (state.gfxBytes && !state.isVideo) {
        auto* still = new SettingsPicture(QImage::fromData(*state.gfxBytes), true, box);
        ThemedStyle::set(still, QStringLiteral("background: #EEEEEE;"));
        column->addWidget(still);
    } else if (state.gfxBytes || state.gfxUrl) {
        auto* video = new QLabel(box);
        video->setObjectName(QStringLiteral("gfxPreview"));
        ThemedStyle::set(video, QStringLiteral("background: #EDE7F6; border-radius: 8px; padding: 8px; color: #4527A0;"));
        QString text = state.gfxBytes ? QStringLiteral("🎬  %1  ✔").arg(state.gfxName ? withoutExtension(*state.gfxName)
                                                                                     : QStringLiteral("Video GFX"))
                                      : QStringLiteral("🎞  Stored GFX");
        if (state.webReady && state.isVideo)
            text += QStringLiteral("\n👁  (live in canvas)");
        video->setText(text);
        video->setMinimumHeight(80);
        video->setAlignment(Qt::AlignCenter);
        column->addWidget(video);
    }

    // A personal template or an agency frame gets no category or keywords, so the panel ends with
    // the badge. The frame's label wins when both apply.
    if (args.userId || args.isAgencyFrame) {
        auto* badge = new QLabel(args.isAgencyFrame ? QStringLiteral("▦  My Frame") : QStringLiteral("👤  Personal Template"), box);
        badge->setObjectName(QStringLiteral("destinationBadge"));
        ThemedStyle::set(badge, QStringLiteral("background: #EDE7F6; color: #6A1B9A; border-radius: 8px; padding: 6px 10px;"
                                            " font-weight: 600;"));
        column->addWidget(badge);
        return box;
    }

    column->addWidget(PropControls::caption(QStringLiteral("Category"), box));
    std::vector<const Json*> categories;
    if (state.categories && state.categories->is_array())
        for (const Json& c : *state.categories)
            categories.push_back(&c);
    QComboBox* category = settingsDropDown(QStringLiteral("categoryDropDown"), categories, state.categoryId, box);
    // `box` is the context object: the connection ends with the panel, so the raw `category`
    // pointer is not used after it.
    QObject::connect(category, &QComboBox::activated, box, [s, category](int index) {
        if (!s)
            return;
        const QVariant v = category->itemData(index);
        s->state().categoryId = v.isValid() ? std::optional<qint64>(v.toLongLong()) : std::nullopt;
        // Another category always starts without a subcategory.
        s->state().subcategoryId.reset();
        // The subcategory list below is built only for a chosen category and filtered by it, so
        // this choice changes the panel's make-up; choosing a subcategory does not, and leaves the
        // counter alone.
        ++s->state().panelRev;
        s->changed();
    });
    column->addWidget(category);
    if (state.categoryId) {
        // Entries without a usable category_id never match, as categoryId is set in this branch.
        std::vector<const Json*> subs;
        if (state.subcategories && state.subcategories->is_array())
            for (const Json& sc : *state.subcategories)
                if (settingsId(sc, "category_id") == state.categoryId)
                    subs.push_back(&sc);
        QComboBox* sub = settingsDropDown(QStringLiteral("subcategoryDropDown"), subs, state.subcategoryId, box);
        QObject::connect(sub, &QComboBox::activated, box, [s, sub](int index) {
            if (!s)
                return;
            const QVariant v = sub->itemData(index);
            s->state().subcategoryId = v.isValid() ? std::optional<qint64>(v.toLongLong()) : std::nullopt;
            s->changed();
        });
        column->addWidget(sub);
    }
    auto* keywords = new QPlainTextEdit(state.keywords, box);
    keywords->setObjectName(QStringLiteral("keywordsField"));
    keywords->setPlaceholderText(QStringLiteral("breaking, election, ब्रेकिंग"));
    keywords->setFixedHeight(keywords->fontMetrics().lineSpacing() * 3 + 14);
    // Stored at every edit, so typed words survive a rebuild of the panel, which starts from
    // state.keywords.
    QObject::connect(keywords, &QPlainTextEdit::textChanged, box, [s, keywords] {
        if (s)
            s->state().keywords = keywords->toPlainText();
    });
    column->addWidget(PropControls::caption(QStringLiteral("Search keywords"), box));
    column->addWidget(keywords);
    return box;
}
