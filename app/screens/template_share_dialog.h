#pragma once

#include <nlohmann/json_fwd.hpp>
#include <qcoro/qcorofwd.h>

#include "app/widgets/tap_outside_overlay.h"

#include <memory>
#include <optional>

class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QVBoxLayout;

// Finds another account by its user ID and then either gives it access to one owner's
// personal templates (the share mode, with the list of who has access) or moves all
// of the owner's templates to it (the move mode, after a second confirmation). What
// goes wrong inside shows as the dialog's own message; the dialog stays open. A tap
// outside it closes it, as "Close" does; while a request runs nothing closes it.
class TemplateShareDialog : public TapOutsideOverlay {
    Q_OBJECT
public:
    enum class Mode { share, move };
    TemplateShareDialog(Mode mode, qint64 ownerId, const QString& ownerName, QWidget* parent = nullptr);
    ~TemplateShareDialog() override;

    // The share list the dialog opens with (the share mode).
    void setShares(const nlohmann::ordered_json& shares);
    int shareCount() const;
    QString message() const;
    bool busy() const { return busy_; }
    bool hasFoundUser() const;
    QLineEdit* idField() const { return field_; }
    // Accepted after a move went through, else rejected.
    bool accepted() const { return accepted_; }
    void accept();
    void reject();

    QCoro::Task<void> lookup();
    QCoro::Task<void> grant();
    QCoro::Task<void> revoke(qint64 targetId);
    QCoro::Task<void> move();

    // The owner's shares; an empty list whatever goes wrong.
    static QCoro::Task<nlohmann::ordered_json> fetchShares(qint64 ownerId);

protected:
    bool mayDismiss() const override { return !busy_; }

private:
    struct Found;
    // Sends one change with the dialog busy: the reply when it succeeded; else the
    // dialog says why, is no longer busy, and nothing comes back.
    QCoro::Task<std::optional<nlohmann::ordered_json>> send(QCoro::Task<nlohmann::ordered_json> call, QString refused, QString thrown);
    void setBusy(bool busy);
    void setMessage(const QString& text);
    void showFound();
    void rebuildShares();

    Mode mode_;
    qint64 ownerId_;
    QString ownerName_;
    std::unique_ptr<Found> found_;
    bool busy_ = false;
    bool accepted_ = false;
    QLineEdit* field_ = nullptr;
    QPushButton* check_ = nullptr;
    QLabel* message_ = nullptr;
    QWidget* foundBox_ = nullptr;
    QLabel* foundText_ = nullptr;
    QPushButton* act_ = nullptr;
    QLabel* heading_ = nullptr;
    QWidget* shareRows_ = nullptr;
    QVBoxLayout* shareColumn_ = nullptr;
    QProgressBar* progress_ = nullptr;
    QPushButton* close_ = nullptr;
};
