/*
 * Runs the collection export from the click to the saved file, and shows its state. A click starts
 * a coroutine that has the service build an archive, with or without photos, asks for a target,
 * moves the archive there and sends analytics events. Each step changes members such as the
 * running kind, the progress and the messages, then calls render(), which rewrites texts and
 * visibility from them. The page can be destroyed during a wait, so the coroutines keep a QPointer
 * to it and test it before they touch members again.
 */
#include "desktop/settings/export_page.h"

#include <cmath>
#include <filesystem>
#include <system_error>
#include <typeinfo>

#include <qcorosignal.h>

#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLocale>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QVBoxLayout>

#include "desktop/settings/settings_controls.h"
#include "l10n/app_localizations.h"
#include "l10n/app_localizations_lookup.h"
#include "l10n/locale_service.h"
#include "services/analytics_manager.h"
#include "services/collection_export/free_disk_space.h"
#include "services/collection_export/os_file_error.h"
#include "styles/app_theme.h"
#include "styles/icons.h"
#include "styles/settings_colors.h"
#include "styles/style_properties.h"
#include "styles/theme_applier.h"
#include "utils/clock.h"
#include "utils/crash_reporter.h"
#include "utils/fire_and_forget.h"
#include "utils/logger.h"
#include "widgets/desktop_button_spinner.h"
#include "widgets/desktop_toolbar.h"
#include "widgets/dialog_answer.h"

using namespace Qt::StringLiterals;
namespace fs = std::filesystem;

namespace dazz {
namespace {

constexpr std::int64_t kGiB = 1'073'741'824;
constexpr std::int64_t kMiB = 1'048'576;

QLabel *wrappedLabel(QWidget *parent, const QString &name)
{
    auto *label = new QLabel(parent);
    label->setObjectName(name);
    label->setWordWrap(true);
    return label;
}

// A small spinner followed by a text.
QWidget *workingRow(QLabel *text)
{
    // The row starts without a parent and adopts the label when the layout adds it; the caller has
    // to place the row somewhere, or nothing deletes it.
    auto *row = new QWidget;
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);
    auto *spinner = new DesktopButtonSpinner(row);
    spinner->setFixedSize(18, 18);
    layout->addWidget(spinner, 0, Qt::AlignTop);
    layout->addWidget(text, 1);
    return row;
}

QString typeNameOf(const std::exception &error)
{
    if (const auto *ours = dynamic_cast<const Error *>(&error))
        return ours->typeName();
    if (dynamic_cast<const OsFileError *>(&error))
        return u"OsFileError"_s;
    return u"Exception"_s;
}

QString mutedCss(const AppTheme &theme, int pixels)
{
    return u"color: %1; font-size: %2px;"_s.arg(mutedOf(theme).name()).arg(pixels);
}

} // namespace

QCoro::Task<std::optional<QString>>
chooseExportPath(QWidget *parent, QString title, QString proposedName)
{
    // The dialog is a child of the window and may be destroyed with it while the answer is
    // awaited; the QPointer then reads null and the result counts as no choice.
    QPointer<QFileDialog> dialog = new QFileDialog(parent ? parent->window() : nullptr,
                                                   title,
                                                   QDir::homePath() + u'/' + proposedName,
                                                   u"ZIP (*.zip)"_s);
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setDefaultSuffix(u"zip"_s);
    dialog->setWindowModality(Qt::ApplicationModal);
    const auto result = co_await dialogAnswer(dialog.data());
    if (!dialog || result != QDialog::Accepted || dialog->selectedFiles().isEmpty())
        co_return std::nullopt;
    co_return dialog->selectedFiles().constFirst();
}

QString exportSizeText(std::int64_t bytes, const AppLocalizations &l10n)
{
    if (bytes >= kGiB) {
        const QLocale locale(l10n.localeName());
        return l10n.sizeGigabytes(locale.toString(double(bytes) / double(kGiB), 'f', 1));
    }
    // Rounding up would turn 1,073,741,823 bytes into 1024 megabytes, a value that belongs to the
    // gigabyte branch, so the clamp holds it at 1023; the lower bound makes 0 bytes read as 1.
    const auto megabytes = std::clamp<std::int64_t>((bytes + kMiB - 1) / kMiB, 1, 1023);
    return l10n.sizeMegabytes(QString::number(megabytes));
}

// Returns with the archive at the target or throws: ExportNoSpaceException when the volume is
// full, OsFileError for other failures. Whether the source file still exists afterwards depends on
// the way taken: a rename takes it away, a copy leaves it, and save() checks for that.
void moveExportArchive(const QString &archive, const QString &target)
{
    const fs::path from(archive.toStdU16String());
    const fs::path to(target.toStdU16String());
    std::error_code error;
    // the same volume: one rename puts the archive in place of an older one
    fs::rename(from, to, error);
    if (!error)
        return;
    // another volume (or Windows, whose rename does not replace): copied under a name of its
    // own beside the target and put in place of the older archive only once whole; the
    // archive stays in the work folder for a later try
    const fs::path partial = fs::path(to).concat(u".part");
    error.clear();
    // A ".part" file left by an earlier attempt is overwritten. The overloads with an error code
    // are used here, so failures arrive in error and not as a filesystem_error.
    fs::copy_file(from, partial, fs::copy_options::overwrite_existing, error);
    if (!error) {
        fs::rename(partial, to, error);
        std::error_code looked;
        // A rename that fails while the target exists may have been refused because of it, so the
        // old file is removed and the rename tried once more. The check has a code of its own, so
        // error keeps the rename's reason.
        if (error && fs::exists(to, looked)) {
            // the whole copy is beside the older archive, so the swap is short
            std::error_code removed;
            if (fs::remove(to, removed); !removed) {
                error.clear();
                fs::rename(partial, to, error);
            }
        }
    }
    if (error) {
        std::error_code ignored;
        // The partial copy goes first, so the free space measured next includes the room it took.
        // With a 700 MiB archive and 500 MiB free, the copy fails, 500 is below 700, and the
        // failure is reported as a full volume whatever code the system gave.
        fs::remove(partial, ignored);
        // libstdc++ reports a copy cut short by a full volume as EIO at times: the free space
        // tells
        std::string why;
        const auto free = queryFreeDiskSpace(to.parent_path(), why);
        const auto needed = fs::file_size(from, ignored);
        if (isDiskFullCode(error.value()) || (free && !ignored && *free < needed)) {
            throw ExportNoSpaceException(static_cast<std::int64_t>(needed),
                                         free ? std::optional(static_cast<std::int64_t>(*free))
                                              : std::nullopt);
        }
        throw OsFileError("saving the archive failed", error.value());
    }
}

ExportPage::ExportPage(CollectionExportService &service,
                       LocaleService &locale,
                       ExportPageServices services,
                       QString source,
                       bool guest,
                       QWidget *parent)
    : QWidget(parent)
    , m_service(service)
    , m_locale(locale)
    , m_services(std::move(services))
    , m_source(std::move(source))
    , m_guest(guest)
{
    setObjectName(u"exportPage"_s);
    setAttribute(Qt::WA_StyledBackground);
    if (!m_services.saveDialog)
        m_services.saveDialog = chooseExportPath;
    if (!m_services.replaceQuestion) {
        m_services.replaceQuestion = [this](QWidget *owner, QString path) -> QCoro::Task<bool> {
            const AppLocalizations &l10n = m_locale.localizations();
            QPointer<QMessageBox> box =
                new QMessageBox(QMessageBox::Question,
                                l10n.exportTitle(),
                                l10n.exportReplaceFile(QFileInfo(path).fileName()),
                                QMessageBox::Yes | QMessageBox::No,
                                owner ? owner->window() : nullptr);
            // Nothing captured is used after this wait: the lambda lives in m_services and is
            // destroyed with the page, while the coroutine may resume later.
            const auto answer = co_await dialogAnswer(box.data());
            co_return answer == QMessageBox::Yes;
        };
    }

    m_toolbar = new DesktopToolbar(this);
    m_intro = wrappedLabel(this, u"exportIntro"_s);
    m_waitingText = wrappedLabel(nullptr, u"exportWaitingText"_s);
    auto *waitingCard = new SettingsCard(this);
    waitingCard->setObjectName(u"exportWaitingTile"_s);
    auto *waitingInner = workingRow(m_waitingText);
    waitingInner->setContentsMargins(16, 14, 16, 14);
    waitingCard->setRows({waitingInner});
    m_waitingTile = waitingCard;

    auto *card = new SettingsCard(this);
    card->setObjectName(u"exportCard"_s);
    auto *cardContent = new QWidget;
    auto *cardLayout = new QVBoxLayout(cardContent);
    cardLayout->setContentsMargins(16, 16, 16, 16);
    cardLayout->setSpacing(8);
    auto *head = new QHBoxLayout;
    head->setSpacing(12);
    head->addWidget(new ThemedIcon(u"table_chart"_s,
                                   24,
                                   [](const AppTheme &theme) {
                                       return settingsIconColor(theme.colors.brightness);
                                   }),
                    0,
                    Qt::AlignTop);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(4);
    m_cardTitle = wrappedLabel(cardContent, u"exportCardTitle"_s);
    m_cardTitle->setFont(settingsFont(15, QFont::DemiBold));
    m_cardDescription = wrappedLabel(cardContent, u"exportCardDescription"_s);
    m_summary = wrappedLabel(cardContent, u"exportSummary"_s);
    texts->addWidget(m_cardTitle);
    texts->addWidget(m_cardDescription);
    texts->addWidget(m_summary);
    head->addLayout(texts, 1);
    cardLayout->addLayout(head);

    m_includeBox = new QCheckBox(cardContent);
    m_includeBox->setObjectName(u"exportIncludePhotos"_s);
    m_includeNote = wrappedLabel(cardContent, u"exportIncludePhotosNote"_s);
    m_includeNote->setContentsMargins(26, 0, 0, 0);
    cardLayout->addWidget(m_includeBox);
    cardLayout->addWidget(m_includeNote);
    // The choice lives in m_includePhotos, not in the box: render() writes it back to the box and
    // runExport() reads it to pick the kind.
    connect(m_includeBox, &QCheckBox::toggled, this, [this](bool on) { m_includePhotos = on; });

    m_actions = new QWidget(cardContent);
    auto *actions = new QVBoxLayout(m_actions);
    actions->setContentsMargins(0, 8, 0, 0);
    actions->setSpacing(8);
    m_exportButton = new QPushButton(m_actions);
    m_exportButton->setObjectName(u"exportButton"_s);
    setButtonVariant(m_exportButton, ButtonVariant::Primary);
    // Starts the coroutine and returns at its first wait. A second run cannot be clicked while one
    // is active, as render() hides this button once m_running is set.
    connect(m_exportButton, &QPushButton::clicked, this, [this] {
        fireAndForget(runExport(), u"collection export"_s);
    });
    actions->addWidget(m_exportButton, 0, Qt::AlignLeft);
    m_messageBox = new QWidget(m_actions);
    m_messageLayout = new QVBoxLayout(m_messageBox);
    m_messageLayout->setContentsMargins(0, 0, 0, 0);
    m_messageLayout->setSpacing(4);
    actions->addWidget(m_messageBox);
    m_workingText = wrappedLabel(nullptr, u"exportWorkingText"_s);
    m_working = workingRow(m_workingText);
    actions->addWidget(m_working);

    m_photoProgress = new QWidget(m_actions);
    auto *progress = new QVBoxLayout(m_photoProgress);
    progress->setContentsMargins(0, 0, 0, 0);
    progress->setSpacing(8);
    m_bar = new QProgressBar(m_photoProgress);
    m_bar->setObjectName(u"exportProgressBar"_s);
    m_bar->setTextVisible(false);
    m_bar->setFixedHeight(6);
    m_status = wrappedLabel(m_photoProgress, u"exportStatus"_s);
    m_keepOpen = wrappedLabel(m_photoProgress, u"exportKeepOpen"_s);
    m_stopButton = new QPushButton(m_photoProgress);
    m_stopButton->setObjectName(u"exportStopButton"_s);
    setButtonVariant(m_stopButton, ButtonVariant::Outlined);
    connect(m_stopButton, &QPushButton::clicked, this, [this] { stop(); });
    progress->addWidget(m_bar);
    progress->addWidget(m_status);
    progress->addWidget(m_keepOpen);
    progress->addWidget(m_stopButton, 0, Qt::AlignLeft);
    actions->addWidget(m_photoProgress);
    cardLayout->addWidget(m_actions);
    card->setRows({cardContent});

    auto *content = new QVBoxLayout;
    content->setContentsMargins(20, 16, 20, 20);
    content->setSpacing(14);
    content->addWidget(m_intro);
    content->addWidget(m_waitingTile);
    content->addWidget(card);
    content->addStretch(1);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_toolbar);
    layout->addLayout(content, 1);

    connect(&m_locale, &LocaleService::changed, this, [this] { render(); });
    // The widgets are built and filled before the sync subscription starts, since onSynced()
    // renders into them.
    render();
    m_syncSubscription = m_service.watchSynced([this](bool synced) { onSynced(synced); });
}

ExportPage::~ExportPage()
{
    m_syncSubscription.cancel();
    // the downloads stay for the next export, which continues from them
    if (m_control)
        m_control->cancel(false);
    // An archive kept for another save attempt has no use once the page is gone, so the service is
    // told to discard it.
    if (m_kept)
        m_service.discard(*m_kept);
}

// A theme switch reaches the page as a palette or style change and needs new colours. The
// m_rendering test breaks a loop: render() sets a style sheet, which raises a style change, which
// would render again.
void ExportPage::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if ((event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange)
        && !m_rendering)
        render();
}

// Parameters shared by the events of one run. runExport() takes them once at the start, so the
// started, failed and completed events match even after the page has closed.
AnalyticsParameters ExportPage::context(Kind kind) const
{
    return {{u"kind"_s, kind == Kind::Photos ? u"photos"_s : u"data"_s},
            {u"source"_s, m_source},
            {u"platform"_s, u"desktop"_s},
            {u"guest"_s, m_guest}};
}

// Repeated values are dropped, so the figures are read once per change to synced. On a change
// back, the earlier figures stay in m_counts until a new read replaces them.
void ExportPage::onSynced(bool synced)
{
    if (synced == m_synced)
        return;
    m_synced = synced;
    render();
    if (synced)
        fireAndForget(loadCounts(), u"export figures"_s);
}

// Fills in the figures for the summary and the photos choice. A failed read is logged and leaves
// m_counts as it was; if it was empty, the photos box stays hidden and an export can still be
// started.
QCoro::Task<> ExportPage::loadCounts()
{
    const QPointer<ExportPage> alive(this);
    try {
        const CollectionExportCounts counts = co_await m_service.counts();
        if (!alive)
            co_return;
        m_counts = counts;
        render();
    } catch (const std::exception &e) {
        logger().warning(u"Export: the figures could not be read: "_s + describeException(e));
    }
}

// Derives the look of the page from the members, so repeated calls give the same picture. Callers
// set their members first and render afterwards.
void ExportPage::render()
{
    // the labels' style sheets below raise style changes on the way
    const QScopedValueRollback rendering(m_rendering, true);
    const AppLocalizations &l10n = m_locale.localizations();
    const AppTheme &theme = appliedTheme();
    // only when it differs: a new style sheet is itself a style change, which renders again
    const QString pageCss = u"#exportPage { background: %1; }"_s.arg(
        settingsPageBackground(theme.colors.brightness).name());
    if (styleSheet() != pageCss)
        setStyleSheet(pageCss);
    m_toolbar->setTitle(l10n.exportTitle());
    m_intro->setText(l10n.exportIntro());
    m_waitingText->setText(l10n.exportWaitingForSync());
    m_waitingTile->setVisible(!m_synced);
    m_cardTitle->setText(l10n.exportDataTitle());
    m_cardDescription->setText(l10n.exportDataDescription());
    m_cardDescription->setStyleSheet(mutedCss(theme, 13));
    m_summary->setStyleSheet(mutedCss(theme, 13));
    m_includeNote->setStyleSheet(mutedCss(theme, 12));
    m_keepOpen->setStyleSheet(mutedCss(theme, 12));

    m_summary->setVisible(m_counts.has_value());
    const bool photosOffered = m_counts && m_counts->photos > 0;
    m_includeBox->setVisible(photosOffered);
    m_includeNote->setVisible(photosOffered);
    if (m_counts) {
        // Zero parts are left out: 12 projects, no wishlist entries and 3 stock items give two
        // parts joined by a middle dot. The project count is shown even at zero.
        QString summary = l10n.deleteAccountProjectsCount(int(m_counts->projects));
        if (m_counts->wishlist > 0)
            summary += u" \u00B7 "_s + l10n.deleteAccountWishlistCount(int(m_counts->wishlist));
        if (m_counts->stock > 0)
            summary += u" \u00B7 "_s + l10n.deleteAccountStockCount(int(m_counts->stock));
        m_summary->setText(summary);
        m_includeNote->setText(l10n.exportIncludePhotosNote(int(m_counts->photos)));
    }
    m_includeBox->setText(l10n.exportIncludePhotos());
    m_includeBox->setChecked(m_includePhotos);
    m_includeBox->setEnabled(!m_running);

    m_actions->setVisible(m_synced);
    m_exportButton->setText(l10n.exportButton());
    m_exportButton->setIcon(
        QIcon(iconPixmap(u"download"_s, theme.colors.onPrimary, 18, devicePixelRatioF())));
    m_exportButton->setVisible(!m_running);
    m_messageBox->setVisible(!m_running && !m_messages.empty());
    // The labels are reused and never deleted here: render() also runs inside a theme change,
    // while the style pass still walks every widget it listed, these labels among them.
    while (m_messageLabels.size() < m_messages.size()) {
        QLabel *label = wrappedLabel(m_messageBox, u"exportMessage"_s);
        m_messageLayout->addWidget(label);
        m_messageLabels.push_back(label);
    }
    for (std::size_t i = 0; i < m_messageLabels.size(); ++i) {
        QLabel *label = m_messageLabels[i];
        label->setVisible(i < m_messages.size());
        if (i >= m_messages.size())
            continue;
        const Message &message = m_messages[i];
        label->setText(message.text);
        const QColor colour = message.error ? theme.errorText : theme.colors.onSurface;
        const QString css = u"color: %1; font-size: 13px;"_s.arg(colour.name());
        if (label->styleSheet() != css)
            label->setStyleSheet(css);
    }
    m_working->setVisible(m_running == Kind::Data);
    m_workingText->setText(l10n.exportPreparing());

    m_photoProgress->setVisible(m_running == Kind::Photos);
    const bool downloading = m_progress && m_progress->stage == ExportStage::Downloading;
    // A known total gives a real scale, such as 30 of 120. QProgressBar draws the range 0 to 0 as
    // a busy bar, used before the first progress report and while the file is built.
    if (downloading && m_progress->total >= 1) {
        m_bar->setRange(0, m_progress->total);
        m_bar->setValue(m_progress->done);
    } else {
        m_bar->setRange(0, 0); // runs without a value
    }
    if (!m_progress)
        m_status->setText(l10n.exportPreparing());
    else if (downloading)
        m_status->setText(l10n.exportPhotosDownloading(m_progress->done, m_progress->total));
    else
        m_status->setText(l10n.exportBuildingFile());
    m_keepOpen->setText(l10n.exportPhotosKeepOpen());
    m_stopButton->setText(l10n.exportStop());
    m_stopButton->setIcon(icon(u"close"_s, Tone::Primary, 18));
    m_stopButton->setVisible(!m_progress || downloading);
    // One press is enough: the button stays disabled until the run has ended and runExport()
    // clears m_stopping.
    m_stopButton->setEnabled(!m_stopping);
}

// Asks for the end and does not wait for it: the run goes on until the service reacts to the
// control. m_stopping is set first because runExport() reads it to tell a stop by the user from
// other cancellations.
void ExportPage::stop()
{
    m_stopping = true;
    render();
    if (m_control)
        m_control->cancel(true);
}

// Returns the photo archive, either the one kept from an earlier run or a new one. The kept one
// spares a second build after a declined or failed save. The l10n reference must stay valid
// through the wait; runExport() holds the object for that.
QCoro::Task<CollectionExportResult> ExportPage::exportWithPhotos(const AppLocalizations &l10n)
{
    if (m_kept && QFileInfo::exists(m_kept->file))
        co_return CollectionExportResult(*m_kept); // a copy: QCoro would move the kept one out
    const QPointer<ExportPage> alive(this);
    auto control = std::make_shared<ExportControl>();
    m_control = control;
    // Copied out of the page, so the request can be taken back after the wait even if the page is
    // gone by then.
    const auto keepAwake = m_services.keepAwake;
    if (keepAwake)
        keepAwake(true);
    CollectionExportService &service = m_service;
    const auto onProgress = [alive](const ExportProgress &progress) {
        if (!alive)
            return;
        alive->m_progress = progress;
        alive->render();
    };
    std::optional<CollectionExportResult> result;
    std::exception_ptr error;
    try {
        result = co_await service.exportWithPhotos(l10n, control, onProgress);
    } catch (...) {
        // The error is held back so that the cleanup below runs for success and failure alike,
        // then thrown on to runExport().
        error = std::current_exception();
    }
    if (keepAwake)
        keepAwake(false);
    if (alive) {
        alive->m_control.reset();
        if (result)
            alive->m_kept = result;
    }
    if (error)
        std::rethrow_exception(error);
    co_return *result;
}

// Asks where to put the archive and moves it there. Returns the saved file's name, or nothing when
// the user backs out or the page closes during a question; a failed move leaves as an exception
// for runExport() to report.
QCoro::Task<std::optional<QString>> ExportPage::save(CollectionExportResult result)
{
    const QPointer<ExportPage> alive(this);
    const AppLocalizations &l10n = m_locale.localizations();
    auto chosen = co_await m_services.saveDialog(this, l10n.exportTitle(), result.fileName());
    if (!chosen || !alive)
        co_return std::nullopt;
    QString path = *chosen;
    // With "list.txt" chosen, the path becomes "list.txt.zip"; a name ending in ".ZIP" is left as
    // it is.
    if (!path.endsWith(u".zip"_s, Qt::CaseInsensitive)) {
        path += u".zip"_s;
        // the dialog asked about the name without ".zip", not this one
        if (QFileInfo::exists(path)) {
            const bool replace = co_await alive->m_services.replaceQuestion(alive, path);
            if (!replace || !alive)
                co_return std::nullopt;
        }
    }
    moveExportArchive(result.file, path);
    // After a rename the archive has left the work folder, so the kept entry is dropped. After a
    // copy the file is still there, and the entry stays for another save or for the destructor to
    // discard.
    if (alive && alive->m_kept && !QFileInfo::exists(alive->m_kept->file))
        alive->m_kept.reset();
    co_return QFileInfo(path).fileName();
}

// One export run: sets the page to running, builds the archive, saves it, sends the events and
// hands the messages to the page at the end. What is needed after a wait is copied into locals
// first, because the page may be destroyed while this coroutine carries on.
QCoro::Task<> ExportPage::runExport()
{
    const QPointer<ExportPage> alive(this);
    const Kind kind = m_includePhotos ? Kind::Photos : Kind::Data;
    m_running = kind;
    m_progress.reset();
    m_messages.clear();
    m_stopping = false;
    render();

    // kept by the run: the page may close before it ends, the events still go out
    AnalyticsManager &analytics =
        m_services.analytics ? *m_services.analytics : AnalyticsManager::instance();
    const std::shared_ptr<CrashReporter> appCrash =
        m_services.crashReporter ? nullptr : crashReporter();
    CrashReporter *crash = m_services.crashReporter ? m_services.crashReporter : appCrash.get();
    const AnalyticsParameters eventContext = context(kind);
    // texts of their own: the locale's may change while photos download
    const std::shared_ptr<const AppLocalizations> l10n =
        lookupAppLocalizations(m_locale.localizations().localeName());
    CollectionExportService &service = m_service;
    analytics.exportStarted(eventContext);
    QElapsedTimer stopwatch;
    stopwatch.start();

    // Collected here and moved to the page in the last step, since the page may be gone when one
    // is added.
    std::vector<Message> messages;
    const auto fail = [&](const QString &stage, const QString &reason) {
        analytics.exportFailed(eventContext, stage, reason);
    };
    // For unexpected errors: an event, a crash report and a general message. The cancelled,
    // full-volume and offline cases call fail() directly and so create no crash report.
    const auto report = [&](const std::exception &e, const QString &stage) {
        fail(stage, typeNameOf(e));
        if (crash)
            crash->recordError(describeException(e), QString(), u"export ("_s + stage + u')');
        messages.push_back({l10n->exportFailed(), true});
    };
    std::optional<CollectionExportResult> result;
    try {
        if (kind == Kind::Photos)
            result = co_await exportWithPhotos(*l10n);
        else
            result = co_await service.exportData(*l10n);
    } catch (const ExportCancelledException &e) {
        // A stop by the user and a cancel from elsewhere, such as the page closing, get different
        // stages; neither adds a message.
        const bool stopped = alive && alive->m_stopping;
        fail(stopped ? u"stopped"_s : u"cancelled"_s, e.typeName());
    } catch (const ExportNoSpaceException &e) {
        fail(u"space"_s, e.typeName());
        messages.push_back({e.free()
                                ? l10n->exportNoSpace(exportSizeText(e.needed(), *l10n),
                                                      exportSizeText(*e.free(), *l10n))
                                : l10n->exportNoSpaceUnknownFree(exportSizeText(e.needed(), *l10n)),
                            true});
    } catch (const ExportOfflineException &e) {
        fail(u"offline"_s, e.typeName());
        messages.push_back({l10n->exportPhotosOffline(), true});
    } catch (const std::exception &e) {
        report(e, u"build"_s);
    }
    if (result && alive) {
        // Taken before the save dialog opens, so the time the user spends there is not counted.
        const qint64 duration = stopwatch.elapsed();
        std::optional<QString> saved;
        // An empty saved with savedOk true means the user declined, which counts as a completed
        // run with the outcome "cancelled"; savedOk false means an error already reported, so no
        // completion event follows.
        bool savedOk = true;
        try {
            saved = co_await alive->save(*result);
        } catch (const ExportNoSpaceException &e) {
            // the common case, a small stick: the older archive there is kept, this one too
            savedOk = false;
            fail(u"save"_s, e.typeName());
            Message full{l10n->exportNoSpaceUnknownFree(exportSizeText(e.needed(), *l10n)), true};
            messages.push_back(std::move(full));
        } catch (const std::exception &e) {
            savedOk = false;
            report(e, u"save"_s);
        }
        if (savedOk) {
            ExportCompletion completion;
            completion.projectCount = result->counts.projects;
            completion.wishlistCount = result->counts.wishlist;
            completion.photoCount = result->counts.photos;
            completion.stockCount = result->counts.stock;
            completion.customColorCount = result->counts.customColors;
            completion.sizeBytes = result->size;
            completion.durationMs = duration;
            completion.outcome = saved ? u"saved"_s : u"cancelled"_s;
            completion.photosMissing = result->photosMissing;
            analytics.exportCompleted(eventContext, completion);
            if (saved)
                messages.push_back({l10n->exportSaved(*saved), false});
            if (result->photosMissing > 0)
                messages.push_back({l10n->exportPhotosMissing(int(result->photosMissing)), false});
        }
    }
    if (!alive)
        co_return;
    // The messages stay hidden while m_running is set, so it is cleared before the render that
    // shows them.
    m_running.reset();
    m_progress.reset();
    m_stopping = false;
    m_messages = std::move(messages);
    render();
}

} // namespace dazz
