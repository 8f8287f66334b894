#pragma once

#include <qcoro/qcorofwd.h>

#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QScrollArea;
class ZqOverlay;
class ZqTag;

// An error with technical details for support, shown at the top of the window over a
// darker dim: an error badge, title and message, a "Details" toggle with a copy button
// (the copy holds title, message and details), and "OK". Caller text is shown as plain
// characters. Callers never put secrets (stream keys, tokens) in the details.
class LiveErrorDialog : public QWidget {
    Q_OBJECT
public:
    // Trims the details; empty details count as absent. Completes when the dialog
    // closes ("OK", the dim, Escape).
    static QCoro::Task<void> show(QWidget* at, const QString& title, const QString& message,
                                  const std::optional<QString>& details = std::nullopt);

    LiveErrorDialog(const QString& title, const QString& message, const std::optional<QString>& details,
                    QWidget* parent = nullptr);

    bool hasDetails() const { return !details_.isEmpty(); }
    bool isExpanded() const { return expanded_; }
    bool isCopied() const { return copied_; }
    // The text the copy button puts on the clipboard.
    QString copyText() const;
    void toggleDetails();
    // Copies; the copied state is set only when the clipboard reads back the very text.
    void copyDetails();
    QWidget* detailsRow() const { return detailsRow_; }
    QWidget* detailsBox() const { return detailsBox_; }
    QWidget* okButton() const { return ok_; }
    ZqTag* copyTag() const { return tag_; }
    QWidget* copyButton() const { return copyButton_; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

    // Puts text on the clipboard and answers what the clipboard then holds (tests).
    using ClipboardWriter = std::function<QString(const QString& text)>;
    static void setClipboardWriterForTesting(ClipboardWriter writer);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void refresh();

    QString title_;
    QString message_;
    QString details_;
    bool expanded_ = false;
    bool copied_ = false;
    QWidget* detailsRow_ = nullptr;
    QWidget* detailsBox_ = nullptr;
    QWidget* chevron_ = nullptr;
    ZqTag* tag_ = nullptr;
    QWidget* copyButton_ = nullptr;
    QWidget* ok_ = nullptr;
    ZqOverlay* overlay_ = nullptr;
};
