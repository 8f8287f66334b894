/*
 * Shows an administrator the templates' graphics files page by page, in one of two modes, and lets
 * them link or clear converted clips, or copy server paths. build() creates the widgets once;
 * load() then starts scanPage(), whose reply goes through takeReply() into rows_ and on to
 * rebuildRows(), while refresh() brings labels, visibility and enabled states in line with the
 * members. Linking and clearing share change(), which holds busy_ from the request until the page
 * has been scanned again. The coroutines keep a QPointer to the screen and test it after a wait
 * before touching members, because the screen can be closed meanwhile.
 */
#include "app/screens/admin_gfx_v3_report_screen.h"

#include <QButtonGroup>
#include <QClipboard>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainterPath>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QRegion>
#include <QScrollArea>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <nlohmann/json.hpp>
#include <qcoro/qcorotask.h>

#include <cmath>

#include "app/config/app_theme.h"
#include "app/config/env.h"
#include "app/services/auth_service.h"
#include "app/services/network_error_handler.h"
#include "app/widgets/cached_image.h"
#include "app/widgets/confirm_dialog.h"
#include "app/widgets/notice.h"
#include "app/widgets/themed_style.h"

using Json = nlohmann::ordered_json;

namespace {

// The two mode values go to the server as they are in gfxMp4Scan and are compared with mode_.
// refresh() and rebuildRows() treat whatever is not kChroma as the video list, so a third mode
// would need its own branch in both.
const QString kChroma = QStringLiteral("chroma");
const QString kLuma = QStringLiteral("luma_video");
const QColor kGreen(0x2e, 0x7d, 0x32);
const QColor kRed(0xc6, 0x28, 0x28);
const QColor kOrange(0xef, 0x6c, 0x00);
const QColor kBlue(0x15, 0x65, 0xc0);

// The mode switch and the filter choices take the theme's chip look, filled in the primary
// colour when on: a plain button is filled whether checked or not, so the mode and filter
// in force could not be told from the others.
void markAsReportChoice(QPushButton* button)
{
    button->setProperty("variant", "chip");
    button->setProperty("fill", "primary");
}

// Reads a field as trimmed text whatever its JSON type: a missing key or null gives an empty
// string, the number 12 gives "12". Trimming makes a field of blanks count as empty in the
// isEmpty() tests further down.
QString text(const Json& map, const char* key)
{
    // The key is tested first because operator[] on a const JSON object requires the key to exist.
    if (!map.contains(key) || map[key].is_null())
        return QString();
    const Json& v = map[key];
    return (v.is_string() ? QString::fromStdString(v.get<std::string>()) : QString::fromStdString(v.dump())).trimmed();
}

QString replyMessage(const Json& reply)
{
    return reply.is_object() ? text(reply, "message") : QString();
}

// Only a JSON true under "status" counts as success. The number 1 or the string "1" is a refusal
// here, unlike in asBool().
bool replyOk(const Json& reply)
{
    return reply.is_object() && reply.contains("status") && reply["status"].is_boolean() && reply["status"].get<bool>();
}

// Builds a rounded status label whose background is the text colour at alpha 36 of 255, about 14%.
// The neutral look is recognised by comparing with the theme's onSurfaceVariant, so a caller
// wanting it must pass exactly that colour; it then gets a grey background and a theme colour name
// in place of a fixed value.
QLabel* pill(const QString& label, const QColor& colour, QWidget* parent)
{
    auto* p = new QLabel(label, parent);
    QColor fill = colour;
    fill.setAlpha(36);
    // The status colours are written for the light theme; the neutral one is the theme's.
    const bool neutral = colour == AppTheme::current().colors.onSurfaceVariant;
    ThemedStyle::set(p, QStringLiteral("QLabel{color:%1;background:rgba(%2,%3,%4,%5);border-radius:10px;padding:2px 10px;"
                                       "font-weight:600;}")
                            .arg(neutral ? QStringLiteral("@onSurfaceVariant") : colour.name())
                            .arg(neutral ? 128 : fill.red())
                            .arg(neutral ? 128 : fill.green())
                            .arg(neutral ? 128 : fill.blue())
                            .arg(fill.alpha()));
    // Fixed in both directions, so a row's layout cannot stretch the pill beyond its text.
    p->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    return p;
}

QLabel* line(const QString& content, QWidget* parent, bool strong = false)
{
    auto* l = new QLabel(parent);
    l->setText(content);
    // Server text such as a path is shown literally; with the default format, Qt could take
    // something like "<b>" for markup.
    l->setTextFormat(Qt::PlainText);
    if (strong)
        l->setStyleSheet(QStringLiteral("font-weight:600;"));
    return l;
}

// One line, cut with an ellipsis at the label's width.
class ElidedLabel : public QLabel {
public:
    // The full text is kept apart from the shown one, since each resize cuts it afresh; cutting
    // the label's own text would lose characters for good once the label had been narrow. The
    // tooltip gives the whole text.
    ElidedLabel(QString full, QWidget* parent) : QLabel(parent), full_(std::move(full))
    {
        // An explicit minimum lets the layout shrink the label below the width of its current
        // text, which is what makes the cutting take effect in a narrow window.
        setMinimumWidth(40);
        setToolTip(full_);
    }

protected:
    void resizeEvent(QResizeEvent* e) override
    {
        QLabel::resizeEvent(e);
        setText(fontMetrics().elidedText(full_, Qt::ElideRight, width()));
    }

private:
    QString full_;
};

} // namespace

// ---- rows and texts ----

qint64 AdminGfxV3ReportScreen::asInt(const Json& v, qint64 fallback)
{
    // Accepts the forms a number may arrive in: integers as they are, fractions cut toward zero
    // (12.9 gives 12, -12.9 gives -12), and strings after trimming (" 42 " gives 42). Null, "4.5",
    // true or an object gives the fallback, because toLongLong() rejects their text.
    if (v.is_number_integer())
        return v.get<qint64>();
    if (v.is_number_float())
        return qint64(std::trunc(v.get<double>()));
    if (v.is_null())
        return fallback;
    bool ok = false;
    const QString t = v.is_string() ? QString::fromStdString(v.get<std::string>()) : QString::fromStdString(v.dump());
    const qint64 n = t.trimmed().toLongLong(&ok);
    return ok ? n : fallback;
}

bool AdminGfxV3ReportScreen::asBool(const Json& v)
{
    // True for true, 1, 1.0 and "1"; other values, including 2 and the string "true", are false.
    return (v.is_boolean() && v.get<bool>()) || (v.is_number() && v.get<double>() == 1.0) || (v.is_string() && v == "1");
}

// Builds a row without failing on absent or null fields: numbers fall back to 0, flags to false,
// texts to empty.
AdminGfxV3ReportScreen::Row AdminGfxV3ReportScreen::Row::fromJson(const Json& m)
{
    auto number = [&](const char* key, qint64 fallback) { return m.contains(key) ? asInt(m[key], fallback) : fallback; };
    auto flag = [&](const char* key) { return m.contains(key) && asBool(m[key]); };
    Row r;
    r.id = number("id", 0);
    r.name = text(m, "name");
    r.categoryName = text(m, "category_name");
    r.subcategoryName = text(m, "subcategory_name");
    r.imagePath = text(m, "image_path");
    // The user id stays unset unless the server sends a value, since where() marks a template as
    // private by whether it is set, not by its number. A value that cannot be read as a number
    // becomes 0 and still counts as set.
    if (m.contains("user_id") && !m["user_id"].is_null())
        r.userId = asInt(m["user_id"], 0);
    r.gfxMp4 = text(m, "gfx_mp4");
    r.linkedOk = flag("linked_ok");
    r.candidateFound = flag("candidate_found");
    r.candidateSize = number("candidate_size", 0);
    r.gfxPath = text(m, "gfx_path");
    r.gfxExt = text(m, "gfx_ext");
    r.gfxFound = flag("gfx_found");
    r.gfxSize = number("gfx_size", 0);
    return r;
}

QString AdminGfxV3ReportScreen::fmtSize(qint64 bytes)
{
    // Zero and negative sizes share "0 B". From 1048576 bytes the unit is MB with one decimal, so
    // 1572864 gives "1.5 MB"; below that it is whole KB, so 2048 gives "2 KB".
    if (bytes < 1)
        return QStringLiteral("0 B");
    if (bytes >= 1048576)
        return QString::number(double(bytes) / 1048576.0, 'f', 1) + QStringLiteral(" MB");
    return QString::number(double(bytes) / 1024.0, 'f', 0) + QStringLiteral(" KB");
}

QString AdminGfxV3ReportScreen::title(const Row& row)
{
    return row.name.isEmpty() ? QStringLiteral("Template %1").arg(row.id) : row.name;
}

// Joins category and subcategory, leaving out empty ones so no stray separator appears. A template
// bound to one user gets that note in front, even when it has no category at all. The result may
// be empty, and the row builders then add no label for it.
QString AdminGfxV3ReportScreen::where(const Row& row)
{
    QStringList place;
    if (!row.categoryName.isEmpty())
        place << row.categoryName;
    if (!row.subcategoryName.isEmpty())
        place << row.subcategoryName;
    const QString joined = place.join(QStringLiteral("  ▸  "));
    if (!row.userId)
        return joined;
    QStringList parts{QStringLiteral("Only for user ID %1").arg(*row.userId)};
    if (!joined.isEmpty())
        parts << joined;
    return parts.join(QStringLiteral("  •  "));
}

// Tests in the same order as chromaRow(): linked first, then whether a converted file was found.
// Keep the two in step, or the text would contradict the pill or button beside it.
QString AdminGfxV3ReportScreen::subtitleFor(const Row& row)
{
    const QString id = QStringLiteral("ID %1  •  ").arg(row.id);
    if (row.isLinked())
        return id + (row.linkedOk ? QStringLiteral("in use") : QStringLiteral("linked, but the file is gone"));
    if (!row.candidateFound)
        return id + QStringLiteral("no converted file on the server");
    return id + QStringLiteral("ready — ") + fmtSize(row.candidateSize);
}

QString AdminGfxV3ReportScreen::lumaInfo(const Row& row)
{
    if (!row.gfxFound)
        return QStringLiteral("ID %1  •  file missing on the server").arg(row.id);
    // Extension and size are filled in by one arg() call, so a percent sign in the extension
    // cannot be taken for the next placeholder.
    return QStringLiteral("ID %1  •  %2  •  %3").arg(row.id).arg(row.gfxExt.toUpper(), fmtSize(row.gfxSize));
}

// ---- the page ----

AdminGfxV3ReportScreen::AdminGfxV3ReportScreen(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("adminGfxV3ReportScreen"));
    // build() must come before load(): the scan runs up to its first wait straight away and calls
    // refresh(), which uses the widgets made here.
    build();
    load();
}

AdminGfxV3ReportScreen::~AdminGfxV3ReportScreen() = default;

void AdminGfxV3ReportScreen::build()
{
    const ThemeColors& c = AppTheme::current().colors;
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    // Page 0 is the list and page 1, added last, the error page. refresh() selects them by these
    // indexes, so the order of the addWidget() calls matters.
    stack_ = new QStackedWidget(this);
    outer->addWidget(stack_);

    auto* content = new QWidget(stack_);
    auto* col = new QVBoxLayout(content);
    col->setContentsMargins(16, 12, 16, 8);
    col->setSpacing(8);

    // Summary band.
    auto* head = new QHBoxLayout();
    auto* heading = new QLabel(QStringLiteral("GFX files"), content);
    heading->setStyleSheet(QStringLiteral("font-size:18px;font-weight:700;"));
    head->addWidget(heading);
    refresh_ = new QPushButton(QStringLiteral("⟳"), content);
    refresh_->setToolTip(QStringLiteral("Refresh"));
    refresh_->setFlat(true);
    head->addWidget(refresh_);
    head->addStretch(1);
    // A button group is exclusive by default, so one mode is on at a time and a click on the
    // active one leaves it on. The filter group below works the same way.
    auto* modes = new QButtonGroup(content);
    chromaMode_ = new QPushButton(QStringLiteral("Colour clips"), content);
    lumaMode_ = new QPushButton(QStringLiteral("Video, no colour clip"), content);
    for (QPushButton* b : {chromaMode_, lumaMode_}) {
        b->setCheckable(true);
        markAsReportChoice(b);
        modes->addButton(b);
        head->addWidget(b);
    }
    chromaMode_->setChecked(true);
    col->addLayout(head);
    pills_ = new QWidget(content);
    new QHBoxLayout(pills_);
    pills_->layout()->setContentsMargins(0, 0, 0, 0);
    col->addWidget(pills_);

    // Action bar.
    chromaBar_ = new QWidget(content);
    auto* cb = new QHBoxLayout(chromaBar_);
    cb->setContentsMargins(0, 0, 0, 0);
    auto* filters = new QButtonGroup(chromaBar_);
    const std::pair<const char*, const char*> choices[] = {{"All", ""}, {"Pending", "pending"}, {"Linked", "linked"}};
    for (const auto& [label, value] : choices) {
        auto* b = new QPushButton(QString::fromLatin1(label), chromaBar_);
        b->setCheckable(true);
        markAsReportChoice(b);
        filters->addButton(b);
        cb->addWidget(b);
        // The value is kept beside its button so refresh() can check the one equal to filter_; the
        // empty value stands for "All".
        filterButtons_.emplace_back(QString::fromLatin1(value), b);
        connect(b, &QPushButton::clicked, this, [this, v = QString::fromLatin1(value)] { setFilter(v); });
    }
    cb->addStretch(1);
    linkPage_ = new QPushButton(chromaBar_);
    cb->addWidget(linkPage_);
    col->addWidget(chromaBar_);
    lumaBar_ = new QWidget(content);
    auto* lb = new QHBoxLayout(lumaBar_);
    lb->setContentsMargins(0, 0, 0, 0);
    lb->addWidget(new QLabel(QStringLiteral("These have no colour clip yet — nothing to link."), lumaBar_), 1);
    copyPaths_ = new QPushButton(QStringLiteral("Copy page paths"), lumaBar_);
    lb->addWidget(copyPaths_);
    col->addWidget(lumaBar_);

    bar_ = new QProgressBar(content);
    // A range of 0 to 0 makes Qt show a moving bar without a percentage, as the length of a scan
    // or change is not known.
    bar_->setRange(0, 0);
    bar_->setTextVisible(false);
    bar_->setFixedHeight(3);
    col->addWidget(bar_);

    auto* scroll = new QScrollArea(content);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    rowsHost_ = new QWidget(scroll);
    rowsLayout_ = new QVBoxLayout(rowsHost_);
    rowsLayout_->setContentsMargins(0, 0, 0, 0);
    rowsLayout_->setSpacing(0);
    emptyLabel_ = new QLabel(rowsHost_);
    emptyLabel_->setAlignment(Qt::AlignCenter);
    emptyLabel_->setMinimumHeight(80);
    // The empty-page label stays at index 0 and the stretch stays last; rows go between them.
    // rebuildRows() counts on exactly these two permanent items.
    rowsLayout_->addWidget(emptyLabel_);
    rowsLayout_->addStretch(1);
    scroll->setWidget(rowsHost_);
    col->addWidget(scroll, 1);

    auto* pager = new QHBoxLayout();
    previous_ = new QPushButton(QStringLiteral("Previous"), content);
    next_ = new QPushButton(QStringLiteral("Next"), content);
    pagerLabel_ = new QLabel(content);
    pagerLabel_->setAlignment(Qt::AlignCenter);
    pager->addWidget(previous_);
    pager->addWidget(pagerLabel_, 1);
    pager->addWidget(next_);
    col->addLayout(pager);
    stack_->addWidget(content);

    auto* failed = new QWidget(stack_);
    auto* fv = new QVBoxLayout(failed);
    fv->addStretch(1);
    auto* icon = new QLabel(QStringLiteral("⚠"), failed);
    icon->setStyleSheet(QStringLiteral("color:%1;font-size:40px;").arg(c.error.name()));
    fv->addWidget(icon, 0, Qt::AlignHCenter);
    errorLabel_ = new QLabel(failed);
    errorLabel_->setWordWrap(true);
    errorLabel_->setAlignment(Qt::AlignCenter);
    fv->addWidget(errorLabel_);
    auto* again = new QPushButton(QStringLiteral("⟳ Try again"), failed);
    fv->addWidget(again, 0, Qt::AlignHCenter);
    fv->addStretch(2);
    stack_->addWidget(failed);

    connect(refresh_, &QPushButton::clicked, this, &AdminGfxV3ReportScreen::load);
    connect(again, &QPushButton::clicked, this, &AdminGfxV3ReportScreen::load);
    connect(chromaMode_, &QPushButton::clicked, this, [this] { setMode(kChroma); });
    connect(lumaMode_, &QPushButton::clicked, this, [this] { setMode(kLuma); });
    connect(linkPage_, &QPushButton::clicked, this, &AdminGfxV3ReportScreen::linkPage);
    connect(copyPaths_, &QPushButton::clicked, this, &AdminGfxV3ReportScreen::copyPagePaths);
    connect(previous_, &QPushButton::clicked, this, [this] { goToPage(page_ - 1); });
    connect(next_, &QPushButton::clicked, this, [this] { goToPage(page_ + 1); });
}

// Derives the look of the fixed widgets from the members, so it can be called after any change of
// state. It does not create rows: after rows_ changes, rebuildRows() has to run first, so that the
// new buttons are in rowControls_ when their enabled state is set.
void AdminGfxV3ReportScreen::refresh()
{
    const bool chroma = mode_ == kChroma;
    // An error takes over the screen only when there are no rows. If a reload fails while rows are
    // present, they stay in view.
    stack_->setCurrentIndex(error_ && rows_.empty() ? 1 : 0);
    errorLabel_->setText(error_.value_or(QString()));
    refresh_->setEnabled(!loading_ && !busy_);
    // In an exclusive group Qt ignores unchecking the checked button; checking the other one is
    // what switches it off. Setting both therefore works in either order and for either mode.
    chromaMode_->setChecked(chroma);
    lumaMode_->setChecked(!chroma);

    QLayout* pl = pills_->layout();
    // takeAt() only detaches an item, so widget and item are both deleted here. The trailing
    // stretch has no widget, and deleting its null pointer does nothing.
    while (QLayoutItem* item = pl->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    auto stat = [&](const QString& label, qint64 value, const QColor& colour) {
        pl->addWidget(pill(label + QStringLiteral(": ") + QString::number(value), colour, pills_));
    };
    const QColor neutral = AppTheme::current().colors.onSurfaceVariant;
    if (chroma) {
        stat(QStringLiteral("With colour clip"), withColourClip_, neutral);
        stat(QStringLiteral("Linked"), linked_, kGreen);
        stat(QStringLiteral("Pending"), pending_, kOrange);
    } else {
        stat(QStringLiteral("Video GFX without colour clip"), modeTotal_, kBlue);
        stat(QStringLiteral("With colour clip"), withColourClip_, neutral);
    }
    static_cast<QHBoxLayout*>(pl)->addStretch(1);

    chromaBar_->setVisible(chroma);
    lumaBar_->setVisible(!chroma);
    for (const auto& [value, button] : filterButtons_)
        button->setChecked(value == filter_);
    // Counts with the same function linkPage() uses, so the number on the button matches the ids
    // the confirmation is about.
    const size_t n = linkableOnPage().size();
    linkPage_->setText(n >= 1 ? QStringLiteral("Link page (%1)").arg(n) : QStringLiteral("Link page"));
    linkPage_->setEnabled(n >= 1 && !loading_ && !busy_);
    copyPaths_->setEnabled(!loading_ && !rows_.empty());
    bar_->setVisible(loading_ || busy_);
    emptyLabel_->setVisible(rows_.empty());
    emptyLabel_->setText(loading_ ? QStringLiteral("Loading...") : QStringLiteral("Nothing on this page."));
    // "usable" holds a button's own permission, apart from the passing busy state, so the button
    // gets the right state back once the change ends.
    for (QPushButton* control : rowControls_)
        control->setEnabled(!busy_ && control->property("usable").toBool());

    const bool paged = pages_ > 1;
    previous_->setVisible(paged);
    next_->setVisible(paged);
    previous_->setEnabled(page_ > 1 && !loading_ && !busy_);
    next_->setEnabled(page_ < pages_ && !loading_ && !busy_);
    pagerLabel_->setText(QStringLiteral("Page %1 of %2   •   %3 in this filter").arg(page_).arg(pages_).arg(totalInFilter_));
}

void AdminGfxV3ReportScreen::rebuildRows()
{
    // The pointers are dropped before the row widgets are deleted below; otherwise the next
    // refresh() would use destroyed buttons.
    rowControls_.clear();
    // Index 1 is removed until only the empty-page label and the stretch remain. Three rows with
    // two dividers make seven items in the layout, so five are taken out.
    while (rowsLayout_->count() > 2) {
        QLayoutItem* item = rowsLayout_->takeAt(1);
        delete item->widget();
        delete item;
    }
    int at = 1;
    for (size_t i = 0; i < rows_.size(); ++i) {
        if (i > 0) {
            auto* divider = new QFrame(rowsHost_);
            divider->setFrameShape(QFrame::HLine);
            divider->setStyleSheet(QStringLiteral("color:%1;").arg(AppTheme::current().colors.outlineVariant.name()));
            rowsLayout_->insertWidget(at++, divider);
        }
        rowsLayout_->insertWidget(at++, mode_ == kChroma ? chromaRow(rows_[i]) : lumaRow(rows_[i]));
    }
}

// Falls back to a plain icon when no address can be made from the image path. The box starts under
// rowsHost_, but adding it to a row's layout makes that row its parent, so it is deleted along
// with the row.
QWidget* AdminGfxV3ReportScreen::thumb(const Row& row)
{
    const std::optional<QString> url = Env::fileUrl(row.imagePath);
    QWidget* box;
    if (url) {
        box = new CachedImage(*url, CachedImage::Fit::cover, rowsHost_);
    } else {
        auto* plain = new QLabel(QStringLiteral("🖼"), rowsHost_);
        plain->setAlignment(Qt::AlignCenter);
        plain->setStyleSheet(QStringLiteral("background:%1;color:%2;")
                                 .arg(AppTheme::current().colors.surfaceVariant.name(),
                                      AppTheme::current().colors.onSurfaceVariant.name()));
        box = plain;
    }
    box->setObjectName(QStringLiteral("gfxReportThumb"));
    box->setFixedSize(56, 42);
    QPainterPath rounded;
    rounded.addRoundedRect(QRectF(0, 0, 56, 42), 6, 6);
    // The mask cuts the corners off the widget itself, so the cached image and the plain label get
    // the same rounded shape whatever they paint. It is made for 56 by 42 and must change together
    // with the fixed size.
    box->setMask(QRegion(rounded.toFillPolygon().toPolygon()));
    return box;
}

QWidget* AdminGfxV3ReportScreen::chromaRow(const Row& row)
{
    auto* w = new QWidget(rowsHost_);
    w->setObjectName(QStringLiteral("gfxChromaRow"));
    auto* h = new QHBoxLayout(w);
    h->setContentsMargins(4, 8, 4, 8);
    h->addWidget(thumb(row));
    auto* texts = new QVBoxLayout();
    texts->setSpacing(2);
    texts->addWidget(new ElidedLabel(title(row), w));
    texts->itemAt(0)->widget()->setStyleSheet(QStringLiteral("font-weight:600;"));
    if (const QString place = where(row); !place.isEmpty())
        texts->addWidget(new ElidedLabel(place, w));
    texts->addWidget(new ElidedLabel(subtitleFor(row), w));
    h->addLayout(texts, 1);
    // The click handlers keep a copy of the id, not the row: row refers into rows_, which
    // takeReply() replaces before the old buttons are deleted.
    const qint64 id = row.id;
    if (row.isLinked()) {
        h->addWidget(row.linkedOk ? pill(QStringLiteral("✔ Linked"), kGreen, w) : pill(QStringLiteral("⚠ File gone"), kRed, w));
        auto* clear = new QPushButton(QStringLiteral("⛓ Clear"), w);
        clear->setObjectName(QStringLiteral("gfxRowClear"));
        clear->setToolTip(QStringLiteral("Clear"));
        clear->setProperty("usable", true);
        // Registering the button lets refresh() disable it during a change. The new row button
        // below needs the same, together with its "usable" property.
        rowControls_.push_back(clear);
        connect(clear, &QPushButton::clicked, this, [this, id] { unlink(id); });
        h->addWidget(clear);
    } else if (row.candidateFound) {
        auto* linkOne = new QPushButton(QStringLiteral("Link"), w);
        linkOne->setObjectName(QStringLiteral("gfxRowLink"));
        linkOne->setProperty("usable", true);
        rowControls_.push_back(linkOne);
        connect(linkOne, &QPushButton::clicked, this, [this, id] { link({id}); });
        h->addWidget(linkOne);
    } else {
        h->addWidget(pill(QStringLiteral("⊘ Not found"), AppTheme::current().colors.onSurfaceVariant, w));
    }
    return w;
}

QWidget* AdminGfxV3ReportScreen::lumaRow(const Row& row)
{
    auto* w = new QWidget(rowsHost_);
    w->setObjectName(QStringLiteral("gfxLumaRow"));
    auto* h = new QHBoxLayout(w);
    h->setContentsMargins(4, 8, 4, 8);
    h->addWidget(thumb(row), 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout();
    texts->setSpacing(2);
    auto* name = new ElidedLabel(title(row), w);
    name->setStyleSheet(QStringLiteral("font-weight:600;"));
    texts->addWidget(name);
    if (const QString place = where(row); !place.isEmpty())
        texts->addWidget(new ElidedLabel(place, w));
    auto* path = line(row.gfxPath.isEmpty() ? QStringLiteral("(no file)") : row.gfxPath, w);
    path->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    path->setWordWrap(true);
    // Room for two wrapped lines plus a small margin, so a long path cannot make the row grow; the
    // copy button still takes the whole path.
    path->setMaximumHeight(2 * path->fontMetrics().lineSpacing() + 2);
    path->setTextInteractionFlags(Qt::TextSelectableByMouse);
    if (!row.gfxFound)
        path->setStyleSheet(QStringLiteral("color:%1;").arg(AppTheme::current().colors.error.name()));
    texts->addWidget(path);
    texts->addWidget(line(lumaInfo(row), w));
    h->addLayout(texts, 1);
    auto* copyOne = new QPushButton(QStringLiteral("⧉"), w);
    copyOne->setObjectName(QStringLiteral("gfxRowCopy"));
    copyOne->setToolTip(QStringLiteral("Copy path"));
    // Set once and not listed in rowControls_, because copying needs no server and may go on
    // during a change.
    copyOne->setEnabled(!row.gfxPath.isEmpty());
    connect(copyOne, &QPushButton::clicked, this, [this, p = row.gfxPath] { copy(p, QStringLiteral("Path")); });
    h->addWidget(copyOne, 0, Qt::AlignTop);
    return w;
}

void AdminGfxV3ReportScreen::notify(const QString& message)
{
    Notice::show(this, message);
}

// ---- loading ----

void AdminGfxV3ReportScreen::load()
{
    // The screen is passed as a parameter, not captured: parameters are copied into the
    // coroutine's frame, while the lambda object is gone after the first wait. scanPage() turns
    // standard exceptions into error_, and whatever else escapes ends here, as nobody waits for
    // this task.
    [](QPointer<AdminGfxV3ReportScreen> self) -> QCoro::Task<void> {
        try {
            auto scan = self->scanPage();
            co_await scan;
        } catch (...) {
        }
    }(this);
}

// Loads the page given by mode_, filter_ and page_, so callers set those first. Both load() and
// change() use it; the latter waits for it to finish.
QCoro::Task<void> AdminGfxV3ReportScreen::scanPage()
{
    QPointer<AdminGfxV3ReportScreen> self(this);
    // Each scan takes the next number. If scan 1 is still waiting when a filter click starts scan
    // 2, the reply to scan 1 finds scan_ at 2 and is dropped, so a late answer cannot overwrite
    // the newer choice.
    const quint64 scan = ++scan_;
    loading_ = true;
    error_.reset();
    refresh();
    std::optional<QString> failure;
    try {
        auto request = AuthService::instance().gfxMp4Scan(mode_, filter_, page_);
        // After this wait the screen may be gone, so self is tested before scan_ is read. A
        // dropped scan also leaves loading_ alone, since it now belongs to the newer one.
        const Json reply = co_await request;
        if (!self || scan != scan_)
            co_return; // closed, or a newer scan was asked for
        if (replyOk(reply)) {
            takeReply(reply);
        } else {
            const QString message = replyMessage(reply);
            failure = message.isEmpty() ? QStringLiteral("Could not load templates") : message;
        }
    } catch (const std::exception& e) {
        if (!self || scan != scan_)
            co_return;
        failure = NetworkErrorHandler::friendly(e);
    }
    // Reached only by the newest scan. An empty failure clears the error, and an exception thrown
    // while reading the reply arrives here just like a network failure.
    error_ = failure;
    loading_ = false;
    refresh();
}

void AdminGfxV3ReportScreen::takeReply(const Json& reply)
{
    // Rows are read into a local list first, so an exception while reading them leaves the rows on
    // screen as they were. Elements that are not objects are skipped.
    std::vector<Row> rows;
    if (reply.contains("templates") && reply["templates"].is_array())
        for (const Json& element : reply["templates"])
            if (element.is_object())
                rows.push_back(Row::fromJson(element));
    const Json totals = reply.contains("totals") && reply["totals"].is_object() ? reply["totals"] : Json::object();
    auto total = [&](const char* key) { return totals.contains(key) ? asInt(totals[key], 0) : 0; };
    // Moved in before the total is worked out, because its fallback is the size of rows_. Without
    // a "total" field, a page of 20 rows reports 20.
    rows_ = std::move(rows);
    totalInFilter_ = reply.contains("total") ? asInt(reply["total"], qint64(rows_.size())) : qint64(rows_.size());
    // At least one page, so an empty result reads "Page 1 of 1" and a missing or zero count cannot
    // give "of 0".
    pages_ = int(std::max<qint64>(1, reply.contains("pages") ? asInt(reply["pages"], 1) : 1));
    withColourClip_ = total("with_colour_clip");
    linked_ = total("linked");
    pending_ = total("pending");
    modeTotal_ = total("mode_total");
    rebuildRows();
}

void AdminGfxV3ReportScreen::setMode(const QString& mode)
{
    if (mode == mode_) {
        refresh();
        return;
    }
    mode_ = mode;
    page_ = 1;
    // The filter buttons are hidden in video mode, so a filter left over from the other mode would
    // narrow the list without being visible.
    filter_.clear();
    // The old rows are removed at once because the two modes draw rows differently. With rows_
    // empty, the list says "Loading..." and a failed load shows the error page.
    rows_.clear();
    rebuildRows();
    load();
}

void AdminGfxV3ReportScreen::setFilter(const QString& filter)
{
    if (filter == filter_) {
        refresh();
        return;
    }
    filter_ = filter;
    // The new filter may have fewer pages, so page 5 of the old one might not exist. The old rows
    // stay in view until the reply comes.
    page_ = 1;
    load();
}

void AdminGfxV3ReportScreen::goToPage(int page)
{
    // Ignored during a load, when pages_ may still describe the previous filter or mode. page_ is
    // set before load() because the scan reads it.
    if (page < 1 || page > pages_ || page == page_ || loading_)
        return;
    page_ = page;
    load();
}

std::vector<qint64> AdminGfxV3ReportScreen::linkableOnPage() const
{
    std::vector<qint64> ids;
    // A row qualifies when its converted file was found and no file is recorded for it yet. A row
    // whose linked file is gone is therefore left out and has to be cleared first.
    for (const Row& r : rows_)
        if (r.candidateFound && r.gfxMp4.isEmpty())
            ids.push_back(r.id);
    return ids;
}

void AdminGfxV3ReportScreen::linkPage()
{
    const std::vector<qint64> ids = linkableOnPage();
    if (ids.empty()) {
        notify(QStringLiteral("Nothing left to link on this page"));
        return;
    }
    // The ids are fixed when the question is asked, so the number confirmed is the number sent
    // even if the list is reloaded behind the dialog. The screen may be closed while the dialog
    // waits, hence the test of self before linking.
    [](QPointer<AdminGfxV3ReportScreen> self, std::vector<qint64> ids) -> QCoro::Task<void> {
        const QString n = QString::number(ids.size());
        auto ask = ConfirmDialog::ask(self, QStringLiteral("Link this page?"),
                                      n + QStringLiteral(" template(s) on this page have their converted file ready on "
                                                         "the server. They will start using it.\n\nThis does not change "
                                                         "anything for people on older app versions."),
                                      QStringLiteral("Cancel"), QStringLiteral("Link ") + n);
        const bool yes = co_await ask;
        if (yes && self)
            self->link(ids);
    }(this, ids);
}

void AdminGfxV3ReportScreen::link(std::vector<qint64> ids)
{
    // busy_ is tested here and in unlink(), as change() sets it without looking. A new caller of
    // change() needs the same test, or two changes could overlap and the first to end would clear
    // busy_ for both.
    if (ids.empty() || busy_)
        return;
    const qint64 sent = qint64(ids.size());
    auto request = [ids] { return AuthService::instance().gfxMp4Link(ids); };
    change(request, QStringLiteral("Could not link"), [sent](const Json& reply) {
        // The server may link fewer than were sent: with 5 sent and 3 linked, the notice says 3
        // linked and 2 skipped. A reply without "linked" counts as 0.
        const qint64 linked = reply.contains("linked") ? asInt(reply["linked"], 0) : 0;
        return linked == sent ? QStringLiteral("Linked %1 template(s)").arg(linked)
                              : QStringLiteral("Linked %1, skipped %2 (file not found)").arg(linked).arg(sent - linked);
    });
}

void AdminGfxV3ReportScreen::unlink(qint64 id)
{
    if (busy_)
        return;
    auto request = [id] { return AuthService::instance().gfxMp4Unlink({id}); };
    change(request, QStringLiteral("Could not clear"), [](const Json&) { return QStringLiteral("Cleared"); });
}

// Runs one server change: request sends it, done words the success notice from the reply, and
// refused is the notice when the server declines without a message. A refusal or an exception
// leaves the rows as they are; only success scans the page again, so the rows show what the server
// now holds.
void AdminGfxV3ReportScreen::change(Request request, QString refused, Done done)
{
    [](QPointer<AdminGfxV3ReportScreen> self, Request request, QString refused, Done done) -> QCoro::Task<void> {
        self->busy_ = true;
        self->refresh();
        try {
            // Called inside the try, so an exception thrown while the request is being made is
            // reported just like one from the wait.
            auto send = request();
            const Json reply = co_await send;
            if (!self)
                co_return;
            if (!replyOk(reply)) {
                const QString m = replyMessage(reply);
                self->notify(m.isEmpty() ? refused : m);
            } else {
                self->notify(done(reply));
                auto reload = self->scanPage(); // busy ends only once the page is loaded again
                co_await reload;
            }
        } catch (const std::exception& e) {
            if (!self)
                co_return;
            self->notify(NetworkErrorHandler::friendly(e));
        }
        if (!self)
            co_return;
        // Refusal, failure and success all come through here. An early return with the screen
        // still open would leave busy_ set and the row buttons disabled.
        self->busy_ = false;
        self->refresh();
    }(this, std::move(request), std::move(refused), std::move(done));
}

void AdminGfxV3ReportScreen::copyPagePaths()
{
    // Takes the paths of the loaded page only, one per line, skipping rows without one, so the
    // number in the notice can be smaller than the number of rows.
    QStringList paths;
    for (const Row& r : rows_)
        if (!r.gfxPath.isEmpty())
            paths << r.gfxPath;
    if (paths.isEmpty()) {
        notify(QStringLiteral("Nothing to copy on this page"));
        return;
    }
    copy(paths.join(QLatin1Char('\n')), QStringLiteral("%1 path(s)").arg(paths.size()));
}

void AdminGfxV3ReportScreen::copy(const QString& content, const QString& label)
{
    QGuiApplication::clipboard()->setText(content);
    notify(label + QStringLiteral(" copied"));
}
