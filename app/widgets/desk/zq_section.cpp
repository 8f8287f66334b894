/*
 * Shows a header over a column of children and hides the body while the section's title is in a
 * set of folded titles shared by the whole process. A second shared list keeps the sections in
 * order of first showing, which settles who stays open in an accordion. refresh() derives a
 * section's state from its scope, its scroll area and that set; showEvent() and tapHeader() call
 * it. A tap changes the set first and then refreshes the sections it collected, so the set is the
 * truth and folded_ only a copy.
 */
#include "app/widgets/desk/zq_section.h"

#include <QAbstractScrollArea>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QSet>
#include <QVBoxLayout>

#include "app/config/zq_colors.h"
#include "app/widgets/desk/zq_icon.h"
#include "app/widgets/desk/zq_section_scope.h"
#include "app/widgets/desk/zq_text.h"

namespace {

constexpr int kSectionHeaderHeight = 24;

// Folded titles, for the whole run (never saved).
QSet<QString>& zqFoldedTitles()
{
    static QSet<QString> titles;
    return titles;
}

// Every shown section, in the order they were first shown.
QList<QPointer<ZqSection>>& zqLiveSections()
{
    static QList<QPointer<ZqSection>> sections;
    return sections;
}

// A 1 px line between two children of a section.
class ZqSectionDivider : public QWidget {
public:
    explicit ZqSectionDivider(QWidget* parent)
        : QWidget(parent)
    {
        setFixedHeight(1);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(rect(), ZqText::color(ZqColors::of(this).border));
    }
};

} // namespace

// The header strip; tappable when the section has a title.
class ZqSectionHeader : public QWidget {
public:
    explicit ZqSectionHeader(ZqSection* section)
        : QWidget(section)
        , section_(section)
        , row_(new QHBoxLayout(this))
    {
        setFixedHeight(kSectionHeaderHeight);
        row_->setContentsMargins(6, 1, 8, 1);
        row_->setSpacing(0);
        // Pushes the trailing view to the right; the title is painted over the free space, not
        // laid out.
        row_->addStretch(1);
        if (!section->title().isEmpty())
            setCursor(Qt::PointingHandCursor);
    }

    void setTrailing(QWidget* trailing) { row_->addWidget(trailing, 0, Qt::AlignVCenter); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const ZqColors& c = ZqColors::of(this);
        QPainter p(this);
        p.fillRect(rect(), ZqText::color(c.panelHi));
        p.fillRect(QRect(0, 0, width(), 1), ZqText::color(c.border));
        p.fillRect(QRect(0, height() - 1, width(), 1), ZqText::color(c.border));
        const QString title = section_->title();
        if (title.isEmpty())
            return;
        const QColor muted = ZqText::color(c.textMuted);
        ZqIcon(section_->isFolded() ? ZqIcon::Glyph::chevronRight : ZqIcon::Glyph::chevronDown)
            .paint(p, QRectF(6, 0, 15, height()), 15, muted);
        const int left = 6 + 15 + 2;
        int right = width() - 8;
        // The title ends 6 px before the leftmost visible trailing view; the stretch item has no
        // widget, hence the null check. At width 240 without a trailing view, the title gets 232 -
        // 23 = 209 px.
        for (int i = 0; i < row_->count(); ++i)
            if (QWidget* w = row_->itemAt(i)->widget(); w && w->isVisible())
                right = std::min(right, w->geometry().left() - 6);
        const ZqTextStyle style = ZqText::section(c);
        p.setFont(style.font);
        p.setPen(style.color);
        const QString shown = QFontMetrics(style.font).elidedText(title.toUpper(), Qt::ElideRight, std::max(0, right - left));
        p.drawText(QRect(left, 0, std::max(0, right - left), height()), Qt::AlignVCenter | Qt::AlignLeft, shown);
    }
    void mouseReleaseEvent(QMouseEvent* e) override
    {
        // Only a release inside the strip counts, so sliding off before letting go cancels the
        // tap.
        if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()))
            section_->tapHeader();
    }

private:
    ZqSection* section_;
    QHBoxLayout* row_;
};

ZqSection::ZqSection(const QString& title, QWidget* parent)
    : QWidget(parent)
    , title_(title)
    , header_(new ZqSectionHeader(this))
    , body_(new QWidget(this))
    , bodyColumn_(new QVBoxLayout(body_))
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(header_);
    column->addWidget(body_);
    bodyColumn_->setContentsMargins(10, 0, 10, 4);
    bodyColumn_->setSpacing(0);
    header_->setVisible(!title_.isEmpty());
}

ZqSection::~ZqSection()
{
    // The entry can still be matched here, as Qt clears QPointers later, in the base class
    // destructors.
    zqLiveSections().removeAll(QPointer<ZqSection>(this));
}

void ZqSection::setTrailing(QWidget* trailing)
{
    // Only the first trailing view is taken.
    if (trailing_ || !trailing)
        return;
    trailing_ = trailing;
    header_->setTrailing(trailing);
    // A trailing view gives an untitled section a header too.
    header_->setVisible(!bare_ && (!title_.isEmpty() || trailing_));
}

void ZqSection::addChild(QWidget* child)
{
    // Dividers go between children only, so three children make five widgets in the column.
    if (children_ > 0)
        bodyColumn_->addWidget(new ZqSectionDivider(body_));
    bodyColumn_->addWidget(child);
    ++children_;
}

bool ZqSection::hasHeader() const
{
    // isHidden() asks for the header's own flag; isVisible() would also be false while the panel
    // around it is hidden.
    return !header_->isHidden();
}

QWidget* ZqSection::header() const
{
    return header_;
}

bool ZqSection::isTitleFolded(const QString& title)
{
    return zqFoldedTitles().contains(title);
}

void ZqSection::resetForTesting()
{
    // Shown sections keep their folded_ until their next refresh().
    zqFoldedTitles().clear();
}

QAbstractScrollArea* ZqSection::scrollArea() const
{
    // The nearest scroll area whose viewport holds this section (not one whose scroll
    // bar or corner widget does).
    const QWidget* below = this;
    // `below` stays one step behind `w`, so at a scroll area it is the child through which this
    // section was reached.
    for (QWidget* w = parentWidget(); w; below = w, w = w->parentWidget())
        if (auto* area = qobject_cast<QAbstractScrollArea*>(w); area && area->viewport() == below)
            return area;
    return nullptr;
}

QList<ZqSection*> ZqSection::siblings() const
{
    QList<ZqSection*> out;
    QAbstractScrollArea* area = scrollArea();
    if (!area)
        return out;
    // Sections of the same title share one fold state, so they cannot compete for the open place
    // and are left out, as are hidden and untitled ones.
    for (const QPointer<ZqSection>& s : zqLiveSections())
        if (s && s != this && s->isVisible() && !s->title_.isEmpty() && s->title_ != title_ && s->scrollArea() == area)
            out.push_back(s.data());
    return out;
}

void ZqSection::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Listed once, and before refresh(), which looks up this section's place in the list; hiding
    // and showing again keeps that place.
    if (!joined_) {
        joined_ = true;
        zqLiveSections().push_back(this);
    }
    refresh();
}

void ZqSection::refresh(bool firstShowRule)
{
    bare_ = ZqSectionScope::bareOf(this);
    accordion_ = !bare_ && !title_.isEmpty() && scrollArea();
    auto& folded = zqFoldedTitles();
    // With A, B and C first shown in that order and none folded, A stays open, while B and C each
    // find it open earlier in the list and fold.
    if (firstShowRule && accordion_ && !folded.contains(title_)) {
        // An open sibling shown earlier keeps the accordion's one open place.
        const QList<QPointer<ZqSection>>& live = zqLiveSections();
        const qsizetype mine = live.indexOf(QPointer<ZqSection>(this));
        for (ZqSection* s : siblings()) {
            const qsizetype theirs = live.indexOf(QPointer<ZqSection>(s));
            if (theirs >= 0 && (mine < 0 || theirs < mine) && !folded.contains(s->title_)) {
                folded.insert(title_);
                break;
            }
        }
    }
    // A bare section ignores the set but leaves it alone, so its title stays folded elsewhere.
    folded_ = !bare_ && !title_.isEmpty() && folded.contains(title_);
    header_->setVisible(!bare_ && (!title_.isEmpty() || trailing_));
    body_->setVisible(!folded_);
    // Folded, the section is its header alone: a taller panel must not stretch it into a
    // band of empty space under the header.
    setSizePolicy(QSizePolicy::Preferred, folded_ ? QSizePolicy::Maximum : QSizePolicy::Preferred);
    // The chevron depends on folded_, and nothing else here need make the header repaint.
    header_->update();
}

void ZqSection::tapHeader()
{
    if (title_.isEmpty() || bare_)
        return;
    auto& folded = zqFoldedTitles();
    QList<ZqSection*> redraw;
    // An open title just folds, which may leave an accordion with nothing open.
    if (!folded.contains(title_)) {
        folded.insert(title_);
    } else if (accordion_) {
        folded.remove(title_);
        for (ZqSection* s : siblings())
            if (!folded.contains(s->title_)) {
                folded.insert(s->title_);
                redraw.push_back(s);
            }
    } else {
        folded.remove(title_);
    }
    // Every shown section of this title follows (one title folds everywhere).
    for (const QPointer<ZqSection>& s : zqLiveSections())
        if (s && s != this && s->title_ == title_)
            redraw.push_back(s.data());
    // Done after all changes to the set, and without the first-show rule: in another scroll area a
    // section of this title may come after an open one, and the rule would fold the title just
    // opened.
    refresh(false);
    for (ZqSection* s : redraw)
        s->refresh(false);
}
