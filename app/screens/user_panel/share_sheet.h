#pragma once

#include <QString>
#include <QUrl>
#include <QWidget>

#include <functional>

// The share sheet of the panel, a layer over the window: the text to share with two
// ways out, copying it to the clipboard (with a notice) or handing it to the mail
// program as a "mailto:" address. A tap beside the card, "Cancel" or Escape closes it.
class ShareSheet : public QWidget {
    Q_OBJECT
public:
    using UrlOpener = std::function<bool(const QUrl&)>;

    // Opens the sheet over the window of `host`.
    static ShareSheet* open(QWidget* host, const QString& text, const QString& subject);

    // "Try <name> for creating news videos: <link>", or "...videos!" without a link.
    static QString appShareText(const QString& name, const QString& link);
    // The application's name and store link as the edition configuration gives them.
    static QString appName();
    static QString appLink();
    // mailto:?subject=...&body=... with every reserved character of the values encoded.
    static QUrl mailtoUrl(const QString& subject, const QString& body);

    QString text() const { return text_; }
    void copyToClipboard();
    void sendByMail();

    // Test seam: receives the mail address in place of the desktop's URL handler.
    static void setUrlOpenerForTesting(UrlOpener opener);

protected:
    void mousePressEvent(class QMouseEvent* event) override;
    void keyPressEvent(class QKeyEvent* event) override;
    void paintEvent(class QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    ShareSheet(QWidget* window, const QString& text, const QString& subject);
    void place();

    QString text_;
    QString subject_;
    QWidget* card_;
    static inline UrlOpener opener_;
};
