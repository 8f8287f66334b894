/*
 * Builds the property panel of one box and carries each edit back into the editor state and on to
 * the page canvas. A PropsBuilder creates the controls, and their handlers look the box up again
 * by id every time, because it may have been deleted or moved in memory since the panel was built.
 * Most handlers follow one path: change the box, call changed(), then send it to the page. Fonts
 * and preview pictures take longer, through a sheet or a download, so their continuations check
 * first that the screen still exists.
 */
#include "app/screens/template_editor_screen/element_properties.h"

#include <cmath>

#include <QBoxLayout>
#include <QButtonGroup>
#include <QDebug>
#include <QKeyEvent>
#include <QLabel>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QPushButton>

#include <qcoro/qcorotask.h>

#include "app/config/app_theme.h"
#include "app/config/env.h"
#include "app/models/editor_element.h"
#include "app/screens/template_editor_screen/editor_icons.h"
#include "app/screens/template_editor_screen/element_operations.h"
#include "app/screens/template_editor_screen/page_canvas_link.h"
#include "app/screens/template_editor_screen/prop_controls.h"
#include "app/screens/template_editor_screen/prop_field.h"
#include "app/screens/template_editor_screen/template_editor_screen.h"
#include "app/services/font_service.h"
#include "app/widgets/reported_task.h"
#include "app/widgets/font_picker_sheet.h"
#include "app/widgets/input_preview_picker_sheet.h"

using Kind = EditorIcons::Kind;

namespace {

// Half away from zero, as every rounding of the editor.
double roundTo(double v, int decimals)
{
    // roundTo(1.25, 1) scales to 12.5, rounds to 13 and returns 1.3.
    const double f = std::pow(10.0, decimals);
    return std::round(v * f) / f;
}

std::optional<double> finiteNumber(const QString& text)
{
    bool ok = false;
    const double v = text.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(v))
        return std::nullopt;
    return v;
}

QPushButton* propsButton(const QString& text, Kind icon, bool danger, QWidget* parent)
{
    const ThemeColors& c = AppTheme::current().colors;
    const QColor colour = danger ? c.error : c.onSurface;
    auto* b = new QPushButton(QIcon(EditorIcons::pixmap(icon, 16, colour)), text, parent);
    // The object name is built from the visible label, as in "prop_Delete", so changing a label
    // changes the name by which the button can be found.
    b->setObjectName(QStringLiteral("prop_") + text);
    b->setCursor(Qt::PointingHandCursor);
    b->setStyleSheet(QStringLiteral("QPushButton { color: %1; border: 1px solid %2; border-radius: 6px; padding: 5px 8px;"
                                    " background: transparent; font-size: 12px; }")
                         .arg(colour.name(), (danger ? c.error : c.outlineVariant).name()));
    return b;
}

// The picture of a preview, cropped to fill, with rounded corners.
class PropsPreviewPicture : public QWidget {
public:
    PropsPreviewPicture(QImage image, QWidget* parent) : QWidget(parent), image_(std::move(image))
    {
        setObjectName(QStringLiteral("previewPicture"));
        // Only the height is fixed; the width comes from the panel's layout, so the crop is worked
        // out at each paint.
        setFixedHeight(60);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        QPainterPath clip;
        clip.addRoundedRect(QRectF(rect()), 6, 6);
        p.setClipPath(clip);
        // The picture is scaled until it covers the widget and is then centred. For 200 x 100 in a
        // widget of 300 x 60 the factor is 1.5, giving 300 x 150 drawn from y -45; the clip hides
        // what sticks out.
        const QSizeF fill = QSizeF(image_.size()).scaled(size(), Qt::KeepAspectRatioByExpanding);
        p.drawImage(QRectF((width() - fill.width()) / 2, (height() - fill.height()) / 2, fill.width(), fill.height()), image_);
    }

private:
    QImage image_;
};

// The sample text of a text box: one line for "single" boxes (Enter is not taken), up
// to three lines for "multiline" ones.
class PropsPreviewText : public QPlainTextEdit {
public:
    using QPlainTextEdit::QPlainTextEdit;
    // Sets the height and how Enter is treated, but leaves the text alone. With a line spacing of
    // 16 the field is 30 high for one line and 62 for three.
    void setMultiline(bool multi)
    {
        multi_ = multi;
        const int line = fontMetrics().lineSpacing();
        setFixedHeight((multi ? 3 : 1) * line + 14);
    }
    bool multiline() const { return multi_; }

protected:
    void keyPressEvent(QKeyEvent* event) override
    {
        if (!multi_ && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)) {
            // The accepted event goes no further, so Enter does not reach a parent widget either.
            event->accept();
            return;
        }
        QPlainTextEdit::keyPressEvent(event);
    }

private:
    bool multi_ = false;
};

// Both widgets get the same stretch and so share the width evenly. The row has no parent yet; the
// caller must add it to a layout, which takes it over.
QHBoxLayout* propsPair(QWidget* a, QWidget* b)
{
    auto* row = new QHBoxLayout;
    row->setSpacing(8);
    row->addWidget(a, 1);
    row->addWidget(b, 1);
    return row;
}

// The box with this id while the screen lives; null after it was deleted.
EditorElement* liveBox(const QPointer<TemplateEditorScreen>& screen, const QString& id)
{
    // The pointer leads into the editor's box list, so it is good only until that list changes.
    // Fetch it anew in each callback and after each wait instead of storing it.
    return screen ? screen->state().find(id) : nullptr;
}

// The parameters are taken by value because the coroutine goes on after its caller has returned.
// It needs nothing from the panel, which may be gone by the time a font is picked.
QCoro::Task<void> propsChooseFont(QPointer<TemplateEditorScreen> screen, QString id)
{
    EditorElement* box = liveBox(screen, id);
    if (!box)
        co_return;
    auto task = showFontPickerSheet(screen, box->fontFamily);
    const std::optional<FontPickResult> picked = co_await std::move(task);
    // The first pointer is stale after the wait: the box may have been deleted or the list
    // reallocated while the sheet was open.
    box = liveBox(screen, id);
    if (!picked || !box)
        co_return;
    box->fontFamily = picked->family;
    // Weight and slant are optional in the pick; where one is missing the box keeps its own.
    if (picked->fontWeight)
        box->fontWeight = *picked->fontWeight;
    if (picked->isItalic)
        box->isItalic = *picked->isItalic;
    ++screen->state().panelRev; // the font row and the style buttons show the pick
    screen->changed();
    // The font is handed to the page before the text that uses it.
    ElementProperties::ensureFontInWebView(*screen, box->fontFamily, box->isItalic, box->fontWeight);
    screen->page().sendTextElement(screen->state(), *box);
}

// Creates the controls of one panel and stays alive behind them, since most handlers capture
// `this`. It keeps the id of the box rather than a pointer. The object must live as long as the
// panel, which ElementProperties::build() arranges.
class PropsBuilder {
public:
    PropsBuilder(TemplateEditorScreen& screen, EditorElement& box)
        : screen_(&screen), id_(box.id), root_(new QWidget), column_(new QVBoxLayout(root_))
    {
        column_->setContentsMargins(4, 0, 4, 0);
        column_->setSpacing(8);
    }

    // The reference to the box is used only while the controls are being created, when the list
    // does not change. The panel is returned without a parent, for the caller to place.
    QWidget* build()
    {
        EditorElement& b = box();
        common(b);
        if (b.type == EditorElementType::text)
            textPart(b);
        else
            previewPart(b);
        operations();
        return root_;
    }

private:
    // Requires that the screen and the box exist, which holds while build() runs. Handlers that
    // run later go through liveBox(), which may return null.
    EditorElement& box() { return *screen_->state().find(id_); }
    // Runs `change` on the box while it exists, redraws, then sends it.
    void edit(const std::function<void(EditorElement&)>& change, bool send = true)
    {
        EditorElement* b = liveBox(screen_, id_);
        if (!b)
            return;
        // The change runs before edit() returns, so callers can pass lambdas that capture their
        // own locals by reference.
        change(*b);
        screen_->changed();
        if (send)
            screen_->page().sendTextElement(screen_->state(), *b);
    }
    void sync()
    {
        if (EditorElement* b = liveBox(screen_, id_))
            ElementProperties::syncElementForType(*screen_, *b);
    }

    // The handler receives the raw text, so parsing and range checks are left to each caller.
    PropField* numberField(const QString& label, const QString& value, std::function<void(const QString&)> commit)
    {
        return new PropField(label, value, std::move(commit), false, 12, root_);
    }

    // Adds the rows that all kinds of box share. Each handler decides for itself whether the page
    // must hear of the change: position, size and visibility are sent, while name, timing and the
    // required mark stay in the editor.
    void common(EditorElement& b)
    {
        column_->addWidget(new PropField(
            QStringLiteral("Name"), b.displayName,
            [this](const QString& text) {
                if (EditorElement* e = liveBox(screen_, id_)) {
                    e->displayName = text;
                    // The name is part of what the side panel shows, so this handler raises the
                    // revision, which the position and size handlers do not.
                    ++screen_->state().panelRev;
                    screen_->changed();
                }
            },
            true, 12, root_));

        column_->addWidget(PropControls::caption(QStringLiteral("Position"), root_));
        // One factory makes the handlers for both axes. The inner lambda copies `isX`, because it
        // runs long after the factory has returned.
        auto position = [this](bool isX) {
            return [this, isX](const QString& text) {
                const auto v = finiteNumber(text);
                EditorElement* e = liveBox(screen_, id_);
                // Unusable input leaves the box untouched, and nothing is redrawn or sent.
                if (!v || !e)
                    return;
                (isX ? e->x : e->y) = *v;
                screen_->changed();
                sync();
            };
        };
        // One decimal is shown but the typed value is stored in full: 12.34 stays 12.34 on the box
        // and reads 12.3 when the panel is built again.
        column_->addLayout(propsPair(numberField(QStringLiteral("X"), QString::number(b.x, 'f', 1), position(true)),
                                     numberField(QStringLiteral("Y"), QString::number(b.y, 'f', 1), position(false))));

        column_->addWidget(PropControls::caption(QStringLiteral("Size"), root_));
        auto size = [this](bool isW) {
            return [this, isW](const QString& text) {
                const auto v = finiteNumber(text);
                EditorElement* e = liveBox(screen_, id_);
                // A size below the minimum is ignored rather than raised to it: a width of 29
                // changes nothing, while 30 is taken. The minimum height is 20.
                if (!v || !e || *v < (isW ? 30 : 20))
                    return;
                (isW ? e->w : e->h) = *v;
                screen_->changed();
                sync();
            };
        };
        column_->addLayout(propsPair(numberField(QStringLiteral("W"), QString::number(b.w, 'f', 1), size(true)),
                                     numberField(QStringLiteral("H"), QString::number(b.h, 'f', 1), size(false))));

        // Rotation is kept on the box for the designer only: neither drawn, sent nor saved.
        column_->addWidget(PropControls::caption(QStringLiteral("Rotation"), root_));
        // The label shows whole degrees, so 44.6 reads as 45, while the box keeps the unrounded
        // value.
        column_->addWidget(PropControls::valueSlider(
            QStringLiteral("Rotation"), b.rotation, 0, 360, 1.0 / 5,
            [](double v) { return QString::number(qint64(std::round(v))) + QChar(0x00B0); },
            [this](double v) {
                if (EditorElement* e = liveBox(screen_, id_))
                    e->rotation = v;
            },
            root_));

        column_->addWidget(PropControls::caption(QStringLiteral("Timing"), root_));
        auto timing = [this](bool isIn) {
            return [this, isIn](const QString& text) {
                bool ok = false;
                // Only whole numbers are taken; "1.5" and an empty field fail the conversion and
                // leave the time as it was.
                const int v = text.trimmed().toInt(&ok);
                EditorElement* e = liveBox(screen_, id_);
                if (!ok || !e)
                    return;
                (isIn ? e->inTimeMs : e->stayTimeMs) = v;
                screen_->changed();
            };
        };
        column_->addLayout(propsPair(numberField(QStringLiteral("In (ms)"), QString::number(b.inTimeMs), timing(true)),
                                     numberField(QStringLiteral("Stay (ms)"), QString::number(b.stayTimeMs), timing(false))));

        auto* chips = new QHBoxLayout;
        chips->setSpacing(8);
        chips->addWidget(PropControls::toggleChip(QStringLiteral("Required"), b.required, [this](bool on) {
            if (EditorElement* e = liveBox(screen_, id_)) {
                e->required = on;
                screen_->changed();
            }
        }));
        chips->addWidget(PropControls::toggleChip(QStringLiteral("Visible"), b.visible, [this](bool on) {
            EditorElement* e = liveBox(screen_, id_);
            // toggleVisible() flips the flag instead of setting it, so calling it when the box
            // already has the wanted state would do the opposite of what the chip shows.
            if (!e || e->visible == on)
                return;
            // As the layer list's eye: the page canvas drops or shows the box too.
            ElementOperations::toggleVisible(screen_->state(), id_, screen_->page());
            screen_->changed();
        }));
        chips->addStretch(1);
        column_->addLayout(chips);
    }

    // Shows one of two states: a tile for picking a picture, or the picture with buttons to change
    // or remove it. The choice depends on whether the state holds picture bytes under the box's
    // id, not on the path stored on the box.
    void previewPart(EditorElement& b)
    {
        column_->addWidget(PropControls::caption(QStringLiteral("Preview Image"), root_));
        const auto& pictures = screen_->state().previewImages;
        const auto it = pictures.find(b.id);
        if (it == pictures.end()) {
            column_->addWidget(PropControls::fileTile(QColor(0x21, 0x96, 0xF3), Kind::addPhoto,
                                                      QStringLiteral("Pick preview image"),
                                                      [this] { ElementProperties::pickElementImage(*screen_, id_); }));
            return;
        }
        // The state holds the encoded file, which is decoded anew for each panel.
        column_->addWidget(new PropsPreviewPicture(QImage::fromData(it->second), root_));
        QPushButton* change = propsButton(QStringLiteral("Change"), Kind::swap, false, root_);
        QPushButton* remove = propsButton(QStringLiteral("Remove"), Kind::close, true, root_);
        // With root_ as the context object the connection ends with the panel, before the captured
        // builder could be used too late.
        QObject::connect(change, &QPushButton::clicked, root_, [this] { ElementProperties::pickElementImage(*screen_, id_); });
        QObject::connect(remove, &QPushButton::clicked, root_, [this] { ElementProperties::removeElementImage(*screen_, id_); });
        column_->addLayout(propsPair(change, remove));
    }

    // Adds the controls for text boxes alone, from the sample text down to the stroke and shadow
    // groups. Their handlers mostly go through edit(), so each step of a slider reaches the page
    // at once.
    void textPart(EditorElement& b)
    {
        TemplateEditorState& state = screen_->state();
        column_->addWidget(PropControls::caption(QStringLiteral("Text Preview"), root_));
        auto* preview = new PropsPreviewText(root_);
        preview->setObjectName(QStringLiteral("textPreview"));
        preview->setPlaceholderText(QStringLiteral("Type preview text..."));
        const auto sample = state.previewTexts.find(b.id);
        preview->setPlainText(sample == state.previewTexts.end() ? QString() : sample->second);
        preview->setMultiline(b.textType == QLatin1String("multiline"));
        // Connected after setPlainText(), so filling the field with the stored sample does not
        // count as typing and sends nothing.
        QObject::connect(preview, &QPlainTextEdit::textChanged, root_, [this, preview] {
            // The sample belongs to the editor state, not to the box. It is stored before the
            // send, which is given that state.
            screen_->state().previewTexts[id_] = preview->toPlainText();
            if (EditorElement* e = liveBox(screen_, id_))
                screen_->page().sendTextElement(screen_->state(), *e);
        });
        column_->addWidget(preview);

        column_->addWidget(PropControls::caption(QStringLiteral("Text Type"), root_));
        auto* types = new QHBoxLayout;
        types->setSpacing(0);
        // A button group is exclusive by default, so checking one part releases the other without
        // further code.
        auto* group = new QButtonGroup(root_);
        for (const auto& [label, value] : {std::pair{QStringLiteral("Single"), QStringLiteral("single")},
                                           std::pair{QStringLiteral("Multi"), QStringLiteral("multiline")}}) {
            auto* part = new QPushButton(label, root_);
            part->setObjectName(QStringLiteral("textType_") + value);
            part->setCheckable(true);
            part->setChecked(b.textType == value);
            // The part not chosen lies on the panel's surface, so only the chosen one reads as marked.
            part->setStyleSheet(QStringLiteral("QPushButton { padding: 4px; border: 1px solid %1; font-size: 12px;"
                                               " background: %4; color: %5; }"
                                               "QPushButton:checked { background: %2; color: %3; }")
                                    .arg(AppTheme::current().colors.outline.name(),
                                         AppTheme::current().colors.secondaryContainer.name(),
                                         AppTheme::current().colors.onSecondaryContainer.name(),
                                         AppTheme::current().colors.surface.name(),
                                         AppTheme::current().colors.onSurface.name()));
            group->addButton(part);
            types->addWidget(part, 1);
            // `value` is captured by copy, because the list it comes from is gone once the loop
            // ends.
            QObject::connect(part, &QPushButton::clicked, root_, [this, value, preview] {
                preview->setMultiline(value == QLatin1String("multiline"));
                edit([&](EditorElement& e) { e.textType = value; });
            });
        }
        column_->addLayout(types);

        column_->addWidget(PropControls::caption(QStringLiteral("Font"), root_));
        auto* font = new QPushButton(QIcon(EditorIcons::pixmap(Kind::font, 16, AppTheme::current().colors.onSurface)),
                                     b.fontFamily, root_);
        font->setObjectName(QStringLiteral("fontRow"));
        font->setProperty("variant", "text");
        font->setStyleSheet(QStringLiteral("text-align: left; padding: 6px; border: 1px solid %1; border-radius: 6px;")
                                .arg(AppTheme::current().colors.outlineVariant.name()));
        // The coroutine receives copies of the screen pointer and the id, so it can outlast this
        // panel and its builder.
        QObject::connect(font, &QPushButton::clicked, root_,
                         [this] { runReported(propsChooseFont(screen_, id_), screen_.data(), "TemplateEditor"); });
        column_->addWidget(font);

        column_->addWidget(PropControls::caption(QStringLiteral("Size"), root_));
        // The handler rounds the stored size just as the label does: 47.6 is shown and kept as 48.
        column_->addWidget(PropControls::valueSlider(
            QStringLiteral("Size"), b.fontSize, 8, 200, 100, [](double v) { return QString::number(qint64(std::round(v))); },
            [this](double v) { edit([&](EditorElement& e) { e.fontSize = std::round(v); }); }, root_));
        column_->addWidget(PropControls::caption(QStringLiteral("Line Height"), root_));
        // Label and box both use one decimal, so 1.46 is shown and stored as 1.5.
        column_->addWidget(PropControls::valueSlider(
            QStringLiteral("Line Height"), b.lineHeight, 0.5, 3.0, 100, [](double v) { return QString::number(v, 'f', 1); },
            [this](double v) { edit([&](EditorElement& e) { e.lineHeight = roundTo(v, 1); }); }, root_));

        styleButtons(b);

        column_->addWidget(PropControls::colorPickerField(QStringLiteral("Text Color"), b.textColor, [this](const QString& c) {
            edit([&](EditorElement& e) { e.textColor = c; });
        }));
        // effect() calls the filling lambda before it returns, so capturing by reference is fine
        // there. The handlers created inside it outlive this call and capture only `this` and
        // copies.
        effect(Kind::border, QStringLiteral("Stroke"), b.strokeEnabled, &EditorElement::strokeEnabled,
               [&](QVBoxLayout* sub, QWidget* parent) {
                   sub->addWidget(PropControls::colorPickerField(QStringLiteral("Color"), b.strokeColor, [this](const QString& c) {
                       edit([&](EditorElement& e) { e.strokeColor = c; });
                   }, parent));
                   sub->addWidget(PropControls::valueSlider(
                       QStringLiteral("Width"), b.strokeWidth, 0.5, 10, 100,
                       [](double v) { return QString::number(v, 'f', 1); },
                       [this](double v) { edit([&](EditorElement& e) { e.strokeWidth = roundTo(v, 1); }); }, parent));
               });
        effect(Kind::blur, QStringLiteral("Shadow"), b.shadowEnabled, &EditorElement::shadowEnabled,
               [&](QVBoxLayout* sub, QWidget* parent) {
                   sub->addWidget(PropControls::colorPickerField(QStringLiteral("Color"), b.shadowColor, [this](const QString& c) {
                       edit([&](EditorElement& e) { e.shadowColor = c; });
                   }, parent));
                   // The pointer to member lets one lambda serve all three shadow values. The
                   // handler copies `field`, as the parameter is gone by the time a slider moves,
                   // and it stores whole numbers.
                   auto mini = [&](const QString& label, double value, double min, double max, double EditorElement::*field) {
                       sub->addWidget(PropControls::miniSlider(
                           label, [this, field](double v) { edit([&](EditorElement& e) { e.*field = std::round(v); }); },
                           value, min, max, parent));
                   };
                   mini(QStringLiteral("Blur"), b.shadowBlur, 0, 30, &EditorElement::shadowBlur);
                   mini(QStringLiteral("Offset X"), b.shadowDx, -15, 15, &EditorElement::shadowDx);
                   mini(QStringLiteral("Offset Y"), b.shadowDy, -15, 15, &EditorElement::shadowDy);
               });
    }

    // Adds the bold and italic toggles and the three alignment buttons. The buttons start without
    // a handler, because each handler needs the pointer to its own button and so is set
    // afterwards.
    void styleButtons(const EditorElement& b)
    {
        column_->addWidget(PropControls::caption(QStringLiteral("Style"), root_));
        auto* row = new QHBoxLayout;
        row->setSpacing(6);
        // Any weight from 700 up counts as bold; the handler and the redraw of the button use the
        // same limit.
        auto* bold = new PropControls::StyleButton(Kind::formatBold, b.fontWeight >= 700, {}, root_);
        bold->setObjectName(QStringLiteral("style_bold"));
        auto* italic = new PropControls::StyleButton(Kind::formatItalic, b.isItalic, {}, root_);
        italic->setObjectName(QStringLiteral("style_italic"));
        row->addWidget(bold);
        row->addWidget(italic);
        std::vector<std::pair<QString, PropControls::StyleButton*>> aligns;
        for (const auto& [value, icon] : {std::pair{QStringLiteral("left"), Kind::alignLeft},
                                          std::pair{QStringLiteral("center"), Kind::alignCenter},
                                          std::pair{QStringLiteral("right"), Kind::alignRight}}) {
            auto* a = new PropControls::StyleButton(icon, b.textAlign == value, {}, root_);
            a->setObjectName(QStringLiteral("style_") + value);
            aligns.emplace_back(value, a);
            row->addWidget(a);
        }
        row->addStretch(1);
        column_->addLayout(row);
        bold->setTapped([this, bold] {
            edit([&](EditorElement& e) {
                // Weights below 700 go to 800 and the others to 400, so 600 becomes 800 and 700
                // becomes 400. The weight held before is not remembered.
                e.fontWeight = e.fontWeight < 700 ? 800 : 400;
                bold->setActive(e.fontWeight >= 700);
            });
        });
        italic->setTapped([this, italic] {
            edit([&](EditorElement& e) {
                // The button takes its look from the box after the flip, so it shows what was
                // stored; if the box is gone, neither changes.
                e.isItalic = !e.isItalic;
                italic->setActive(e.isItalic);
            });
        });
        for (const auto& [value, button] : aligns)
            button->setTapped([this, value, aligns] {
                edit([&](EditorElement& e) { e.textAlign = value; });
                for (const auto& [v, other] : aligns)
                    other->setActive(v == value);
            });
    }

    // A switch row and the controls it shows while on.
    void effect(Kind icon, const QString& label, bool on, bool EditorElement::*flag,
                const std::function<void(QVBoxLayout*, QWidget*)>& fill)
    {
        // The sub-controls are created even while the effect is off and are merely hidden, so
        // switching it on shows them without building the panel again. They keep the values of the
        // box in the meantime.
        auto* sub = new QWidget(root_);
        sub->setObjectName(QStringLiteral("effect_") + label);
        auto* subColumn = new QVBoxLayout(sub);
        subColumn->setContentsMargins(12, 0, 0, 0);
        subColumn->setSpacing(6);
        fill(subColumn, sub);
        sub->setVisible(on);
        auto* row = new PropControls::ToggleRow(icon, label, on, {}, root_);
        // The flag is flipped on the box first, and the switch and the sub-controls then follow
        // the stored value, which keeps the three in step.
        row->setTapped([this, row, sub, flag] {
            edit([&](EditorElement& e) {
                e.*flag = !(e.*flag);
                row->setOn(e.*flag);
                sub->setVisible(e.*flag);
            });
        });
        column_->addWidget(row);
        column_->addWidget(sub);
    }

    void operations()
    {
        QPushButton* duplicate = propsButton(QStringLiteral("Duplicate"), Kind::copy, false, root_);
        QPushButton* remove = propsButton(QStringLiteral("Delete"), Kind::deleteOutline, true, root_);
        QPushButton* down = propsButton(QStringLiteral("Layer -"), Kind::arrowDown, false, root_);
        QPushButton* up = propsButton(QStringLiteral("Layer +"), Kind::arrowUp, false, root_);
        // These handlers hold a guarded pointer of their own and do not touch the builder, so they
        // do not depend on it while the screen changes the set of boxes. They do nothing once the
        // screen is gone.
        QPointer<TemplateEditorScreen> s = screen_;
        QObject::connect(duplicate, &QPushButton::clicked, root_, [s] { if (s) s->duplicateSelected(); });
        QObject::connect(remove, &QPushButton::clicked, root_, [s] { if (s) s->deleteSelected(); });
        QObject::connect(down, &QPushButton::clicked, root_, [s] { if (s) s->moveLayer(-1); });
        QObject::connect(up, &QPushButton::clicked, root_, [s] { if (s) s->moveLayer(1); });
        column_->addSpacing(4);
        column_->addLayout(propsPair(duplicate, remove));
        column_->addLayout(propsPair(down, up));
    }

    // Turns null by itself when the screen is destroyed, which is what liveBox() tests.
    QPointer<TemplateEditorScreen> screen_;
    QString id_;
    // Must stay declared before `column_`: members are initialised in this order, and the layout
    // is created on this widget.
    QWidget* root_;
    QVBoxLayout* column_;
};

} // namespace

// The comparison is exact and case-sensitive, so "arial" does not match and is treated as a font
// that has to be loaded into the page.
bool ElementProperties::pageHasFamily(const QString& family)
{
    static const QStringList kPageFamilies = {
        QStringLiteral("Arial"),   QStringLiteral("Helvetica"),     QStringLiteral("Times New Roman"),
        QStringLiteral("Courier New"), QStringLiteral("Georgia"),   QStringLiteral("Verdana"),
        QStringLiteral("Impact"),  QStringLiteral("Comic Sans MS"), QStringLiteral("Trebuchet MS"),
        QStringLiteral("Roboto")};
    return kPageFamilies.contains(family);
}

QWidget* ElementProperties::build(TemplateEditorScreen& screen, EditorElement& box)
{
    // The builder's callbacks live with the panel it builds.
    auto* builder = new PropsBuilder(screen, box);
    QWidget* panel = builder->build();
    // Nothing else deletes the builder, so the panel must in the end be destroyed by its parent or
    // its holder. The builder must not be used after that.
    QObject::connect(panel, &QObject::destroyed, [builder] { delete builder; });
    return panel;
}

// A text box can be sent by itself, while for the other kinds the page is given the whole set
// again.
void ElementProperties::syncElementForType(TemplateEditorScreen& screen, const EditorElement& box)
{
    if (box.type == EditorElementType::text)
        screen.page().sendTextElement(screen.state(), box);
    else
        screen.page().syncElements(screen.state());
}

void ElementProperties::ensureFontInWebView(TemplateEditorScreen& screen, const QString& family, bool italic, int weight)
{
    // Nothing is sent to a page that is not ready, nor for a family it is listed as having.
    if (!screen.page().isReady() || pageHasFamily(family))
        return;
    // A font that fails to load is logged and otherwise ignored, so propsChooseFont() still goes
    // on to send the text.
    try {
        const std::optional<QByteArray> bytes = FontService::getFontBytes(family, italic, weight);
        if (!bytes || bytes->isEmpty())
            return;
        screen.page().loadFont(family, *bytes, weight, italic);
    } catch (const std::exception& e) {
        qDebug().noquote().nospace() << "_ensureFontInWebView error [" << family << " w" << weight << "]: " << e.what();
    }
}

void ElementProperties::pickElementImage(TemplateEditorScreen& screen, const QString& id)
{
    // The sheet's callback can run after this function has returned, so it takes a guarded pointer
    // and its own copy of the id rather than the references.
    QPointer<TemplateEditorScreen> s(&screen);
    InputPreviewPickerSheet::open(&screen, [s, id](const QString& path) {
        if (s)
            applyPreviewImage(*s, id, path);
    });
}

void ElementProperties::applyPreviewImage(TemplateEditorScreen& screen, const QString& id, const QString& path)
{
    // The path is kept on the box whether or not the download succeeds; only the picture in the
    // panel depends on the bytes.
    if (EditorElement* box = screen.state().find(id))
        box->previewImage = path;
    loadPreviewImageFromServer(screen, id, path);
}

// Fetches the picture in the background and returns at once. The state changes only after a
// complete, decodable answer has arrived; in every other case the picture shown before stays.
void ElementProperties::loadPreviewImageFromServer(TemplateEditorScreen& screen, const QString& id, const QString& path)
{
    const std::optional<QString> url = Env::fileUrl(path);
    if (!url)
        return;
    QNetworkReply* reply = screen.network()->get(QNetworkRequest(QUrl(*url)));
    // Stops an oversized download while it is still running instead of after it has filled memory.
    // abort() makes the reply finish with an error, which the handler below turns away.
    QObject::connect(reply, &QNetworkReply::downloadProgress, reply, [reply](qint64 received, qint64) {
        if (received > kMaxPreviewBytes)
            reply->abort();
    });
    QPointer<TemplateEditorScreen> s(&screen);
    // The screen is the context object, so the handler is dropped together with it.
    QObject::connect(reply, &QNetworkReply::finished, &screen, [s, reply, id] {
        // The reply is emitting this signal, so it must not be deleted on the spot; deleteLater()
        // waits for the event loop. It comes first so that the early returns below release the
        // reply too.
        reply->deleteLater();
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        // Only status 200 is taken, so other answers without a network error, such as 204, are
        // dropped as well.
        if (!s || reply->error() != QNetworkReply::NoError || status != 200)
            return;
        const QByteArray bytes = reply->readAll();
        // The limit is checked once more on the full body, and a trial decode keeps data that is
        // not a picture out of the state.
        if (bytes.isEmpty() || bytes.size() > kMaxPreviewBytes || QImage::fromData(bytes).isNull())
            return;
        s->state().previewImages[id] = bytes;
        // The panel has to change from the picking tile to the picture, hence the new revision.
        ++s->state().panelRev;
        s->changed();
        s->page().syncElements(s->state());
    });
}

void ElementProperties::removeElementImage(TemplateEditorScreen& screen, const QString& id)
{
    // The path and the bytes are stored apart and must both go: previewPart() looks at the bytes,
    // while the path stays with the box. Erasing an id that has no bytes does nothing.
    if (EditorElement* box = screen.state().find(id))
        box->previewImage.reset();
    screen.state().previewImages.erase(id);
    ++screen.state().panelRev;
    screen.changed();
    screen.page().syncElements(screen.state());
}
