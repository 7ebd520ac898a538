/*
 * Saves the recap picture to a file or copies it to the clipboard, and supplies the two buttons
 * for that. Both actions go through run(), which lets one in at a time, awaits copy() or save()
 * and turns the result into a message, a failure or silence. Dialogs and the clipboard are reached
 * through the platform object, with QtRecapPlatform as the Qt one. Each wait gives control back to
 * the event loop, where the actions object may be destroyed, so the code checks a QPointer to it
 * before going on with its members.
 */
#include "desktop/stats/recap_actions.h"

#include <qcorosignal.h>

#include <QBuffer>
#include <QClipboard>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QImage>
#include <QMessageBox>
#include <QMimeData>
#include <QPainter>
#include <QPushButton>
#include <QSaveFile>

#include "desktop/stats/recap_card_controller.h"
#include "l10n/app_localizations.h"
#include "l10n/locale_service.h"
#include "overlays/snack_bar.h"
#include "services/analytics_manager.h"
#include "styles/style_properties.h"
#include "utils/crash_reporter.h"
#include "utils/error.h"
#include "utils/fire_and_forget.h"
#include "utils/logger.h"
#include "widgets/dialog_answer.h"
#include "widgets/picture_input.h"

using namespace Qt::StringLiterals;

namespace dazz {

namespace {

// A button's one-line text that shrinks to fit the button and never grows; it stands in the
// button's own text, which the style sheet would cut off in a narrow card.
class FitButtonLabel final : public QWidget
{
public:
    FitButtonLabel(QPushButton *button, int weight)
        : QWidget(button)
        , m_button(button)
        , m_weight(weight)
    {
        // Clicks fall through to the button underneath.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        auto *layout = new QHBoxLayout(button);
        layout->setContentsMargins(8, 0, 8, 0);
        layout->addWidget(this);
    }

    void setText(const QString &text)
    {
        m_text = text;
        // The button's own text stays empty, so a screen reader needs the name from here.
        m_button->setAccessibleName(text);
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        // Font and colours are read from the button at each paint, so a new style or a disabled
        // button shows without a call to setText().
        QFont font = m_button->font();
        font.setWeight(QFont::Weight(m_weight));
        const QFontMetricsF metrics(font);
        const double advance = metrics.horizontalAdvance(m_text);
        // A text of 120 in a width of 90 is drawn at 0.75; one of 60 stays at 1. The check on the
        // advance keeps an empty text from being divided by zero.
        const double scale = advance > width() && advance > 0 ? width() / advance : 1.0;
        QPainter painter(this);
        painter.setRenderHint(QPainter::TextAntialiasing);
        painter.setFont(font);
        painter.setPen(m_button->palette().color(
            m_button->isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::ButtonText));
        // With the origin in the middle the text shrinks around its centre. The rectangle below is
        // in unscaled units, so it holds the full text.
        painter.translate(width() / 2.0, height() / 2.0);
        painter.scale(scale, scale);
        const double h = metrics.height();
        painter.drawText(QRectF(-advance / 2, -h / 2, advance, h), Qt::AlignCenter, m_text);
    }

private:
    QPushButton *m_button;
    int m_weight;
    QString m_text;
};

} // namespace

void QtRecapPlatform::copyPng(const QByteArray &png)
{
    // Offers the PNG bytes as they are and a decoded image beside them, for programs that paste
    // only one of the two. The clipboard takes ownership of the object.
    auto *data = new QMimeData;
    data->setData(u"image/png"_s, png);
    data->setImageData(QImage::fromData(png, "png"));
    QGuiApplication::clipboard()->setMimeData(data);
}

QCoro::Task<std::optional<QString>>
QtRecapPlatform::chooseSavePath(QWidget *from, QString title, QString fileName)
{
    // opened, not exec()'d: the window stays alive while the user picks
    QPointer<QFileDialog> dialog = new QFileDialog(from ? from->window() : nullptr, title);
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setFileMode(QFileDialog::AnyFile);
    dialog->setNameFilter(u"*.png"_s);
    dialog->setDirectory(picturesFolder());
    dialog->selectFile(fileName);
    dialog->setWindowModality(Qt::ApplicationModal);
    const auto result = co_await dialogAnswer(dialog.data());
    // The dialog can be destroyed together with its parent window during the wait, so the pointer
    // is tested before the selected files are read. Cancelling gives no path either.
    if (!dialog || result != QDialog::Accepted || dialog->selectedFiles().isEmpty())
        co_return std::nullopt;
    co_return dialog->selectedFiles().first();
}

QCoro::Task<bool> QtRecapPlatform::confirmReplace(QWidget *from, QString question)
{
    QPointer<QMessageBox> box = new QMessageBox(QMessageBox::Question,
                                                QString(),
                                                question,
                                                QMessageBox::Yes | QMessageBox::No,
                                                from ? from->window() : nullptr);
    // Enter keeps the existing file.
    box->setDefaultButton(QMessageBox::No);
    const auto result = co_await dialogAnswer(box.data());
    // A box that went away during the wait counts as a no.
    co_return box &&result == QMessageBox::Yes;
}

// Makes sure of the ending whatever its case: "recap" becomes "recap.png", "Recap.PNG" stays, and
// "recap.jpg" becomes "recap.jpg.png".
QString recapSavePath(const QString &chosen)
{
    if (chosen.toLower().endsWith(u".png"_s))
        return chosen;
    return chosen + u".png"_s;
}

void writeRecapFile(const QString &path, const QByteArray &bytes)
{
    // QSaveFile writes to a temporary file and puts it in place on commit(), so a failed write
    // leaves an earlier file of that name as it was. A short write is treated as a failure too.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw Error(u"the picture file could not be opened: "_s + file.errorString());
    if (file.write(bytes) != bytes.size() || !file.commit())
        throw Error(u"the picture file could not be written: "_s + file.errorString());
}

RecapActions::RecapActions(RecapCardController &controller,
                           RecapActionServices services,
                           QWidget *owner)
    : QObject(owner)
    , m_controller(controller)
    , m_services(services)
    , m_owner(owner)
{}

// Builds the row without a parent, so the caller has to place it. The clicks are bound to this
// object and stop working when it goes.
QWidget *RecapActions::buttons()
{
    auto *row = new QWidget;
    row->setObjectName(u"recapActions"_s);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    m_save = new QPushButton(row);
    m_save->setObjectName(u"recapSaveButton"_s);
    setButtonVariant(m_save, ButtonVariant::Primary);
    setFontWeight(m_save, 600);
    // the recap's own magenta in both themes, as on the picture it saves
    m_save->setStyleSheet(
        u"QPushButton#recapSaveButton:enabled { background: #B8009A; color: #FFFFFF; }"_s);
    m_copy = new QPushButton(row);
    m_copy->setObjectName(u"recapCopyButton"_s);
    setButtonVariant(m_copy, ButtonVariant::Outlined);
    m_saveLabel = new FitButtonLabel(m_save, 600);
    m_copyLabel = new FitButtonLabel(m_copy, 500);
    for (QPushButton *button : {m_save, m_copy}) {
        button->setMinimumHeight(36);
        button->setMinimumWidth(0);
        // The width hints are ignored and both buttons have the same stretch, so they share the
        // row evenly whatever their texts. A row of 208 gives each 100 after the gap of 8, and the
        // label inside has 84 after its margins.
        button->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        button->setCursor(Qt::PointingHandCursor);
        layout->addWidget(button, 1);
    }
    connect(m_save, &QPushButton::clicked, this, [this] {
        fireAndForget(saveImage(), u"saving the recap picture"_s);
    });
    connect(m_copy, &QPushButton::clicked, this, [this] {
        fireAndForget(copyImage(), u"copying the recap picture"_s);
    });
    render();
    return row;
}

void RecapActions::render()
{
    // Before buttons() has run there is nothing to update. The labels are made together with the
    // buttons, so this one check covers them too.
    if (!m_save)
        return;
    const AppLocalizations &l10n = m_services.locale->localizations();
    static_cast<FitButtonLabel *>(m_saveLabel)->setText(l10n.statsRecapSaveImage());
    static_cast<FitButtonLabel *>(m_copyLabel)->setText(l10n.copy());
    m_save->setEnabled(!m_busy);
    m_copy->setEnabled(!m_busy);
}

void RecapActions::setBusy(bool busy)
{
    m_busy = busy;
    render();
}

QCoro::Task<> RecapActions::copyImage()
{
    return run(How::Copy);
}

QCoro::Task<> RecapActions::saveImage()
{
    return run(How::Save);
}

QCoro::Task<> RecapActions::run(How how)
{
    // Disabled buttons stop clicks only; this also turns away direct calls of copyImage() or
    // saveImage() during a running action.
    if (m_busy)
        co_return;
    const QPointer<RecapActions> alive(this);
    // The picture's language is fixed at the start, while the messages use the language in force
    // when the action ends.
    const QString localeName = m_services.locale->localizations().localeName();
    // the message area: the owner's while it is shown, else its window's
    const QPointer<QWidget> window = m_owner ? m_owner->window() : nullptr;
    setBusy(true);
    // Both stay empty when the user backs out of a dialog; then nothing is shown and nothing is
    // counted.
    std::optional<QString> message;
    std::optional<QString> failure;
    try {
        if (how == How::Copy)
            message = co_await copy(localeName);
        else
            message = co_await save(localeName);
    } catch (const std::exception &e) {
        failure = QString::fromUtf8(e.what());
    }
    // From here on members are used, so the object must still exist.
    if (!alive)
        co_return;
    const AppLocalizations &l10n = m_services.locale->localizations();
    const auto show = [this, &window](const QString &text) {
        if (m_owner)
            showSnackBar(m_owner, text);
        else if (window)
            showSnackBar(window, text);
    };
    if (failure) {
        // The details go to the log and the crash report, and the user sees only a general
        // message.
        logger().error(u"recap picture failed: how=%1: %2"_s.arg(
            how == How::Copy ? u"copy"_s : u"save"_s, *failure));
        crashReporter()->recordError(*failure, QString(), u"stats recap"_s);
        show(l10n.statsRecapFailed());
    } else if (message) {
        show(*message);
        // An option counts only when it is switched on and has something to show. It is read after
        // the action, so it tells the settings at its end.
        const bool covers = m_controller.showCovers() && !m_controller.covers().isEmpty();
        const bool hours = m_controller.showHours() && m_controller.offersHours();
        m_services.analytics->statsRecapShared(
            covers, hours, how == How::Copy ? u"copy"_s : u"save"_s);
    }
    // Reached on success, failure and cancelling alike, so the buttons come back each time.
    if (m_owner)
        setBusy(false);
}

QCoro::Task<std::optional<QString>> RecapActions::copy(QString localeName)
{
    const QPointer<RecapActions> alive(this);
    const QByteArray png = co_await m_controller.png(localeName);
    // If the object went while the picture was being made, the clipboard is left alone.
    if (!alive)
        co_return std::nullopt;
    m_services.platform->copyPng(png);
    co_return m_services.locale->localizations().statsRecapCopied();
}

QCoro::Task<bool> RecapActions::mayWrite(QString path, QString chosen)
{
    // the dialog asked about the name as typed; a name we lengthened is asked about here
    if (path == chosen || !QFileInfo::exists(path))
        co_return true;
    const QString question =
        m_services.locale->localizations().statsRecapReplaceFile(QFileInfo(path).fileName());
    co_return co_await m_services.platform->confirmReplace(m_owner, question);
}

// Asks for the path first, then about replacing, and makes the picture last. Backing out therefore
// costs no drawing, and the picture has the options as they are once the dialogs are closed.
QCoro::Task<std::optional<QString>> RecapActions::save(QString localeName)
{
    const QPointer<RecapActions> alive(this);
    const AppLocalizations &l10n = m_services.locale->localizations();
    const std::optional<QString> chosen = co_await m_services.platform->chooseSavePath(
        m_owner, l10n.statsRecapSaveImage(), m_controller.fileName());
    if (!alive || !chosen)
        co_return std::nullopt;
    const QString path = recapSavePath(*chosen);
    const bool write = co_await mayWrite(path, *chosen);
    if (!alive || !write)
        co_return std::nullopt;
    const QByteArray png = co_await m_controller.png(localeName);
    if (!alive)
        co_return std::nullopt;
    // An error thrown here passes through the awaiting run(), which holds the handler for both
    // actions.
    writeRecapFile(path, png);
    co_return m_services.locale->localizations().statsRecapSaved();
}

} // namespace dazz
