#pragma once
// The designation row of a guest card: the guest's title line (or "Add designation"),
// which a tap lets the operator type (at most 60 characters, stored trimmed). The call
// service keeps it on the guest; texts linked to the guest's box follow it.

#include <qcoro/qcorofwd.h>

#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;

class LiveGuestDesignationRow : public QWidget {
    Q_OBJECT
public:
    using Prompt = std::function<QCoro::Task<std::optional<QString>>(QWidget* context, QString current)>;
    using Store = std::function<void(const QString& slotId, const QString& designation)>;

    LiveGuestDesignationRow(QString slotId, QString designation, Store store, QWidget* parent = nullptr);

    // Asks for the words; the prompt dialog by default.
    Prompt prompt;
    QString shownText() const;
    // What a tap does.
    QCoro::Task<void> edit();

    // The default prompt: "Designation", hinted "e.g. Political analyst", 60 characters.
    static QCoro::Task<std::optional<QString>> promptDesignation(QWidget* context, QString current);

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void showWords();

    QString slotId_;
    QString designation_;
    Store store_;
    QLabel* words_ = nullptr;
};
