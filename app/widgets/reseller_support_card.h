#pragma once

#include <QString>
#include <QUrl>
#include <QWidget>

#include <functional>

class QBoxLayout;

// The edition's support contacts (telephone and WhatsApp numbers of the edition's
// server configuration) with one action each: start a call, open a WhatsApp chat.
// Rebuilt whenever the configuration changes; shows nothing while there is no number.
class ResellerSupportCard : public QWidget {
    Q_OBJECT
public:
    struct Options {
        QString title = QStringLiteral("Need help?");
        bool dark = false;    // colours for a dark background
        bool compact = false; // the footer bar instead of the card
    };

    explicit ResellerSupportCard(Options options, QWidget* parent = nullptr);
    explicit ResellerSupportCard(QWidget* parent = nullptr);

    QString phoneNumber() const { return phone_; }
    QString whatsAppNumber() const { return whatsapp_; }
    bool isEmpty() const { return phone_.isEmpty() && whatsapp_.isEmpty(); }

    // "tel:" with only the digits and "+" of the number.
    static QUrl callUri(const QString& number);
    // The click-to-chat link with only the digits.
    static QUrl whatsAppUrl(const QString& number);

    void startCall();
    void openWhatsApp();

    // Test seam: replaces the URL launcher (QDesktopServices::openUrl).
    static void setUrlLauncherForTesting(std::function<bool(const QUrl&)> launcher);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void rebuild();
    void placeButtons();
    QWidget* actionButton(bool call);
    QWidget* pill(bool call);

    Options options_;
    QString phone_;
    QString whatsapp_;
    QWidget* content_ = nullptr;
    QBoxLayout* buttons_ = nullptr;
};
