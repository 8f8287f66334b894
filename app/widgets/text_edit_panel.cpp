#include "app/widgets/text_edit_panel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/models/template_input.h"

TextEditPanel::TextEditPanel(TemplateInput& input, std::function<void()> onChanged, std::function<void()> onClose,
                             QWidget* parent)
    : QWidget(parent), input_(input), field_(new QPlainTextEdit(this)), onChanged_(std::move(onChanged))
{
    setObjectName(QStringLiteral("textEditPanel"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(12, 8, 12, 8);
    auto* header = new QHBoxLayout;
    auto* title = new QLabel(QStringLiteral("T  ") + input.displayName, this);
    QFont f = title->font();
    f.setPixelSize(15);
    f.setWeight(QFont::DemiBold);
    title->setFont(f);
    header->addWidget(title, 1);
    auto* close = new QToolButton(this);
    close->setObjectName(QStringLiteral("textEditClose"));
    close->setText(QStringLiteral("✕"));
    close->setAutoRaise(true);
    connect(close, &QToolButton::clicked, this, [onClose = std::move(onClose)] {
        if (onClose)
            onClose();
    });
    header->addWidget(close);
    column->addLayout(header);
    auto* hint = new QLabel(QStringLiteral("One line per text; two or more lines show one after the other."), this);
    hint->setWordWrap(true);
    hint->setStyleSheet(QStringLiteral("color: palette(mid); font-size: 12px;"));
    column->addWidget(hint);
    field_->setObjectName(QStringLiteral("textEditField"));
    field_->setPlaceholderText(QStringLiteral("Type the text"));
    // The field starts from the edit text, else from the committed items, and the canvas
    // shows what the field shows.
    if (input.currentEditingText.isEmpty())
        input.currentEditingText = committedText(input);
    field_->setPlainText(input.currentEditingText);
    input.editIdle = input.currentEditingText.trimmed().isEmpty() && !input.textItems.empty();
    column->addWidget(field_, 1);
    connect(field_, &QPlainTextEdit::textChanged, this, [this] {
        applyFieldText(input_, field_->toPlainText());
        if (onChanged_)
            onChanged_();
    });
}

QString TextEditPanel::committedText(const TemplateInput& input)
{
    QStringList texts;
    for (const TextDataItem& item : input.textItems)
        texts << item.text;
    return texts.join(QLatin1Char('\n'));
}

void TextEditPanel::applyFieldText(TemplateInput& input, const QString& text)
{
    input.currentEditingText = text;
    QStringList lines = text.split(QLatin1Char('\n'));
    while (!lines.isEmpty() && lines.last().trimmed().isEmpty())
        lines.removeLast();
    std::vector<TextDataItem> items;
    for (qsizetype k = 0; k < lines.size(); ++k) {
        // A line keeps the style of the item it replaces; a new line takes the last one's.
        TextDataItem item;
        if (size_t(k) < input.textItems.size())
            item = input.textItems[size_t(k)];
        else if (!items.empty())
            item = items.back();
        else {
            item.fontFamily = input.fontFamily;
            item.fontSize = input.fontSize;
            item.fontWeight = input.fontWeight;
            item.isItalic = input.isItalic;
            item.textAlign = input.textAlign;
        }
        item.text = lines[k];
        items.push_back(item);
    }
    input.textItems = std::move(items);
    input.editIdle = text.trimmed().isEmpty() && !input.textItems.empty();
}
