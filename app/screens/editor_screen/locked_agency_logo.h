#pragma once
// The station logo of agencies that fix it for their users: when an agency or one of its
// reporters opens a project, the agency's logo file (downloaded once into the asset cache,
// with a progress dialog) becomes the global logo, and the logo files it replaced are
// deleted when they lie inside the application's own folder.

#include <qcoro/qcorofwd.h>

#include <QDialog>
#include <QPointer>
#include <QString>

#include <optional>

class EditorScreen;
class QLabel;
class QProgressBar;

// "Preparing logo" with a bar and "Downloading…" until a fraction is known, then the
// percentage. Only the operation that opened it closes it.
class AgencyLogoProgressDialog : public QDialog {
    Q_OBJECT
public:
    explicit AgencyLogoProgressDialog(QWidget* parent);
    // A fraction of 0..1; 0 or not a number shows the running bar and "Downloading…".
    void setProgress(double fraction);
    QString statusText() const;
    // Closes the dialog for good (the user cannot close it).
    void finish();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    QProgressBar* bar_;
    QLabel* status_;
    bool closing_ = false;
};

class LockedAgencyLogo {
public:
    // Installs the agency logo as the global logo when the signed-in user's agency fixes
    // it and it is not installed yet. Never fails; stops when the page goes away.
    static QCoro::Task<void> applyIfNeeded(QPointer<EditorScreen> page);

    // Deletes the old logo file and thumbnail unless one of them is the new file or
    // thumbnail, or lies outside the application's files folder (resolved paths).
    static void purgeReplacedLogoFiles(const std::optional<QString>& oldFile, const std::optional<QString>& oldThumb,
                                       const QString& newFile, const std::optional<QString>& newThumb);

    // Width / height of the picture's first frame; 1 when it cannot be read or is empty.
    static double pictureAspectRatio(const QString& path);
};
