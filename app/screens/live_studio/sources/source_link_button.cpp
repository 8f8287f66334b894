#include "app/screens/live_studio/sources/source_link_button.h"

#include "app/config/zq_colors.h"
#include "app/widgets/desk/zq_text.h"

SourceLinkButton::SourceLinkButton(std::optional<ZqIcon> icon, const QString& label, std::function<void()> tap,
                                   QWidget* parent)
    : QPushButton(label, parent)
{
    const QColor accent = ZqText::color(ZqColors::of(parent).accentInk);
    setFlat(true);
    setCursor(Qt::PointingHandCursor);
    // Section headers are 24 px high: a taller button would spill over the first row.
    setFixedHeight(22);
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    // The desk's 11.5 px bold, as its section titles are sized in pixels too: a point size
    // here drew the link a third larger than the title it sits beside.
    setFont(ZqText::font(11.5, 700));
    if (icon) {
        setIcon(icon->toIcon(16, accent));
        setIconSize(QSize(16, 16));
    }
    setStyleSheet(QStringLiteral("QPushButton{color:%1;background:transparent;border:none;padding:0 4px;}")
                      .arg(accent.name(QColor::HexArgb)));
    if (tap)
        connect(this, &QPushButton::clicked, this, [tap] { tap(); });
}
