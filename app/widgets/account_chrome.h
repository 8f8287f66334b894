#pragma once

#include <nlohmann/json_fwd.hpp>

#include <QPixmap>
#include <QWidget>

#include <functional>

class QAction;
class QColor;
class QIcon;
class QLabel;
class QLineEdit;
class QPushButton;
class Spinner;
class QToolButton;
class QVBoxLayout;

// The pieces the sign-in and registration pages share: the branding half of their
// wide layout, the blue header of their narrow layout, the back arrow and headings.

// The edition's logo in a softly glowing circle, its name and the tagline on a dark
// blue gradient. Extra content (a support card) goes under the tagline.
class AccountBrandingPanel : public QWidget {
public:
    AccountBrandingPanel(const QString& objectPrefix, QWidget* parent);
    void addBelow(QWidget* widget, int maximumWidth);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPixmap logo_;
    QLabel* title_ = nullptr;
    QVBoxLayout* layout_ = nullptr;
};

// The blue band across the top of a narrow account page.
class AccountHeaderBand : public QWidget {
public:
    AccountHeaderBand(const QString& objectName, QWidget* parent);

protected:
    void paintEvent(QPaintEvent* event) override;
};

namespace AccountChrome {

QToolButton* backButton(QWidget* parent, const QColor& colour, const QString& objectName);
QLabel* heading(const QString& text, int pixelSize, bool bold, QWidget* parent);

// A form field with its leading icon, and the hidden message line under it.
QLineEdit* field(const QString& objectName, const QString& placeholder, const QIcon& icon, QWidget* parent);
QLabel* fieldError(const QString& objectName, QWidget* parent);
// Shows `message` under the field (hides it when empty) and marks the field.
void setFieldError(QLineEdit* field, QLabel* label, const QString& message);
// The red box above a form; hidden until it has a message.
QLabel* errorBox(const QString& objectName, QWidget* parent);
void setBoxMessage(QLabel* box, const QString& message);

// The eye at the end of `owner` that shows or hides the text of every field in
// `fields` (all start hidden).
QAction* addPasswordEye(QLineEdit* owner, const QList<QLineEdit*>& fields, const QString& objectName);

// The full-width submit button of an account form (52 high) with its white spinner;
// setBusy swaps the text for the spinner.
QPushButton* submitButton(const QString& text, const QString& objectName, QWidget* parent, Spinner** spinner);
void setButtonBusy(QPushButton* button, Spinner* spinner, bool busy, const QString& text);

// A reply map's "status" is true.
bool replyOk(const nlohmann::ordered_json& reply);
// A reply map's "message" in its text form; empty when it has none.
QString replyMessage(const nlohmann::ordered_json& reply);

// The glass panel at most `maxWidth` wide, centred in a scrolled page.
QWidget* centredPanel(QWidget* panel, int maxWidth, QWidget* parent);

// A transparent bar with the back arrow at its left and the centred title.
QWidget* topBar(const QString& title, const QString& objectName, QWidget* parent, std::function<void()> onBack);
// The same for a page of a navigator: the back arrow takes `page` off it.
QWidget* pageTopBar(const QString& title, const QString& objectName, QWidget* page);

} // namespace AccountChrome
