#pragma once

#include <optional>

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>

// moc cannot parse the C++20 headers QCoro pulls in
#ifndef Q_MOC_RUN
#include <QCoroTask>
#endif

class QPushButton;
class QWidget;

namespace dazz {

class AnalyticsManager;
class LocaleService;
class RecapCardController;

// What copying and saving the recap picture needs of the platform; faked in tests. UI thread.
class RecapPlatform
{
public:
    virtual ~RecapPlatform() = default;
    // Puts the picture on the clipboard as "image/png" bytes and as an image, for readers
    // that take bitmaps only.
    virtual void copyPng(const QByteArray &png) = 0;
    // The save dialog: the chosen path, or none when the user cancels.
    virtual QCoro::Task<std::optional<QString>>
    chooseSavePath(QWidget *from, QString title, QString fileName) = 0;
    // Asks whether `path`, which exists, may be replaced.
    virtual QCoro::Task<bool> confirmReplace(QWidget *from, QString question) = 0;
};

// The clipboard, QFileDialog (opened, never exec()'d) and a question box.
class QtRecapPlatform final : public RecapPlatform
{
public:
    void copyPng(const QByteArray &png) override;
    QCoro::Task<std::optional<QString>>
    chooseSavePath(QWidget *from, QString title, QString fileName) override;
    QCoro::Task<bool> confirmReplace(QWidget *from, QString question) override;
};

// The dialog's path with ".png" added when it does not end in it, whatever the case.
QString recapSavePath(const QString &chosen);
// Writes and flushes `bytes` through QSaveFile, replacing what is there; throws Error.
void writeRecapFile(const QString &path, const QByteArray &bytes);

// What the recap's actions take from the page; everything outlives them.
struct RecapActionServices
{
    LocaleService *locale = nullptr;
    AnalyticsManager *analytics = nullptr;
    RecapPlatform *platform = nullptr;
};

// The Save image and Copy buttons of the recap card or its preview, and their actions. Each
// owner has its own busy flag: both buttons are disabled while one action runs. A finished
// action shows a short message and logs the share; a failed one is reported ("stats recap")
// and says so. Lives in its owner widget; UI thread.
class RecapActions final : public QObject
{
    Q_OBJECT
public:
    RecapActions(RecapCardController &controller, RecapActionServices services, QWidget *owner);

    // The row of two equal buttons; made once, owned by the caller's layout.
    QWidget *buttons();
    void render();

    bool isBusy() const { return m_busy; }

    QCoro::Task<> copyImage();
    QCoro::Task<> saveImage();

private:
    enum class How
    {
        Copy,
        Save,
    };

    QCoro::Task<> run(How how);
    QCoro::Task<std::optional<QString>> copy(QString localeName);
    QCoro::Task<std::optional<QString>> save(QString localeName);
    // Whether `path` may be written: asks first when ".png" was added to `chosen` and the
    // lengthened name exists.
    QCoro::Task<bool> mayWrite(QString path, QString chosen);
    void setBusy(bool busy);

    RecapCardController &m_controller;
    RecapActionServices m_services;
    QPointer<QWidget> m_owner;
    QPushButton *m_save = nullptr;
    QPushButton *m_copy = nullptr;
    QWidget *m_saveLabel = nullptr;
    QWidget *m_copyLabel = nullptr;
    bool m_busy = false;
};

} // namespace dazz
