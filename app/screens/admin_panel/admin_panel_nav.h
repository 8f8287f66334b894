#pragma once

#include <QWidget>

#include <vector>

class QPushButton;
class QVBoxLayout;

// The panel's list of tabs under a head with the user: the fixed sidebar of a wide
// window (name and role line) or the drawer's card (name, e-mail and role badge). Then
// "User Panel" and "Logout".
class AdminPanelNav : public QWidget {
    Q_OBJECT
public:
    enum class Mode { sidebar, drawer };
    AdminPanelNav(Mode mode, QWidget* parent = nullptr);

    void setUser(const QString& name, const QString& email, const QString& roleLine, const QString& badge,
                 const QString& badgeStyle);
    void setTabs(const std::vector<std::pair<QString, QString>>& titlesAndGlyphs);
    void setSelected(int position);
    QString avatarText() const;
    QString roleText() const;
    std::vector<QPushButton*> tabButtons() const { return tabButtons_; }
    QPushButton* userPanelButton() const { return userPanel_; }
    QPushButton* logoutItem() const { return logout_; }

signals:
    void tabChosen(int position);
    void userPanelChosen();
    void logoutChosen();

private:
    void styleItem(QPushButton* item, bool selected, bool logout);

    Mode mode_;
    class QLabel* avatar_ = nullptr;
    class QLabel* name_ = nullptr;
    class QLabel* email_ = nullptr;
    class QLabel* role_ = nullptr;
    QVBoxLayout* items_ = nullptr;
    std::vector<QPushButton*> tabButtons_;
    QPushButton* userPanel_ = nullptr;
    QPushButton* logout_ = nullptr;
};
