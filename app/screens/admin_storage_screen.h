/*
 * Declares a settings page whose widgets are built once and redrawn from a set of flags. load(),
 * save() and test() are coroutines that update the flags and then call render(), which also
 * redraws the status card and the test steps. The accessors expose the widgets and the busy flags,
 * and the text getters return an empty string for a hidden line.
 */
#pragma once

#include <nlohmann/json.hpp>
#include <qcoro/qcorofwd.h>

#include <QWidget>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QToolButton;
class QVBoxLayout;

// The cloud bucket the backend may serve files from: its details and keys, whether it
// is in use, and the backend's test of the connection. The keys are only ever typed
// here: never filled from the backend, never kept, emptied once saved.
class AdminStorageScreen : public QWidget {
    Q_OBJECT
public:
    using Json = nlohmann::ordered_json;

    explicit AdminStorageScreen(QWidget* parent = nullptr);

    QCoro::Task<void> load();
    QCoro::Task<void> save();
    QCoro::Task<void> test();

    bool loading() const { return loading_; }
    bool saving() const { return saving_; }
    bool testing() const { return testing_; }
    QLineEdit* accountField() const { return account_; }
    QLineEdit* bucketField() const { return bucket_; }
    QLineEdit* publicUrlField() const { return publicUrl_; }
    QLineEdit* accessKeyField() const { return accessKey_; }
    QLineEdit* secretField() const { return secret_; }
    QCheckBox* enabledSwitch() const { return enabled_; }
    QCheckBox* deleteLocalSwitch() const { return deleteLocal_; }
    QPushButton* testButton() const { return testButton_; }
    QPushButton* saveButton() const { return saveButton_; }
    QString statusTitle() const;
    QString lastTestLine() const;
    QString savedKeyLine() const;
    bool warningShown() const;
    int stepCount() const { return int(steps_.size()); }

private:
    void render();
    void renderStatus();
    void renderSteps();
    QWidget* card(const QString& title, const QString& subtitle, QVBoxLayout** content);

    // Starts true so the first render shows the spinner, not an empty form.
    bool loading_ = true;
    bool saving_ = false;
    bool testing_ = false;
    // Set from the backend's answer, not from the fields; test() refuses to run without it.
    bool configured_ = false;
    bool secretSet_ = false;
    // Assumed true until the backend says otherwise, so the warning does not show before the first
    // answer.
    bool encryptionReady_ = true;
    bool lastTestOk_ = false;
    // Display form of the stored access key; empty means none is known.
    QString accessMask_;
    // Empty means no test is known, which hides the last-test line.
    QString lastTestAt_;
    QString lastTestMsg_;
    // Steps of the latest test in this page; load() does not fill it.
    Json steps_ = Json::array();

    QStackedWidget* faces_ = nullptr;
    QWidget* banner_ = nullptr;
    QLabel* statusTitle_ = nullptr;
    QLabel* statusText_ = nullptr;
    QLabel* statusIcon_ = nullptr;
    QLabel* lastTest_ = nullptr;
    QWidget* statusCard_ = nullptr;
    QLineEdit* account_ = nullptr;
    QLineEdit* bucket_ = nullptr;
    QLineEdit* publicUrl_ = nullptr;
    QLabel* savedKey_ = nullptr;
    QLineEdit* accessKey_ = nullptr;
    QLineEdit* secret_ = nullptr;
    QToolButton* showKeys_ = nullptr;
    QCheckBox* enabled_ = nullptr;
    QCheckBox* deleteLocal_ = nullptr;
    QPushButton* testButton_ = nullptr;
    QPushButton* saveButton_ = nullptr;
    QWidget* resultCard_ = nullptr;
    QLabel* resultSubtitle_ = nullptr;
    QVBoxLayout* resultRows_ = nullptr;
};
