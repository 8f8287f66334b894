#pragma once

#include <qcoro/qcorofwd.h>

#include <QPointer>
#include <QString>
#include <QWidget>

#include <map>
#include <vector>

class PickerField;
class QAbstractButton;
class QLabel;
class QLineEdit;
class QPropertyAnimation;
class QPushButton;
class QScrollArea;
class QVBoxLayout;
class ShakeHost;
class Spinner;
class StepBar;
struct CountryEntry;
struct IndianState;
struct LanguageEntry;

// The profile completion as a full-screen page over the caller. The full form asks in
// five steps for the region (country, Indian state, news language), the profession, the
// places the user posts to, the channel name and the links to the user's pages; the
// short form asks for the region alone. The answers go in one request through
// AuthService::updateLocale, which replaces the signed-in user map.
class LocaleSetupDialog {
public:
    // Pushes the page on the caller's navigator and completes when it leaves: true after
    // a save the backend accepted, false when the page was taken away. Never fails.
    static QCoro::Task<bool> show(QWidget* context, bool fullProfile = true);
};

class LocaleSetupPage : public QWidget {
    Q_OBJECT
    Q_PROPERTY(qreal shake READ shakeValue WRITE setShakeValue)
public:
    static constexpr int kStepCount = 5;
    static const QStringList& professionLabels(); // the five labels and "Other"
    static const QStringList& platformLabels();   // the six labels and "Other"

    explicit LocaleSetupPage(bool fullProfile, QWidget* parent = nullptr);
    ~LocaleSetupPage() override;

    // ---- state ----
    bool fullProfile() const { return full_; }
    int step() const { return step_; }
    bool isSaving() const { return saving_; }
    QString errorMessage() const { return errorMessage_; }
    QString errorField() const { return errorField_; }
    const CountryEntry* country() const { return country_; }
    const IndianState* state() const { return state_; }
    const LanguageEntry* language() const { return language_; }
    QString professionChoice() const { return profession_; }
    const std::vector<QString>& selectedPlatforms() const { return platforms_; }
    // The profession as saved (empty when none) and the platforms text.
    QString professionValue() const;
    QString platformsValue() const;

    // ---- widgets ----
    PickerField* countryField() const { return countryField_; }
    PickerField* stateField() const { return stateField_; }
    PickerField* languageField() const { return languageField_; }
    QWidget* stateRow() const;
    QAbstractButton* professionChip(const QString& label) const;
    QAbstractButton* platformChip(const QString& label) const;
    QLineEdit* otherProfessionEdit() const { return otherProfession_; }
    QLineEdit* otherPlatformsEdit() const { return otherPlatforms_; }
    QLineEdit* channelEdit() const { return channel_; }
    QLineEdit* youTubeEdit() const { return youTube_; }
    QLineEdit* facebookEdit() const { return facebook_; }
    QLineEdit* otherLinkEdit() const { return otherLink_; }
    QPushButton* mainButton() const { return main_; }
    QPushButton* backButton() const { return back_; }
    QLabel* errorLabel() const { return error_; }
    QLabel* headerTitle() const { return headerTitle_; }
    QLabel* stepCounter() const { return stepCounter_; }
    QScrollArea* scrollArea() const { return scroll_; }
    // The section that moves for an error field ("country", "profession", ...).
    ShakeHost* section(const QString& field) const;

    // ---- actions ----
    void chooseCountry(const CountryEntry* country);
    void chooseState(const IndianState* state);
    void chooseLanguage(const LanguageEntry* language);
    void next();
    void back();
    void save();
    // The system's back action: Back above step 0, nothing on step 0.
    void systemBack();
    // Announces the end of the page (only the first call counts).
    void finish(bool saved);

    // The sideways offset of the shaking section at animation value t in [0, 1].
    static qreal shakeDx(qreal t);
    qreal shakeValue() const { return shake_; }
    void setShakeValue(qreal t);

signals:
    // Once, when the page leaves its navigator: true after a successful save.
    void finished(bool saved);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    static QCoro::Task<void> send(QPointer<LocaleSetupPage> self);
    static QCoro::Task<void> pickCountry(QPointer<LocaleSetupPage> self);
    static QCoro::Task<void> pickState(QPointer<LocaleSetupPage> self);
    static QCoro::Task<void> pickLanguage(QPointer<LocaleSetupPage> self);

    void buildChrome();
    QWidget* buildLocaleStep();
    QWidget* buildProfessionStep();
    QWidget* buildPlatformsStep();
    QWidget* buildChannelStep();
    QWidget* buildLinksStep();
    QLabel* addSection(const QString& text, int icon, const QString& field, QWidget* parent, QVBoxLayout* column);
    void loadFromUser();
    bool validateStep(int step);
    void flagError(int step, const QString& field, const QString& message);
    void clearError();
    void setError(const QString& field, const QString& message);
    void setSaving(bool saving);
    void toggleProfession(const QString& label);
    void togglePlatform(const QString& label, bool on);
    void refresh();
    void showStep(int step);
    void scrollToSection(const QString& field);

    bool full_;
    int step_ = 0;
    bool saving_ = false;
    bool finished_ = false;
    QString errorMessage_;
    QString errorField_;
    const CountryEntry* country_ = nullptr;
    const IndianState* state_ = nullptr;
    const LanguageEntry* language_ = nullptr;
    QString profession_;
    std::vector<QString> platforms_;
    qreal shake_ = 0;

    QLabel* stepCounter_ = nullptr;
    StepBar* stepBar_ = nullptr;
    QScrollArea* scroll_ = nullptr;
    QLabel* headerEmoji_ = nullptr;
    QLabel* headerTitle_ = nullptr;
    QLabel* headerSubtitle_ = nullptr;
    std::vector<QWidget*> steps_;
    PickerField* countryField_ = nullptr;
    PickerField* stateField_ = nullptr;
    PickerField* languageField_ = nullptr;
    QLabel* professionLabel_ = nullptr;
    QLabel* platformsLabel_ = nullptr;
    std::map<QString, QAbstractButton*> professionChips_;
    std::map<QString, QAbstractButton*> platformChips_;
    QLineEdit* otherProfession_ = nullptr;
    QLineEdit* otherPlatforms_ = nullptr;
    QLineEdit* channel_ = nullptr;
    QLabel* channelError_ = nullptr;
    QLineEdit* youTube_ = nullptr;
    QLineEdit* facebook_ = nullptr;
    QLineEdit* otherLink_ = nullptr;
    std::map<QString, ShakeHost*> sections_;
    QLabel* error_ = nullptr;
    QWidget* errorBox_ = nullptr;
    QPushButton* main_ = nullptr;
    QPushButton* back_ = nullptr;
    Spinner* spinner_ = nullptr;
    QPropertyAnimation* shakeAnim_ = nullptr;
    QPropertyAnimation* scrollAnim_ = nullptr;
};
