#pragma once

#include <qcoro/qcorofwd.h>

#include <QMargins>
#include <QVariant>
#include <QWidget>

#include <functional>
#include <optional>

#include "app/widgets/desk/zq_icon.h"
#include "app/widgets/desk/zq_text.h"
#include "app/widgets/live_dialog_field.h"

class QScrollArea;
class QValidator;
class QVBoxLayout;
class LiveDialogButton;
class ZqOverlay;

// The frame of the live studio's questions: at most 520 px wide on the kit's panel,
// radius 18, a 1 px border; a title row (optional icon badge and trailing button), a
// body (content, or else a message) that scrolls and shrinks first, and an action bar
// (one to three actions side by side, four or more stacked). Windows under 360 px high
// get the compact spacings. The frame never closes itself: its actions call close().
// Caller text (title, message) is shown as plain characters.
class LiveDialog : public QWidget {
    Q_OBJECT
public:
    explicit LiveDialog(const QString& title, QWidget* parent = nullptr);

    // A 32 px badge left of the title, the icon in `color` (default the kit's red).
    void setIcon(const ZqIcon& icon, std::optional<quint32> color = std::nullopt);
    void setTrailing(QWidget* trailing);
    // A title that follows what the body edits (a device's name).
    void setTitle(const QString& title);
    void setMessage(const QString& message);
    // Wins over a message.
    void setContent(QWidget* content);
    // The parent setContent gives its content: content made in it is not moved (a styled
    // widget moved to another parent is styled again, all its children with it).
    QWidget* contentHome() const;
    void setContentPadding(QMargins padding);
    // Kept for callers; the studio's look does not use it.
    void setDarkSurface(quint32 argb) { darkSurface_ = argb; }
    void setActions(const QList<QWidget*>& actions);
    // Off: neither Escape nor a click on the dim closes the shown dialog; only close().
    void setDismissable(bool on) { dismissable_ = on; }
    void setCompact(bool compact);
    // The widest the card is placed (520 logical pixels unless set).
    void setMaxWidth(int px) { maxWidth_ = px; }

    bool isCompact() const { return compact_; }
    bool actionsStacked() const;
    QList<QWidget*> actions() const { return actions_; }
    // The body as shown: the content, the message label, or null.
    QWidget* bodyView() const;
    QString titleText() const { return title_; }

    // Closes the shown dialog with `result`; a request after it closed is ignored.
    void close(std::optional<QVariant> result);

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

    static constexpr int kCompactBelow = 360;
    // The on-screen keyboard has no height on this platform.
    static bool compactFor(int windowHeight, int keyboardHeight = 0);

    // Shows `dialog` over the window of `at` (dimmed; a click on the dim or Escape
    // closes it with nothing) and completes with what closed it. Nothing arrives when
    // `at` is gone by then.
    static QCoro::Task<std::optional<QVariant>> run(QWidget* at, LiveDialog* dialog);

    struct ConfirmOptions {
        QString cancelLabel = QStringLiteral("Cancel");
        std::optional<quint32> confirmColor;
        std::optional<quint32> darkSurface;
        ZqIcon icon;
        std::optional<quint32> iconColor; // the badge's colour (default the kit's red)
    };
    // True only when the confirm button was pressed.
    static QCoro::Task<bool> confirm(QWidget* at, const QString& title, const QString& message,
                                     const QString& confirmLabel, ConfirmOptions options);
    static QCoro::Task<bool> confirm(QWidget* at, const QString& title, const QString& message,
                                     const QString& confirmLabel);

    // Completes when the dialog closes (its "OK", the dim, Escape).
    static QCoro::Task<void> info(QWidget* at, const QString& title, const QString& message,
                                  std::optional<quint32> darkSurface = std::nullopt);

    struct PromptOptions {
        QString hint = QStringLiteral("Name");
        std::optional<int> maxLength;
        Qt::InputMethodHints keyboardType = Qt::ImhNone;
        // Taken over by the field.
        QValidator* inputFilter = nullptr;
        Qt::Alignment textAlign = Qt::AlignLeft;
        std::optional<ZqTextStyle> style;
        QString note;
        QString secondaryLabel;
    };
    // The text exactly as typed when "Save" is pressed or the field submitted (maybe
    // empty); the empty text for the secondary button; nothing for "Cancel", the dim or
    // Escape.
    static QCoro::Task<std::optional<QString>> prompt(QWidget* at, const QString& title, const QString& initial,
                                                      PromptOptions options);
    static QCoro::Task<std::optional<QString>> prompt(QWidget* at, const QString& title, const QString& initial);

    static LiveDialogButton* primaryAction(const QString& label, std::function<void()> onTap,
                                           std::optional<quint32> color = std::nullopt);
    static LiveDialogButton* filledAction(const QString& label, std::function<void()> onTap);
    static LiveDialogButton* quietAction(const QString& label, std::function<void()> onTap);
    static LiveFieldDecoration fieldDecoration(const QString& hint, const QString& label = {},
                                               const QString& suffix = {});
    // Text of a dialog's field: `fontSize` px in the palette's text colour.
    static ZqTextStyle fieldTextStyle(qreal fontSize = 13);

    // `text` as escaped rich text with the given line height (percent), so it shows as
    // the characters it holds, line breaks and runs of spaces kept.
    static QString plainHtml(const QString& text, int lineHeightPercent);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void applySpacing();
    QMargins bodyPadding() const;

    QString title_;
    QWidget* titleRow_;
    QWidget* badge_ = nullptr;
    QWidget* trailing_ = nullptr;
    QScrollArea* bodyArea_;
    QVBoxLayout* bodyColumn_ = nullptr;
    QWidget* message_ = nullptr;
    QWidget* content_ = nullptr;
    std::optional<QMargins> contentPadding_;
    QWidget* actionBar_;
    QList<QWidget*> actions_;
    std::optional<quint32> darkSurface_;
    bool compact_ = false;
    ZqOverlay* overlay_ = nullptr;
    bool dismissable_ = true;
    int maxWidth_ = 520;
};
