#pragma once

#include <nlohmann/json_fwd.hpp>
#include <qcoro/qcorofwd.h>

#include <QPointer>
#include <QWidget>

#include <functional>
#include <map>

class AdminPanelScreen;
class QCheckBox;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class YoutubeUsageCard;

// The administrators' settings tab: who is signed in, the YouTube usage card, the app
// settings (five server keys) and the ad settings. Each group's save button works only
// while that group is loaded: saving fields a failed load left empty would wipe the
// server's values (the report key among them).
class AdminSettingsPage : public QWidget {
    Q_OBJECT
public:
    static const std::vector<const char*>& appSettingKeys();
    static const std::vector<const char*>& adUnitKeys();

    AdminSettingsPage(AdminPanelScreen* panel, QWidget* parent = nullptr);

    // Each entry into the tab reloads both groups from the backend.
    void enter();
    QCoro::Task<void> loadAppSettings();
    QCoro::Task<void> saveAppSettings();
    QCoro::Task<void> loadAdSettings();
    QCoro::Task<void> saveAdSettings();

    QLineEdit* field(const QString& key) const;
    QCheckBox* adsEnabledSwitch() const { return adsEnabled_; }
    QPushButton* saveAppButton() const { return saveApp_; }
    QPushButton* saveAdButton() const { return saveAd_; }
    YoutubeUsageCard* usageCard() const { return usage_; }
    bool appSettingsLoaded() const { return appLoaded_; }
    bool adSettingsLoaded() const { return adLoaded_; }
    bool appSettingsLoading() const { return appLoading_; }
    bool adSettingsLoading() const { return adLoading_; }

private:
    using Json = nlohmann::ordered_json;

    void showState();
    QCoro::Task<void> loadGroup(bool& loaded, bool& loading, int& loads, std::function<QCoro::Task<Json>()> ask,
                                std::function<bool(const Json&)> apply);
    QCoro::Task<void> saveGroup(bool loaded, bool& saving, std::function<QCoro::Task<Json>()> send);
    bool applyAppSettings(const Json& reply);
    bool applyAdSettings(const Json& reply);
    QWidget* buildAccountCard();
    QWidget* buildAppCard();
    QWidget* buildAdCard();

    QPointer<AdminPanelScreen> panel_;
    std::map<QString, QLineEdit*> fields_;
    QCheckBox* adsEnabled_ = nullptr;
    QString whatsappNumber_;
    QString whatsappMessage_;
    QPushButton* saveApp_ = nullptr;
    QPushButton* saveAd_ = nullptr;
    QStackedWidget* appCard_ = nullptr;
    QStackedWidget* adCard_ = nullptr;
    YoutubeUsageCard* usage_ = nullptr;
    bool appLoaded_ = false, appLoading_ = false, appSaving_ = false;
    bool adLoaded_ = false, adLoading_ = false, adSaving_ = false;
    int appLoads_ = 0, adLoads_ = 0;
};
