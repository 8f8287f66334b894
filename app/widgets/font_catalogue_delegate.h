#pragma once
// Paints the font picker's catalogue rows: the family name in the row's own face (a menu
// preview face through its raw font, any other through the font service's name map),
// the subset's sample sentence or the preview state, the variant badge and marks, and
// the variant lines of an expanded row.

#include <QFont>
#include <QStyledItemDelegate>

#include <optional>

class FontCatalogueModel;
class QRawFont;

class FontCatalogueDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    FontCatalogueDelegate(FontCatalogueModel* model, QObject* parent = nullptr);

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    // The font that draws a registered family (its real toolkit family, weight and
    // style), or a shipped family by name; nothing for a family that is not drawable.
    static std::optional<QFont> faceFont(const QString& family, int pixelSize, int weight = 400, bool italic = false);
    // Draws `text` with a raw font from the left end of `box`, on its vertical centre,
    // cut at the box's right edge; the width drawn.
    static qreal drawRawText(QPainter& painter, const QRawFont& font, const QString& text, const QRectF& box);

private:
    void paintHeader(QPainter& p, const QRect& rect, const QStyleOptionViewItem& option, int row) const;
    void paintVariants(QPainter& p, const QRect& rect, const QStyleOptionViewItem& option, int row) const;

    FontCatalogueModel* model_;
};
