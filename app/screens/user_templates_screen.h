#pragma once

#include <QWidget>

// One account's templates, opened from its user card. For now the page holds its place
// in the stack: the account it is for and the back arrow.
class UserTemplatesScreen : public QWidget {
    Q_OBJECT
public:
    UserTemplatesScreen(qint64 userId, const QString& name, QWidget* parent = nullptr);

    qint64 userId() const { return userId_; }
    QString name() const { return name_; }

private:
    qint64 userId_;
    QString name_;
};
