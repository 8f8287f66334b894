/*
 * Builds the row once, in the constructor, from an entry it does not keep; after that the row
 * hands out its label texts and reports clicks. Static helpers turn the entry into what is shown:
 * thumbPath decides which picture may appear, _when stands in for a missing name, and _sizeLabel
 * writes the clip size with its sharing note. Reuse can be asked for by its button or by a tap on
 * the upper part, and both end in the same reuseClicked signal. The row carries out none of the
 * three actions itself; the listener to its signals does.
 */
#include "app/screens/live_studio/frames/live_template_row.h"

#include <QDateTime>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QMouseEvent>
#include <QPixmap>
#include <QRegularExpression>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/config/zq_colors.h"
#include "app/utils/app_dirs.h"
#include "app/widgets/desk/zq_text.h"

namespace {

// Exactly one drops the s: 1 gives "1 source", while 0 gives "0 sources" and 2 gives "2 sources".
QString ltrPlural(int n, const QString& word)
{
    return QString::number(n) + QLatin1Char(' ') + word + (n == 1 ? QString() : QStringLiteral("s"));
}

QString ltrColor(quint32 argb)
{
    // fromRgba keeps the alpha byte and HexArgb writes it first, so 0x80FF0000 becomes
    // "#80ff0000", a form Qt style sheets accept.
    return QColor::fromRgba(argb).name(QColor::HexArgb);
}

} // namespace

LiveTemplateRow::LiveTemplateRow(const LiveFrameEntry& entry, int sharedBy, bool portrait, QWidget* parent)
    : QFrame(parent)
{
    setObjectName(QStringLiteral("liveTemplateRow"));
    const ZqColors& c = ZqColors::of(this);
    // The object name in the selector keeps the border and background on the row itself; a bare
    // rule would pass them on to the child widgets.
    setStyleSheet(QStringLiteral("#liveTemplateRow { background: %1; border: 1px solid %2; border-radius: 12px; }")
                      .arg(ltrColor(c.panel), ltrColor(c.border)));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    // A direct child of the row, so its geometry is in the row's own coordinates, which
    // mouseReleaseEvent relies on.
    upper_ = new QWidget(this);
    upper_->setCursor(Qt::PointingHandCursor);
    auto* top = new QHBoxLayout(upper_);
    top->setContentsMargins(12, 12, 12, 12);
    top->setSpacing(12);
    thumb_ = new QLabel(upper_);
    thumb_->setObjectName(QStringLiteral("templateThumb"));
    thumb_->setFixedSize(portrait ? 52 : 92, 56);
    thumb_->setAlignment(Qt::AlignCenter);
    thumb_->setStyleSheet(QStringLiteral("background: #2B2B2B; border-radius: 8px; color: #9A9A9A;"));
    // An empty path from thumbPath and a file that cannot be read both give a null pixmap, so both
    // end in the sign below. A picture that loads keeps its shape: 1920x1080 in the 92x56 box is
    // drawn about 92x51.
    const QPixmap picture(thumbPath(entry));
    if (!picture.isNull())
        thumb_->setPixmap(picture.scaled(thumb_->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
    else
        thumb_->setText(QStringLiteral("\u25A3")); // a picture sign in place of the missing picture
    top->addWidget(thumb_);

    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    title_ = new QLabel(entry.name.isEmpty() ? _when(entry.created) : entry.name, upper_);
    // Names are free text; without this a name that looks like markup would be rendered as rich
    // text.
    title_->setTextFormat(Qt::PlainText);
    title_->setFont(ZqText::font(14, QFont::DemiBold));
    title_->setStyleSheet(QStringLiteral("color: %1;").arg(ltrColor(c.text)));
    detail_ = new QLabel(QString::number(entry.durationSec, 'f', 1) + QStringLiteral("s  ·  ") +
                             _sizeLabel(entry, sharedBy),
                         upper_);
    detail_->setStyleSheet(QStringLiteral("color: %1;").arg(ltrColor(c.textMuted)));
    texts->addWidget(title_);
    texts->addWidget(detail_);
    const int boxes = int(entry.rects.size());
    const int words = int(entry.texts.size());
    // With neither boxes nor texts the label is not created and counts_ stays null, which
    // countsText checks. If just one kind is present, both are still written, as in "3 sources  ·
    // 0 texts".
    if (boxes > 0 || words > 0) {
        counts_ = new QLabel(ltrPlural(boxes, QStringLiteral("source")) + QStringLiteral("  ·  ") +
                                 ltrPlural(words, QStringLiteral("text")),
                             upper_);
        counts_->setStyleSheet(QStringLiteral("color: %1;").arg(ltrColor(c.textMuted)));
        texts->addWidget(counts_);
    }
    top->addLayout(texts, 1);
    auto* chevron = new QLabel(QStringLiteral("\u203A"), upper_);
    chevron->setFont(ZqText::font(22, QFont::Normal));
    chevron->setStyleSheet(QStringLiteral("color: %1;").arg(ltrColor(c.textMuted)));
    top->addWidget(chevron);
    outer->addWidget(upper_);

    auto* divider = new QFrame(this);
    divider->setFixedHeight(1);
    divider->setStyleSheet(QStringLiteral("background: %1;").arg(ltrColor(c.border)));
    outer->addWidget(divider);
    auto* actions = new QHBoxLayout;
    actions->setContentsMargins(0, 0, 0, 0);
    actions->setSpacing(0);
    QToolButton* reuse = _action(QStringLiteral("templateReuse"), QStringLiteral("\u2713  Reuse"), c.accent);
    // The doubled ampersand shows as a single one; on its own it would be taken as a shortcut
    // marker.
    QToolButton* edit = _action(QStringLiteral("templateEdit"), QStringLiteral("\u270E  Edit && use"), c.text);
    QToolButton* remove = _action(QStringLiteral("templateDelete"), QStringLiteral("\u2715  Delete"), c.red);
    connect(reuse, &QToolButton::clicked, this, &LiveTemplateRow::reuseClicked);
    connect(edit, &QToolButton::clicked, this, &LiveTemplateRow::editClicked);
    connect(remove, &QToolButton::clicked, this, &LiveTemplateRow::deleteClicked);
    const QList<QToolButton*> buttons{reuse, edit, remove};
    // A separator goes before each button but the first, so three buttons get two lines, and the
    // equal stretch shares out the width.
    for (int i = 0; i < buttons.size(); ++i) {
        if (i > 0) {
            auto* sep = new QFrame(this);
            sep->setFixedWidth(1);
            sep->setStyleSheet(QStringLiteral("background: %1;").arg(ltrColor(c.border)));
            actions->addWidget(sep);
        }
        actions->addWidget(buttons[i], 1);
    }
    outer->addLayout(actions);
}

QToolButton* LiveTemplateRow::_action(const QString& name, const QString& label, quint32 color)
{
    auto* button = new QToolButton(this);
    // This name is the key that action() searches by, so renaming a button breaks such lookups; an
    // unknown name gives null there.
    button->setObjectName(name);
    button->setText(label);
    button->setAutoRaise(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    button->setMinimumHeight(40);
    button->setStyleSheet(QStringLiteral("QToolButton { color: %1; border: none; font-weight: 600; }").arg(ltrColor(color)));
    return button;
}

QString LiveTemplateRow::titleText() const { return title_->text(); }
QString LiveTemplateRow::detailText() const { return detail_->text(); }
QString LiveTemplateRow::countsText() const { return counts_ ? counts_->text() : QString(); }

QToolButton* LiveTemplateRow::action(const QString& name) const { return findChild<QToolButton*>(name); }

void LiveTemplateRow::mouseReleaseEvent(QMouseEvent* event)
{
    QFrame::mouseReleaseEvent(event);
    // The tap must end inside the upper part, which leaves out the divider and the button strip
    // below it.
    if (event->button() == Qt::LeftButton && upper_->geometry().contains(event->position().toPoint()))
        emit reuseClicked();
}

QString LiveTemplateRow::thumbPath(const LiveFrameEntry& entry)
{
    // The thumb is looked at only when keyedPng is not set; with neither, the name is empty and no
    // picture is shown.
    const QString named = entry.keyedPng.value_or(entry.thumb.value_or(QString()));
    if (named.isEmpty())
        return QString();
    // Stored entries can come from an imported backup: show only our own pictures.
    for (const char* folder : {"live_frames", "live_scene_thumb"})
        if (LiveFrameStore::resolvesInside(named, AppDirs::files() + QLatin1Char('/') + QLatin1String(folder)))
            return named;
    // The frame studio writes a frame's keyed still as logo_thumb_<ms>.png in the files folder itself.
    const QFileInfo keyed(named);
    static const QRegularExpression keyedName(QStringLiteral("^logo_thumb_[0-9]+\\.png$"));
    // The name pattern alone is not enough: the picture must also sit directly in the files
    // folder. There logo_thumb_1700.png is accepted, but the same name in another subfolder is
    // not. Comparing canonical paths makes two spellings of one folder equal.
    if (keyedName.match(keyed.fileName()).hasMatch() && LiveFrameStore::resolvesInside(named, AppDirs::files())
        && QFileInfo(keyed.absolutePath()).canonicalFilePath() == QFileInfo(AppDirs::files()).canonicalFilePath())
        return named;
    return QString();
}

QString LiveTemplateRow::_when(std::int64_t createdMs)
{
    // The C locale keeps the month names English whatever the system language is.
    return QLocale::c().toString(QDateTime::fromMSecsSinceEpoch(createdMs).toLocalTime(),
                                 QStringLiteral("d MMM, HH:mm"));
}

QString LiveTemplateRow::_sizeLabel(const LiveFrameEntry& entry, int sharedBy)
{
    QString label = LiveFrameStore::formatSize(LiveFrameStore::sizeBytes(entry.video));
    // A count of 1 means the clip belongs to this frame alone, so the note starts at 2.
    if (sharedBy >= 2)
        label += QStringLiteral(" · shared by ") + QString::number(sharedBy);
    return label;
}
