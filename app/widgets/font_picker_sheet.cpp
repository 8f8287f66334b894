/*
 * Runs the font picking dialog: four tabs of fonts, background loading of catalogue previews,
 * import and removal of custom fonts, and the pick handed back to the caller. A tap goes to the
 * pick method of its tab; catalogue fonts pass through catalogueLoad first, and successful picks
 * end in finishWith, which stores the result and accepts. The coroutines share busy_, importing_
 * and closed_, and after a wait they check that the dialog still exists before touching it. done
 * marks the dialog closed, which stops late work from redrawing it.
 */
#include "app/widgets/font_picker_sheet.h"

#include <QApplication>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTabBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <qcoro/qcorosignal.h>
#include <qcoro/qcorotask.h>

#include "app/data/preloaded_fonts.h"
#include "app/models/font_subsets.h"
#include "app/utils/app_logger.h"
#include "app/services/auth_service.h"
#include "app/services/font_service.h"
#include "app/services/recent_fonts_service.h"
#include "app/widgets/confirm_dialog.h"
#include "app/widgets/dialog_style.h"
#include "app/widgets/font_catalogue_delegate.h"
#include "app/widgets/font_catalogue_model.h"
#include "app/widgets/font_pick_rules.h"
#include "app/widgets/painted_icons.h"
#include "app/widgets/spinner.h"
#include "app/widgets/subset_picker_dialog.h"
#include "app/widgets/tap_area.h"

namespace {

constexpr int kPickerMaxWidth = 520;
constexpr int kPickerMaxHeight = 640;
// Scrolling has to rest this long before previews are requested, so a quick pass over the list
// does not ask for each row it crosses.
constexpr int kPickerScrollPauseMs = 150;
// Rows past the lower edge that are requested together with the visible ones.
constexpr int kPickerRowsAhead = 5;
const char* const kPangram = "The quick brown fox jumps over the lazy dog";

// One chooser shared by all dialogs, returned by reference so that setFileChooserForTesting can
// replace it. While it is empty, the real file dialog is used.
std::function<std::optional<QString>(QWidget*)>& pickerFileChooser()
{
    static std::function<std::optional<QString>(QWidget*)> chooser;
    return chooser;
}

std::optional<QString> chooseFontFile(QWidget* parent)
{
    if (pickerFileChooser())
        return pickerFileChooser()(parent);
    const QString path = QFileDialog::getOpenFileName(parent, QObject::tr("Import Font"), QString(),
                                                      QObject::tr("Fonts (*.ttf *.otf)"));
    // A cancelled file dialog gives an empty path, which callers receive as no value.
    if (path.isEmpty())
        return std::nullopt;
    return path;
}

QLabel* pickerText(const QString& text, QWidget* parent, int px, bool bold = false)
{
    auto* label = new QLabel(text, parent);
    QFont f = label->font();
    f.setPixelSize(px);
    f.setBold(bold);
    label->setFont(f);
    return label;
}

QLabel* pickerBadge(const QString& text, QWidget* parent)
{
    auto* badge = pickerText(text, parent, 11, true);
    const QColor accent = DialogStyle::primary(parent);
    // Each arg call fills the lowest numbered marker left, so the colour name must come first and
    // the red, green and blue parts after it.
    badge->setStyleSheet(QStringLiteral("QLabel { color: %1; background: rgba(%2,%3,%4,38); border-radius: 8px; padding: 1px 6px; }")
                             .arg(accent.name())
                             .arg(accent.red())
                             .arg(accent.green())
                             .arg(accent.blue()));
    // Fixed in both directions, so the badge keeps the size of its text instead of growing with
    // the row.
    badge->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    return badge;
}

// A note with a mark above it, centred: the empty states of the tabs.
QWidget* pickerEmptyNote(const QPixmap& mark, const QString& text, QWidget* parent)
{
    auto* box = new QWidget(parent);
    box->setObjectName(QStringLiteral("pickerEmptyNote"));
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(16, 40, 16, 40);
    if (!mark.isNull()) {
        auto* icon = new QLabel(box);
        icon->setPixmap(mark);
        icon->setAlignment(Qt::AlignCenter);
        column->addWidget(icon);
    }
    auto* label = pickerText(text, box, 14);
    // pickerLabelTexts finds labels by this object name, so renaming it drops the notes from
    // recentTexts and customTexts.
    label->setObjectName(QStringLiteral("pickerNoteText"));
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    column->addWidget(label);
    return box;
}

// Empties a row layout before a redraw. A tap on a row can lead to a redraw that removes that very
// row, as toggleBestSection does, so the widgets must outlive the running callback.
void clearPickerRows(QVBoxLayout* rows)
{
    while (QLayoutItem* item = rows->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            w->hide(); // gone at once, deleted once control returns to the loop
            w->deleteLater();
        }
        // takeAt hands over the layout item but not its widget, so the two are disposed of
        // separately.
        delete item;
    }
}

// New rows take their room in the scrolling body at once, before the next paint.
void settlePickerRows(QVBoxLayout* rows)
{
    // The rows layout is nested in the body's own column, so parentWidget gives the scrolling body
    // and its layout is the outer column.
    if (QWidget* body = rows->parentWidget()) {
        body->layout()->invalidate();
        body->layout()->activate();
    }
}

// Reads the shown names and notes back from the widgets; badges and sample lines are skipped
// because they carry other object names. Rows still waiting for deletion do not appear, as
// clearPickerRows has already taken them out of the layout.
QStringList pickerLabelTexts(QVBoxLayout* rows)
{
    QStringList out;
    for (int i = 0; i < rows->count(); ++i)
        if (QWidget* w = rows->itemAt(i)->widget())
            for (const QLabel* l : w->findChildren<QLabel*>())
                if (l->objectName() == QLatin1String("pickerRowName") || l->objectName() == QLatin1String("pickerNoteText"))
                    out << l->text();
    return out;
}

// A row of the Recent, Best and Custom tabs: the name drawn in its face (when it has
// one) with a badge, an optional sample line under it, a mark at the end.
QWidget* pickerFontRow(QWidget* parent, const QString& name, const std::optional<QFont>& face, const QString& badge,
                       const QString& sample, bool current, QWidget* end, std::function<void()> onTap)
{
    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("pickerFontRow"));
    // A row without a sample line is lower; with one it has at least the height of a collapsed
    // catalogue row.
    content->setMinimumHeight(sample.isEmpty() ? 48 : 72);
    const QColor accent = DialogStyle::primary(parent);
    if (current)
        content->setStyleSheet(QStringLiteral("#pickerFontRow { background: rgba(%1,%2,%3,26); border-radius: 8px; }")
                                   .arg(accent.red())
                                   .arg(accent.green())
                                   .arg(accent.blue()));
    auto* row = new QHBoxLayout(content);
    row->setContentsMargins(14, 6, 14, 6);
    auto* column = new QVBoxLayout;
    column->setSpacing(2);
    auto* top = new QHBoxLayout;
    auto* nameLabel = pickerText(name, content, 17, current);
    nameLabel->setObjectName(QStringLiteral("pickerRowName"));
    // Without a face the label keeps the dialog's font, so the family can still be read and
    // picked.
    if (face) {
        QFont f = *face;
        f.setPixelSize(17);
        // The current row is bold whatever weight the face was made for.
        if (current)
            f.setBold(true);
        nameLabel->setFont(f);
    }
    if (current)
        nameLabel->setStyleSheet(QStringLiteral("color: %1;").arg(accent.name()));
    top->addWidget(nameLabel);
    if (!badge.isEmpty())
        top->addWidget(pickerBadge(badge, content));
    top->addStretch(1);
    column->addLayout(top);
    if (!sample.isEmpty()) {
        auto* sampleLabel = pickerText(sample, content, 14);
        if (face) {
            // A second copy of the face, because the sample is drawn at 14 pixels and the name at
            // 17.
            QFont f = *face;
            f.setPixelSize(14);
            sampleLabel->setFont(f);
        }
        column->addWidget(sampleLabel);
    }
    row->addLayout(column, 1);
    // Adding the end widget to the layout moves it from its first parent into this row, so it goes
    // when the row's content goes.
    if (end)
        row->addWidget(end);
    return new TapArea(content, std::move(onTap), parent);
}

QLabel* pickerCheckMark(QWidget* parent)
{
    auto* mark = new QLabel(parent);
    mark->setPixmap(PaintedIcons::tick(18, DialogStyle::primary(parent)));
    return mark;
}

} // namespace

// Builds all the widgets first, then fills them. The tabs draw what is known at once, and the
// recent list follows when its load finishes.
FontPickerSheet::FontPickerSheet(std::optional<QString> currentFamily, std::optional<QString> preferredLanguage,
                                 QWidget* parent)
    : QDialog(parent),
      currentFamily_(std::move(currentFamily)),
      selectedSubset_(subsetForLanguage(preferredLanguage)),
      model_(new FontCatalogueModel(this)),
      scrollTimer_(new QTimer(this)),
      messageTimer_(new QTimer(this))
{
    setWindowTitle(tr("Select Font"));
    setObjectName(QStringLiteral("fontPickerSheet"));
    setModal(true);
    model_->setCurrentFamily(currentFamily_.value_or(QString()));

    auto* title = new QLabel(tr("Select Font"), this);
    DialogStyle::makeTitle(title, 18);
    auto* close = new QToolButton(this);
    close->setObjectName(QStringLiteral("fontPickerClose"));
    close->setIcon(QIcon(PaintedIcons::close(18, palette().color(QPalette::Text))));
    close->setAutoRaise(true);
    connect(close, &QToolButton::clicked, this, &FontPickerSheet::reject);
    auto* header = new QHBoxLayout;
    header->addWidget(title, 1);
    header->addWidget(close);

    search_ = new QLineEdit(this);
    search_->setPlaceholderText(tr("Search fonts..."));
    search_->setClearButtonEnabled(true);
    search_->addAction(QIcon(PaintedIcons::magnifier(16, palette().color(QPalette::PlaceholderText))),
                       QLineEdit::LeadingPosition);
    connect(search_, &QLineEdit::textChanged, this, &FontPickerSheet::onQueryChanged);

    tabs_ = new QTabBar(this);
    tabs_->setExpanding(true);
    tabs_->setDocumentMode(true);
    // The tab order must match the order of the pages added below, because onTabChanged uses the
    // tab index as the page index.
    for (const char* name : {"Recent", "Best", "Google Fonts", "Custom"})
        tabs_->addTab(tr(name));
    pages_ = new QStackedWidget(this);
    pages_->addWidget(makeRowsArea(recentRows_));
    pages_->addWidget(makeRowsArea(bestRows_));
    pages_->addWidget(buildCataloguePage());
    pages_->addWidget(buildCustomPage());
    // Connected after the tabs and pages exist: adding the first tab already makes it current and
    // emits this signal.
    connect(tabs_, &QTabBar::currentChanged, this, &FontPickerSheet::onTabChanged);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 12, 16, 12);
    layout->addLayout(header);
    layout->addWidget(search_);
    layout->addWidget(tabs_);
    layout->addWidget(pages_, 1);

    // The progress card covers the whole dialog, so nothing below it takes a click.
    progressCard_ = new QWidget(this);
    progressCard_->setObjectName(QStringLiteral("fontPickerProgress"));
    progressCard_->setStyleSheet(QStringLiteral("#fontPickerProgress { background: rgba(0,0,0,90); }"));
    auto* cardBox = new QVBoxLayout(progressCard_);
    auto* card = new QFrame(progressCard_);
    card->setObjectName(QStringLiteral("fontPickerProgressCard"));
    card->setStyleSheet(QStringLiteral("#fontPickerProgressCard { background: palette(window); border-radius: 12px; }"));
    auto* cardRow = new QHBoxLayout(card);
    cardRow->setContentsMargins(22, 18, 22, 18);
    cardRow->addWidget(new Spinner(20, 2.5, card));
    progressLabel_ = pickerText(QString(), card, 15);
    cardRow->addWidget(progressLabel_);
    cardBox->addWidget(card, 0, Qt::AlignCenter);
    progressCard_->hide();

    message_ = new QLabel(this);
    message_->setObjectName(QStringLiteral("fontPickerMessage"));
    message_->setWordWrap(true);
    message_->setAlignment(Qt::AlignCenter);
    message_->setStyleSheet(
        QStringLiteral("QLabel { background: #323232; color: white; border-radius: 8px; padding: 10px 14px; }"));
    message_->hide();
    // Single shot, so each message hides itself once; a new message restarts the time.
    messageTimer_->setSingleShot(true);
    connect(messageTimer_, &QTimer::timeout, message_, &QWidget::hide);

    scrollTimer_->setSingleShot(true);
    scrollTimer_->setInterval(kPickerScrollPauseMs);
    connect(scrollTimer_, &QTimer::timeout, this, &FontPickerSheet::loadVisibleFonts);
    // Newly registered faces change how custom rows are drawn. The catalogue needs nothing here,
    // since its model listens to the same notifier.
    connect(&FontStateNotifier::instance(), &FontStateNotifier::changed, this, [this] {
        if (!closed_ && tabs_->currentIndex() == CustomTab)
            redrawCustom();
    });

    // One flag for each preloaded font; redrawBest indexes this list, so it has to be filled
    // before the first redraw.
    bestExpanded_.assign(preloadedFonts().size(), false);
    QSize size(kPickerMaxWidth, kPickerMaxHeight);
    if (parent) {
        const QSize room = parent->window()->size() - QSize(48, 48);
        // Leaves a margin of 48 in the parent window but does not go below 360 by 420. A 500 by
        // 600 window gives 452 by 552; a 300 by 400 window gives 360 by 420.
        size = size.boundedTo(room.expandedTo(QSize(360, 420)));
    }
    resize(size);
    // Gives the model its subset before refilter fills in the rows of that subset.
    updateSubsetLabel();
    refilter();
    redrawRecent();
    redrawBest();
    redrawCustom();
    // The redraw above showed the empty note; this replaces it if stored entries arrive.
    loadRecents();
}

FontPickerSheet::~FontPickerSheet()
{
    // A dialog deleted without having been closed still runs the closing steps, so its preview
    // session ends too.
    if (!closed_)
        done(QDialog::Rejected);
}

void FontPickerSheet::setFileChooserForTesting(std::function<std::optional<QString>(QWidget*)> chooser)
{
    pickerFileChooser() = std::move(chooser);
}

// Makes a scrolling column and returns its row layout through the reference, which the redraw
// methods then clear and refill.
QScrollArea* FontPickerSheet::makeRowsArea(QVBoxLayout*& rows)
{
    auto* area = new QScrollArea(this);
    area->setWidgetResizable(true);
    area->setFrameShape(QFrame::NoFrame);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* body = new QWidget(area);
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 6, 0, 6);
    // The body is never squeezed below its rows: the area scrolls instead.
    column->setSizeConstraint(QLayout::SetMinimumSize);
    // The rows get a layout of their own inside the column. clearPickerRows can then empty it
    // completely without taking the stretch that keeps the rows at the top.
    rows = new QVBoxLayout;
    rows->setSpacing(2);
    column->addLayout(rows);
    column->addStretch(1);
    area->setWidget(body);
    return area;
}

QWidget* FontPickerSheet::buildCataloguePage()
{
    auto* page = new QWidget(this);
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(0, 8, 0, 0);

    auto* selector = new QWidget(page);
    selector->setObjectName(QStringLiteral("subsetSelector"));
    auto* row = new QHBoxLayout(selector);
    row->setContentsMargins(10, 6, 10, 6);
    auto* globe = new QLabel(selector);
    globe->setPixmap(PaintedIcons::globe(20, DialogStyle::primary(this)));
    row->addWidget(globe);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(0);
    auto* caption = pickerText(tr("Language"), selector, 11);
    caption->setStyleSheet(QStringLiteral("color: palette(mid);"));
    texts->addWidget(caption);
    subsetLabel_ = pickerText(QString(), selector, 14, true);
    texts->addWidget(subsetLabel_);
    row->addLayout(texts, 1);
    auto* drop = new QLabel(selector);
    drop->setPixmap(PaintedIcons::chevron(16, palette().color(QPalette::Text), false));
    row->addWidget(drop);
    column->addWidget(new TapArea(selector, [this] { openSubsetPicker(); }, page));

    catalogueCount_ = pickerText(QString(), page, 12);
    catalogueCount_->setContentsMargins(10, 0, 10, 0);
    column->addWidget(catalogueCount_);

    catalogueView_ = new QListView(page);
    catalogueView_->setObjectName(QStringLiteral("fontCatalogueList"));
    // The model and the delegate must be the same pair: the delegate reads the rows straight from
    // the model it is given.
    catalogueView_->setModel(model_);
    catalogueView_->setItemDelegate(new FontCatalogueDelegate(model_, catalogueView_));
    catalogueView_->setFrameShape(QFrame::NoFrame);
    catalogueView_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    catalogueView_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    catalogueView_->setMouseTracking(true);
    catalogueView_->setSelectionMode(QAbstractItemView::NoSelection);
    // Selection is off, so taps are read from the viewport's mouse events in eventFilter.
    catalogueView_->viewport()->installEventFilter(this);
    QScrollBar* bar = catalogueView_->verticalScrollBar();
    bar->setSingleStep(24);
    // Each movement restarts the single-shot timer, so loading begins once the list has been still
    // for 150 ms.
    connect(bar, &QScrollBar::valueChanged, this, [this] { scrollTimer_->start(); });
    // Letting go of the handle shows where the user wants to be, so the pause is skipped.
    connect(bar, &QScrollBar::sliderReleased, this, [this] {
        scrollTimer_->stop();
        loadVisibleFonts();
    });
    column->addWidget(catalogueView_, 1);
    catalogueEmpty_ = pickerText(tr("No fonts found"), page, 14);
    catalogueEmpty_->setAlignment(Qt::AlignCenter);
    // The note and the list have the same stretch, and refilter shows one of them at a time, so
    // either fills the page.
    column->addWidget(catalogueEmpty_, 1);
    return page;
}

QWidget* FontPickerSheet::buildCustomPage()
{
    auto* page = new QWidget(this);
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(0, 8, 0, 0);
    auto* import = new QPushButton(tr("Import Font (.ttf / .otf)"), page);
    import->setObjectName(QStringLiteral("importFontButton"));
    import->setIcon(QIcon(PaintedIcons::upload(16, DialogStyle::onPrimary(this))));
    DialogStyle::makeFilled(import);
    connect(import, &QPushButton::clicked, this, &FontPickerSheet::importFont);
    column->addWidget(import);
    customCount_ = pickerText(QString(), page, 12);
    column->addWidget(customCount_);
    column->addWidget(makeRowsArea(customRows_), 1);
    return page;
}

// ---- tabs and filtering ----------------------------------------------------------------

void FontPickerSheet::onTabChanged(int tab)
{
    pages_->setCurrentIndex(tab);
    // Notifier changes are ignored while another tab is open, so the custom rows are brought up to
    // date on arrival.
    if (tab == CustomTab)
        redrawCustom();
    if (tab != CatalogueTab)
        return;
    // The session begins with the first visit to the catalogue tab and is kept on later visits;
    // chooseSubset replaces it.
    if (session_ == 0)
        session_ = FontService::startNewPreviewSession();
    loadAfterFrame(false);
}

// Refills the lists that depend on the query. The Best tab does not read it and so stays as it is.
void FontPickerSheet::onQueryChanged(const QString& text)
{
    query_ = text;
    refilter();
    redrawRecent();
    redrawCustom();
    loadAfterFrame(false);
}

void FontPickerSheet::refilter()
{
    std::vector<const FontEntry*> shown;
    const QString needle = query_.toLower();
    // Both sides are lowered, so "SANS" finds each family with "sans" anywhere in its name. An
    // empty query keeps the whole subset.
    for (const FontEntry* e : FontService::fontsForSubset(selectedSubset_))
        if (needle.isEmpty() || e->family.toLower().contains(needle))
            shown.push_back(e);
    // The model resets here, so rows that were expanded come back collapsed after each change of
    // the query.
    model_->setFonts(shown);
    catalogueCount_->setText(tr("%1 fonts").arg(shown.size()));
    catalogueView_->setVisible(!shown.empty());
    catalogueEmpty_->setVisible(shown.empty());
}

void FontPickerSheet::updateSubsetLabel()
{
    // The first definition stands in when no key matches the selected subset.
    const SubsetDef* def = &fontSubsets().front();
    // The loop variable must stay a reference: the model keeps the address of the chosen
    // definition, and the address of a loop copy would dangle.
    for (const SubsetDef& s : fontSubsets())
        if (selectedSubset_ == QLatin1String(s.key))
            def = &s;
    model_->setSubset(*def);
    subsetLabel_->setText(QString::fromUtf8(def->label));
}

void FontPickerSheet::redrawRecent()
{
    clearPickerRows(recentRows_);
    const QColor muted = palette().color(QPalette::PlaceholderText);
    if (recents_.isEmpty()) {
        recentRows_->addWidget(pickerEmptyNote(PaintedIcons::refresh(40, muted),
                                               tr("No recent fonts yet\nFonts you use will appear here"), this));
        return;
    }
    int shown = 0;
    for (int i = 0; i < recents_.size(); ++i) {
        const RecentFontEntry& e = recents_[i];
        if (!e.family.toLower().contains(query_.toLower()))
            continue;
        ++shown;
        // Families that are not loaded get no face, and below that also means no sample line,
        // since the sample would show a different font.
        const bool registered = FontService::isFontRegistered(e.family) || FontService::isPreloadedFamily(e.family);
        const int weight = FontPickRules::drawingWeight(e.fontWeight);
        std::optional<QFont> face =
            registered ? FontCatalogueDelegate::faceFont(e.family, 17, weight, e.isItalic) : std::nullopt;
        // The badge names the stored weight, while the face uses the rounded one: an entry of
        // weight 650 is drawn at 600.
        const QString badge =
            standardWeightName(e.fontWeight.value_or(400)) + (e.isItalic ? QStringLiteral(" Italic") : QString());
        const bool current = currentFamily_ && *currentFamily_ == e.family;
        // The tap carries the index into recents_, not the position among the rows shown, so
        // picking works under a filter. loadRecents redraws right after replacing the list, which
        // keeps the two in step.
        recentRows_->addWidget(pickerFontRow(this, e.family, face, badge, face ? QString::fromLatin1(kPangram) : QString(),
                                             current, current ? pickerCheckMark(this) : nullptr,
                                             [this, i] { pickRecent(i); }));
    }
    // Entries exist but the query hides them all, which needs another note than an empty list.
    if (shown == 0)
        recentRows_->addWidget(pickerEmptyNote(QPixmap(), tr("No matches"), this));
    settlePickerRows(recentRows_);
}

// Rebuilds the whole tab from the preloaded fonts and the expansion flags, with the variant rows
// following the row of their family.
void FontPickerSheet::redrawBest()
{
    clearPickerRows(bestRows_);
    const auto fonts = preloadedFonts();
    for (size_t k = 0; k < fonts.size(); ++k) {
        const PreloadedFont& font = fonts[k];
        const bool current = currentFamily_ && *currentFamily_ == font.family;
        auto* chevron = new QLabel(this);
        chevron->setPixmap(PaintedIcons::chevron(16, palette().color(QPalette::Text), bestExpanded_[k]));
        bestRows_->addWidget(pickerFontRow(this, font.family, FontCatalogueDelegate::faceFont(font.family, 17),
                                           tr("%1 variants").arg(font.variants.size()), font.sampleText, current, chevron,
                                           [this, k] { toggleBestSection(int(k)); }));
        if (!bestExpanded_[k])
            continue;
        for (size_t v = 0; v < font.variants.size(); ++v) {
            const FontVariant& variant = font.variants[v];
            auto* name = pickerText(variant.name, this, 12);
            // In a variant row the sample text takes the place of the name, drawn in the variant's
            // own weight and slant. The weight becomes the badge and the variant's name stands at
            // the end.
            QWidget* row = pickerFontRow(this, font.sampleText,
                                         FontCatalogueDelegate::faceFont(font.family, 15, variant.weight, variant.italic),
                                         QString::number(variant.weight), QString(), false, name,
                                         [this, k, v] { pickBest(int(k), int(v)); });
            // The left margin sets variants in under their family.
            row->setContentsMargins(24, 0, 0, 0);
            bestRows_->addWidget(row);
        }
    }
    settlePickerRows(bestRows_);
}

void FontPickerSheet::redrawCustom()
{
    clearPickerRows(customRows_);
    const QList<CustomFontEntry> fonts = FontService::customFonts();
    const QColor muted = palette().color(QPalette::PlaceholderText);
    // The count disappears when there are no custom fonts at all, but stays when the query merely
    // hides them.
    customCount_->setVisible(!fonts.isEmpty());
    if (fonts.isEmpty()) {
        customRows_->addWidget(pickerEmptyNote(PaintedIcons::document(40, muted),
                                               tr("No custom fonts yet\nTap \"Import Font\" to add"), this));
        return;
    }
    int shown = 0;
    for (int i = 0; i < fonts.size(); ++i) {
        const CustomFontEntry& e = fonts[i];
        if (!e.family.toLower().contains(query_.toLower()))
            continue;
        ++shown;
        const bool current = currentFamily_ && *currentFamily_ == e.family;
        auto* end = new QWidget(this);
        auto* endRow = new QHBoxLayout(end);
        endRow->setContentsMargins(0, 0, 0, 0);
        if (current)
            endRow->addWidget(pickerCheckMark(end));
        auto* remove = new QToolButton(end);
        remove->setObjectName(QStringLiteral("removeFont"));
        remove->setToolTip(tr("Remove font"));
        remove->setIcon(QIcon(PaintedIcons::close(16, DialogStyle::error(this))));
        remove->setAutoRaise(true);
        // The family is copied into the handler, because the entry belongs to a list local to this
        // method.
        connect(remove, &QToolButton::clicked, this, [this, family = e.family] { removeCustom(family); });
        endRow->addWidget(remove);
        // The index refers to the unfiltered list, which pickCustom fetches again and checks
        // against its size.
        customRows_->addWidget(pickerFontRow(this, e.family, FontCatalogueDelegate::faceFont(e.family, 17),
                                             QString(), QString::fromLatin1(kPangram), current, end,
                                             [this, i] { pickCustom(i); }));
    }
    // Counts the rows that match the query, not all imported fonts.
    customCount_->setText(shown == 1 ? tr("1 custom font") : tr("%1 custom fonts").arg(shown));
    if (shown == 0)
        customRows_->addWidget(pickerEmptyNote(QPixmap(), tr("No matches"), this));
    settlePickerRows(customRows_);
}

QStringList FontPickerSheet::recentTexts() const
{
    return pickerLabelTexts(recentRows_);
}

QStringList FontPickerSheet::customTexts() const
{
    return pickerLabelTexts(customRows_);
}

void FontPickerSheet::toggleBestSection(int font)
{
    if (font < 0 || font >= int(bestExpanded_.size()))
        return;
    // The flag is the whole state of a section; the redraw turns it into rows and a chevron
    // direction.
    bestExpanded_[size_t(font)] = !bestExpanded_[size_t(font)];
    redrawBest();
}

// ---- previews ----------------------------------------------------------------------------

void FontPickerSheet::loadAfterFrame(bool toTop)
{
    // The dialog may close or be deleted before the timer fires, so the callback checks both
    // before it reads the view.
    QPointer<FontPickerSheet> self(this);
    // A zero delay returns to the event loop first, so the scroll position and viewport are read
    // after the change that called for loading.
    QTimer::singleShot(0, this, [self, toTop] {
        if (!self || self->closed_)
            return;
        if (toTop && self->catalogueView_->verticalScrollBar()->value() > 0)
            self->catalogueView_->verticalScrollBar()->setValue(0);
        // Moving the bar to the top has just started the pause timer through valueChanged.
        // Stopping it afterwards avoids a second pass over the same rows.
        self->scrollTimer_->stop();
        self->loadVisibleFonts();
    });
}

// Requests the faces of the rows in view and a few below them. Rows already registered or marked
// as failed are passed over, so repeated calls while scrolling cost little.
void FontPickerSheet::loadVisibleFonts()
{
    const int n = model_->rowCount();
    if (n == 0 || closed_)
        return;
    // This range applies while the view has no visible area: the first 15 rows, or 20 with the
    // rows ahead.
    int first = 0;
    int last = 15;
    // The estimate counts every row as collapsed.
    if (catalogueView_->isVisible() && catalogueView_->viewport()->height() > 0) {
        const int offset = catalogueView_->verticalScrollBar()->value();
        const int height = catalogueView_->viewport()->height();
        // With offset 300 and height 400, first is 300 / 72 = 4.
        first = std::clamp(offset / FontCatalogueModel::kRowHeight, 0, n - 1);
        // Rounds up to take in a row that is partly visible: (300 + 400 + 71) / 72 = 10. With five
        // rows ahead the loop covers rows 4 to 14.
        last = std::clamp((offset + height + FontCatalogueModel::kRowHeight - 1) / FontCatalogueModel::kRowHeight, 0, n);
    }
    // familyKey appends its suffix under the same setting, so the name checked below matches the
    // kind of face requested.
    const bool preview = model_->subset().useMenuPreview;
    const int end = std::min(last + kPickerRowsAhead, n);
    for (int row = first; row < end; ++row) {
        const QString key = model_->familyKey(row);
        if (FontService::isFontRegistered(key) || FontService::isFontFailed(key))
            continue;
        // Not awaited: the font service shares one download per name and repaints the
        // rows through its notifier.
        FontService::ensureFontReady(model_->entry(row), session_, preview);
    }
}

// ---- subsets -------------------------------------------------------------------------------

QCoro::Task<void> FontPickerSheet::openSubsetPicker()
{
    QPointer<FontPickerSheet> self(this);
    // The dialog can be closed or deleted while the picker is open, so from here on it is reached
    // through self. No key means nothing was chosen.
    const std::optional<QString> key = co_await showSubsetPicker(this);
    if (!self || self->closed_ || !key)
        co_return;
    self->chooseSubset(*key);
}

void FontPickerSheet::chooseSubset(const QString& key)
{
    // Choosing the same subset again keeps the session, the expanded rows and the scroll position.
    if (closed_ || key == selectedSubset_)
        return;
    // The new session comes before the refill, so the loads queued below belong to it and not to
    // the subset just left.
    session_ = FontService::startNewPreviewSession();
    selectedSubset_ = key;
    updateSubsetLabel();
    refilter();
    loadAfterFrame(true);
}

// ---- picking -------------------------------------------------------------------------------

bool FontPickerSheet::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == catalogueView_->viewport() && event->type() == QEvent::MouseButtonRelease) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        const QModelIndex index = catalogueView_->indexAt(mouse->position().toPoint());
        if (mouse->button() == Qt::LeftButton && index.isValid()) {
            // Measured from the top of the row, which may lie above the viewport when the row is
            // partly scrolled out.
            const int y = mouse->position().toPoint().y() - catalogueView_->visualRect(index).top();
            // Above 72 the tap is on the header, given as -1. At y = 130 the result is (130 - 72)
            // / 40 = 1, the second variant line.
            const int variant = y < FontCatalogueModel::kRowHeight
                                    ? -1
                                    : (y - FontCatalogueModel::kRowHeight) / FontCatalogueModel::kVariantHeight;
            tapCatalogueRow(index.row(), variant);
            // The release is used up here and does not reach the view.
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void FontPickerSheet::tapCatalogueRow(int row, int variant)
{
    if (busy_ || row < 0 || row >= model_->rowCount())
        return;
    if (variant < 0) {
        // With two or more variants a header tap opens or closes the row; otherwise there is
        // nothing to choose and the family is picked at once.
        if (model_->expandable(row))
            model_->toggleExpanded(row);
        else
            catalogueLoad(model_->entry(row), std::nullopt);
        return;
    }
    const auto& variants = model_->variants(row);
    // A variant line counts only while the row is expanded and the index lies within its list.
    if (model_->isExpanded(row) && variant < int(variants.size()))
        catalogueLoad(model_->entry(row), variants[size_t(variant)].variant);
}

// Loads a catalogue font and finishes the pick if it arrived. The entry and key are taken by value
// because the coroutine outlives the call, and the model row they came from can be replaced during
// the download.
QCoro::Task<void> FontPickerSheet::catalogueLoad(FontEntry entry, std::optional<QString> variant)
{
    QPointer<FontPickerSheet> self(this);
    showProgress(tr("Loading font..."));
    if (variant) {
        auto task = FontService::cacheFontVariant(entry, *variant);
        co_await task;
    }
    // The regular face is loaded even when a variant was chosen, because the check below requires
    // the plain family name to be registered as well.
    auto regular = FontService::cacheFont(entry);
    co_await regular;
    if (!self || self->closed_)
        co_return;
    self->hideProgress();
    // A family whose file did not arrive would draw in a fallback face on screen and in
    // the export: the dialog stays open and nothing is remembered.
    const bool ready = FontService::isFontRegistered(entry.family) &&
                       (!variant || entry.fileFor(*variant).isEmpty() ||
                        FontService::isFontRegistered(entry.family + QLatin1Char('|') + *variant));
    if (!ready) {
        AppLogger::warn(QStringLiteral("FontPicker"), QStringLiteral("Font download failed: ") + entry.family);
        self->showMessage(tr("Could not load \"%1\". Check the connection and try again.").arg(entry.family));
        co_return;
    }
    // The recent entry takes its weight and slant from the result, so recentVariantKey can rebuild
    // the key later: "700italic" is stored as 700 and italic and becomes "700italic" again.
    const FontPickResult result = FontPickRules::catalogueResult(entry.family, variant);
    RecentFontEntry recent;
    recent.family = entry.family;
    recent.fontWeight = result.fontWeight;
    recent.isItalic = result.isItalic.value_or(false);
    self->finishWith(result, recent);
}

void FontPickerSheet::pickBest(int font, int variant)
{
    const auto fonts = preloadedFonts();
    // The font index is checked before it is used to look up the variants.
    if (busy_ || font < 0 || font >= int(fonts.size()) || variant < 0 ||
        variant >= int(fonts[size_t(font)].variants.size()))
        return;
    const PreloadedFont& f = fonts[size_t(font)];
    const FontVariant& v = f.variants[size_t(variant)];
    RecentFontEntry recent;
    recent.family = f.family;
    recent.fontWeight = v.weight;
    recent.isItalic = v.italic;
    // Nothing is loaded on this path, so the dialog closes right away.
    finishWith(FontPickRules::bestResult(f.family, v), recent);
}

void FontPickerSheet::pickRecent(int index)
{
    if (busy_ || index < 0 || index >= recents_.size())
        return;
    const RecentFontEntry entry = recents_[index];
    // A catalogue family goes through the load again, since being remembered does not mean that
    // its files are registered now. Other families are returned just as they were stored.
    if (const FontEntry* catalogue = FontService::findEntry(entry.family)) {
        catalogueLoad(*catalogue, FontPickRules::recentVariantKey(entry.fontWeight, entry.isItalic));
        return;
    }
    finishWith(FontPickRules::recentResult(entry), entry);
}

// Picks an imported font. The result and the recent entry carry the family alone, with no weight
// or style chosen.
void FontPickerSheet::pickCustom(int index)
{
    const QList<CustomFontEntry> fonts = FontService::customFonts();
    if (busy_ || index < 0 || index >= fonts.size())
        return;
    FontPickResult result;
    result.family = fonts[index].family;
    RecentFontEntry recent;
    recent.family = result.family;
    finishWith(result, recent);
}

// Saves the recent entry in the background and closes with the result. The coroutine lambda
// captures nothing on purpose: the lambda object is gone after its statement, while its parameter
// lives on in the coroutine.
void FontPickerSheet::finishWith(FontPickResult result, const RecentFontEntry& recent)
{
    // Remembered without waiting; the recent store orders its own writes.
    [](RecentFontEntry e) -> QCoro::Task<void> {
        // A failed save is logged and goes no further, so the pick stands without being
        // remembered.
        try {
            auto task = RecentFontsService::addRecent(e);
            co_await task;
        } catch (const std::exception& error) {
            AppLogger::warn(QStringLiteral("FontPicker"), QStringLiteral("Recent font not saved: ") +
                                                              QString::fromUtf8(error.what()));
        }
    }(recent);
    // Stored before accept, because accept emits finished and showFontPickerSheet then reads the
    // result.
    result_ = std::move(result);
    accept();
}

QCoro::Task<void> FontPickerSheet::loadRecents()
{
    QPointer<FontPickerSheet> self(this);
    QList<RecentFontEntry> list;
    // A list that cannot be read stays empty, and the tab then shows its note for no recent fonts.
    try {
        auto task = RecentFontsService::getRecent();
        list = co_await task;
    } catch (const std::exception& e) {
        AppLogger::warn(QStringLiteral("FontPicker"), QStringLiteral("Recent fonts unreadable: ") + QString::fromUtf8(e.what()));
    }
    if (!self || self->closed_)
        co_return;
    self->recents_ = list;
    self->redrawRecent();
}

// ---- import and removal --------------------------------------------------------------------

void FontPickerSheet::importFont()
{
    // importing_ covers the time the file dialog is open, when busy_ is not yet set; busy_ keeps
    // an import from starting during a load.
    if (importing_ || busy_)
        return;
    runImport();
}

QCoro::Task<void> FontPickerSheet::runImport()
{
    QPointer<FontPickerSheet> self(this);
    importing_ = true;
    // The file dialog runs its own event loop, so this dialog may be deleted before the call
    // returns. That is why self is checked before importing_ or closed_ is read.
    const std::optional<QString> path = chooseFontFile(this);
    if (!self)
        co_return;
    if (!path) {
        importing_ = false;
        co_return;
    }
    if (closed_)
        co_return;
    showProgress(tr("Importing font..."));
    std::optional<CustomFontEntry> added;
    try {
        auto task = FontService::addCustomFont(*path);
        added = co_await task;
    } catch (const std::exception& e) {
        AppLogger::warn(QStringLiteral("FontPicker"), QStringLiteral("Import failed: ") + QString::fromUtf8(e.what()));
        // Both flags are released on failure, or the import button and closing would stay blocked.
        if (self) {
            self->hideProgress();
            self->importing_ = false;
        }
        co_return;
    }
    if (!self || self->closed_)
        co_return;
    self->hideProgress();
    // An empty result is reported as an unsupported file; a thrown error took the path above.
    if (!added)
        self->showMessage(tr("Invalid font file. Only .ttf and .otf files are supported."));
    self->redrawCustom();
    self->importing_ = false;
}

// The family is taken by value, because the button handler it comes from can be destroyed with its
// row while the question is open.
QCoro::Task<void> FontPickerSheet::removeCustom(QString family)
{
    QPointer<FontPickerSheet> self(this);
    const bool yes = co_await ConfirmDialog::ask(this, tr("Remove Font"),
                                                 tr("Remove \"%1\" from custom fonts?").arg(family), tr("Cancel"),
                                                 tr("Remove"));
    // A confirmed removal goes ahead even if the dialog has been closed but still exists; the
    // redraw below needs it open.
    if (!yes || !self)
        co_return;
    auto task = FontService::removeCustomFont(family);
    co_await task;
    if (self && !self->closed_)
        self->redrawCustom();
}

// ---- indicators ----------------------------------------------------------------------------

void FontPickerSheet::showProgress(const QString& text)
{
    // While this is set, picks, imports and reject return early, so each call needs a matching
    // hideProgress if the dialog stays open.
    busy_ = true;
    progressLabel_->setText(text);
    // The card belongs to no layout, so it is sized by hand here and again in resizeEvent, and
    // raised above its siblings.
    progressCard_->setGeometry(rect());
    progressCard_->raise();
    progressCard_->show();
}

void FontPickerSheet::hideProgress()
{
    busy_ = false;
    progressCard_->hide();
}

QString FontPickerSheet::progressText() const
{
    return progressCard_->isVisible() ? progressLabel_->text() : QString();
}

// Shows a note near the bottom edge for messageMs_. It floats above the pages outside the layout,
// so its size and place are worked out on each call.
void FontPickerSheet::showMessage(const QString& text)
{
    message_->setText(text);
    // A dialog 520 wide gives 420 and a left edge of 50; one 360 wide gives 328 and a left edge of
    // 16.
    const int width = std::min(this->width() - 32, 420);
    // The width is fixed before adjustSize, so the height is computed for text wrapped at that
    // width. The move below relies on that height.
    message_->setFixedWidth(width);
    message_->adjustSize();
    message_->move((this->width() - width) / 2, height() - message_->height() - 20);
    message_->raise();
    message_->show();
    messageTimer_->start(messageMs_);
}

void FontPickerSheet::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    progressCard_->setGeometry(rect());
}

// ---- closing -------------------------------------------------------------------------------

void FontPickerSheet::reject()
{
    // The progress cards cannot be dismissed.
    if (busy_)
        return;
    QDialog::reject();
}

// Accepting and rejecting both come through here. The closing steps run once, guarded by closed_,
// which is set first so that waiting coroutines and timers see it and stop.
void FontPickerSheet::done(int result)
{
    if (!closed_) {
        closed_ = true;
        scrollTimer_->stop();
        // Drops the previews this dialog queued and clears the failure marks.
        FontService::startNewPreviewSession();
    }
    QDialog::done(result);
}

// Opens the picker and waits for it to finish, giving the pick or nothing when it was dismissed.
QCoro::Task<std::optional<FontPickResult>> showFontPickerSheet(QWidget* context, std::optional<QString> currentFamily)
{
    // The dialog is a child of the caller's window and can be deleted with it, so it is held by a
    // pointer that then turns null.
    QPointer<FontPickerSheet> dialog = new FontPickerSheet(
        std::move(currentFamily), AuthService::instance().roles().userPreferredLanguage(), context ? context->window() : nullptr);
    // open returns at once, so the wait happens in the coroutine and not in a nested event loop.
    dialog->open();
    dialog->searchField()->setFocus();
    co_await qCoro(dialog.data(), &QDialog::finished);
    // The result is empty unless finishWith stored a pick.
    std::optional<FontPickResult> result = dialog ? dialog->result() : std::nullopt;
    // Deletion is left to the event loop, so any code of the dialog still running can finish
    // first.
    if (dialog)
        dialog->deleteLater();
    co_return result;
}
