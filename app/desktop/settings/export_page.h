#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

#include "services/analytics_sink.h"
#include "services/collection_export/collection_export_service.h"
#include "utils/subscription.h"

class QCheckBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QVBoxLayout;

namespace dazz {

class AnalyticsManager;
class AppLocalizations;
class Clock;
class CrashReporter;
class LocaleService;

// Where the user wants the archive; none when the dialog was dismissed.
using ExportSaveDialog = std::function<QCoro::Task<std::optional<QString>>(
    QWidget *parent, QString title, QString proposedName)>;
// Whether a file that already exists at the path may be replaced.
using ExportReplaceQuestion = std::function<QCoro::Task<bool>(QWidget *parent, QString path)>;

// The platform's save-file dialog, modal to the window, limited to ".zip" files.
QCoro::Task<std::optional<QString>>
chooseExportPath(QWidget *parent, QString title, QString proposedName);

// "about 25 MB": GB with one decimal in the language's format from 1 GiB, else whole MB
// rounded up, 1 to 1023.
QString exportSizeText(std::int64_t bytes, const AppLocalizations &l10n);

// Moves the archive to `target`, replacing a file there; across volumes it is copied to
// "<target>.part" and renamed once whole, and the archive stays. On failure the file at
// `target` is as it was and no part is left. Throws ExportNoSpaceException when the target's
// volume has no room for it, else OsFileError.
void moveExportArchive(const QString &archive, const QString &target);

// What the export page needs besides the service; everything outlives the page.
struct ExportPageServices
{
    AnalyticsManager *analytics = nullptr; // null: the app's
    CrashReporter *crashReporter = nullptr;
    Clock *clock = nullptr; // null: the system clock
    ExportSaveDialog saveDialog;
    ExportReplaceQuestion replaceQuestion;
    // Keeps the display awake (true) or lets it sleep again; failures are ignored.
    std::function<void(bool)> keepAwake;
};

// The export sheet over the settings page: waits for the first sync, shows the figures, runs
// an export with or without photos, shows its progress, and saves the archive where the
// user chooses. UI thread. Closing it cancels a run with photos, keeping the downloads.
class ExportPage final : public QWidget
{
public:
    ExportPage(CollectionExportService &service,
               LocaleService &locale,
               ExportPageServices services,
               QString source,
               bool guest,
               QWidget *parent = nullptr);
    ~ExportPage() override;

protected:
    void changeEvent(QEvent *event) override;

private:
    enum class Kind
    {
        Data,
        Photos,
    };

    struct Message
    {
        QString text;
        bool error = false;
    };

    AnalyticsParameters context(Kind kind) const;
    void render();
    void onSynced(bool synced);
    QCoro::Task<> loadCounts();
    QCoro::Task<> runExport();
    QCoro::Task<CollectionExportResult> exportWithPhotos(const AppLocalizations &l10n);
    QCoro::Task<std::optional<QString>> save(CollectionExportResult result);
    void stop();

    CollectionExportService &m_service;
    LocaleService &m_locale;
    ExportPageServices m_services;
    QString m_source;
    bool m_guest;

    bool m_rendering = false;
    bool m_synced = false;
    std::optional<CollectionExportCounts> m_counts;
    bool m_includePhotos = false;
    std::optional<Kind> m_running;
    bool m_stopping = false;
    std::optional<ExportProgress> m_progress;
    std::shared_ptr<ExportControl> m_control;
    std::vector<Message> m_messages;
    std::vector<QLabel *> m_messageLabels; // one per message shown so far, reused
    std::optional<CollectionExportResult> m_kept;
    Subscription m_syncSubscription;

    QLabel *m_intro;
    QWidget *m_waitingTile;
    QLabel *m_waitingText;
    QLabel *m_cardTitle;
    QLabel *m_cardDescription;
    QLabel *m_summary;
    QCheckBox *m_includeBox;
    QLabel *m_includeNote;
    QWidget *m_actions;
    QPushButton *m_exportButton;
    QWidget *m_messageBox;
    QVBoxLayout *m_messageLayout;
    QWidget *m_working;
    QLabel *m_workingText;
    QWidget *m_photoProgress;
    QProgressBar *m_bar;
    QLabel *m_status;
    QLabel *m_keepOpen;
    QPushButton *m_stopButton;
    class DesktopToolbar *m_toolbar;
};

} // namespace dazz
