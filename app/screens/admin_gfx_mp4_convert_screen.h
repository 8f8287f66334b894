#pragma once

#include <QString>
#include <QWidget>

class QLabel;
class QProgressBar;
class QPushButton;

// The administrator's tool that turns one template's graphics file into a compact
// H.264 MP4 ("gfxv3_<id>.mp4"): it downloads the current file, shows it beside the
// converted one (middle frame, resolution, duration, size, how much smaller), uploads
// the converted file so the template uses it, or removes a converted file in use.
// Closes with true after a removal and from "Done" after an upload.
//
// Every encode is an ffmpeg run with an argument list in the screen's own run group;
// an attempt counts only when ffmpeg exits 0 with a non-empty file under a temporary
// name, which is then renamed. Leaving the screen stops its runs. The backend decides
// whether the signed-in user may save or remove (the screen only hides it from others).
class AdminGfxMp4ConvertScreen : public QWidget {
    Q_OBJECT
public:
    struct Args {
        qint64 templateId = 0;
        QString displayName;
        QString filePath;        // server path of the file to convert
        QString existingV3Path;  // the converted file in use, empty when none
        bool isAnimationFile = false;
    };

    explicit AdminGfxMp4ConvertScreen(Args args, QWidget* parent = nullptr);
    ~AdminGfxMp4ConvertScreen() override;

    bool busy() const { return busy_; }
    bool saved() const { return saved_; }
    QString sourcePath() const { return sourcePath_; }
    QString outputPath() const { return outputPath_; }
    QString errorText() const { return error_; }
    QString sizeLineText() const;
    quint64 runGroup() const { return group_; }

    QPushButton* convertButton() const { return convert_; }
    QPushButton* uploadButton() const { return upload_; }
    QPushButton* doneButton() const { return done_; }
    QPushButton* removeButton() const { return remove_; }

    // bytes / 1 MiB with two decimals + " MB".
    static QString mb(qint64 bytes);
    // "50% smaller" or "0% bigger".
    static QString comparison(qint64 sourceBytes, qint64 outputBytes);
    // The work folder in the private temporary folder.
    static QString workFolder();

signals:
    void finished(bool result);

private:
    void build();
    void refresh();
    void finish(bool result);
    void startDownload();
    void startConvert();
    void startUpload();
    void startRemove();

    Args args_;
    quint64 group_;
    QString sourcePath_, sourcePicture_, resolution_;
    qint64 sourceSize_ = 0;
    double duration_ = 0;
    QString outputPath_, outputPicture_;
    qint64 outputSize_ = 0;
    bool busy_ = false;
    double progress_ = 0;
    QString status_, error_;
    bool saved_ = false;

    QWidget* existingRow_ = nullptr;
    QPushButton* remove_ = nullptr;
    QLabel* sourceBox_ = nullptr;
    QLabel* sourceDetails_ = nullptr;
    QLabel* outputBox_ = nullptr;
    QLabel* outputDetails_ = nullptr;
    QLabel* sizeLine_ = nullptr;
    QProgressBar* bar_ = nullptr;
    QLabel* statusLabel_ = nullptr;
    QLabel* errorLabel_ = nullptr;
    QPushButton* convert_ = nullptr;
    QPushButton* upload_ = nullptr;
    QPushButton* done_ = nullptr;
};
