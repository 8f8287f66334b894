#pragma once
// Every question the report screens put to the user - choices, small forms, folder and
// save pickers - the URL launcher and the clipboard, behind one seam that tests answer.
// The default answers open real dialogs (modal, centred over the caller's window).

#include <qcoro/qcorofwd.h>

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

struct VideoFileItem;
class QDialog;
class QUrl;
class QWidget;

struct ReportChoice {
    QString title;
    QString text;
    QStringList buttons;     // left to right; the first one dismisses
    int filled = -1;         // the button drawn filled
    bool destructive = false; // the filled button in red
    bool warning = false;    // an orange warning mark beside the title
};

struct ReportField {
    QString label;
    QString hint;
    QString text;       // what the field starts with
    int lines = 1;
    bool url = false;   // a keyboard for addresses
};

struct ReportForm {
    QString title;
    QString text;        // a line above the fields
    // Quick answers above the fields: a chip puts its number into the first field and
    // confirms ("6h" answers "6").
    QStringList chips;
    std::vector<ReportField> fields;
    QString confirm;
    bool destructive = false;
};

struct ReportDialogs {
    // The index of the pressed button; -1 when the dialog was dismissed.
    std::function<int(QWidget* parent, const ReportChoice& choice)> choose;
    // The fields' texts when confirmed, else none.
    std::function<std::optional<QStringList>(QWidget* parent, const ReportForm& form)> form;
    // A folder, or "" when cancelled.
    std::function<QString(QWidget* parent, const QString& title)> pickFolder;
    // Existing files (several allowed) matching `filter` ("Media (*.mp4 *.png)"); none when cancelled.
    std::function<QStringList(QWidget* parent, const QString& title, const QString& filter)> pickFiles;
    // A file path to write, or "" when cancelled.
    std::function<QString(QWidget* parent, const QString& title, const QString& suggestion)> saveFile;
    // Hands an address to the system; false when it could not.
    std::function<bool(const QUrl& url)> openUrl;
    // The clipboard's text when it is a web address (the default reads the system's).
    std::function<std::optional<QString>()> clipboardUrl;
    // Photos and videos from the media picker (several allowed); empty when cancelled.
    std::function<QCoro::Task<std::vector<VideoFileItem>>(QWidget* parent)> pickMedia;

    static ReportDialogs& seam();
    // The defaults again.
    static void reset();

    // The dialogs the defaults show (also for pictures). A form keeps its fields as
    // children named "reportField<n>".
    static QDialog* buildChoice(QWidget* parent, const ReportChoice& choice);
    static QDialog* buildForm(QWidget* parent, const ReportForm& form);
};
