/*
 * Shows a card whose texts, progress bar and buttons follow the update cubit's state. The
 * constructor makes all widgets once, subscribes to language and state changes, renders, and then
 * asks for a check; later renders only change texts, visibility and the default button. Retry and
 * Restart now call the cubit and leave the widgets alone, so what they lead to shows when a new
 * state arrives. A render ends by placing the focus again, because the button that held it may
 * just have been hidden.
 */
#include "desktop/updates/desktop_force_update_dialog.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include "blocs/desktop_update_cubit.h"
#include "desktop/updates/update_card.h"
#include "l10n/app_localizations.h"
#include "l10n/locale_service.h"
#include "styles/style_properties.h"
#include "utils/fire_and_forget.h"

using namespace Qt::StringLiterals;

namespace dazz {

DesktopForceUpdateDialog::DesktopForceUpdateDialog(DesktopUpdateCubit &updates,
                                                   std::function<void()> openWebsite,
                                                   QWidget *parent)
    : QWidget(parent)
    , m_updates(updates)
    , m_openWebsite(std::move(openWebsite))
    , m_title(new QLabel(this))
    , m_message(new QLabel(this))
    , m_detail(new QLabel(this))
    , m_progress(new QWidget(this))
    , m_progressLabel(new QLabel(m_progress))
    , m_progressBar(new QProgressBar(m_progress))
    , m_openWebsiteButton(new QPushButton(this))
    , m_retryButton(new QPushButton(this))
    , m_restartButton(new QPushButton(this))
{
    setObjectName(u"desktopForceUpdateDialog"_s);
    m_title->setObjectName(u"forceUpdateTitle"_s);
    m_message->setObjectName(u"forceUpdateMessage"_s);
    styleUpdateCard(this, m_title, m_message);
    m_detail->setObjectName(u"forceUpdateDetail"_s);
    setTextRole(m_detail, TextRole::BodyMedium);
    setTone(m_detail, Tone::Muted);
    m_detail->setWordWrap(true);
    m_progressLabel->setObjectName(u"forceUpdateProgressLabel"_s);
    setTextRole(m_progressLabel, TextRole::BodyMedium);
    m_progressBar->setObjectName(u"forceUpdateProgressBar"_s);
    m_progressBar->setTextVisible(false);
    // Integer arithmetic on the font height keeps the bar thin at any text size: a height of 18
    // gives 18 / 3 + 2 = 8 pixels at most.
    m_progressBar->setMaximumHeight(fontMetrics().height() / 3 + 2);
    m_openWebsiteButton->setObjectName(u"openWebsiteButton"_s);
    setButtonVariant(m_openWebsiteButton, ButtonVariant::Text);
    m_retryButton->setObjectName(u"retryButton"_s);
    setButtonVariant(m_retryButton, ButtonVariant::Primary);
    m_restartButton->setObjectName(u"restartNowButton"_s);
    setButtonVariant(m_restartButton, ButtonVariant::Primary);
    // Lets Enter press the focused button. Qt turns this on by itself only for buttons inside a
    // QDialog, and this card is a plain QWidget.
    for (QPushButton *button : {m_openWebsiteButton, m_retryButton, m_restartButton})
        button->setAutoDefault(true);
    // holds the focus while no button shows, so that no key reaches the page behind
    setFocusPolicy(Qt::ClickFocus);

    auto *progressColumn = new QVBoxLayout(m_progress);
    progressColumn->setContentsMargins(0, 0, 0, 0);
    progressColumn->setSpacing(8);
    progressColumn->addWidget(m_progressLabel);
    progressColumn->addWidget(m_progressBar);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(24, 24, 24, 20);
    // The gaps are explicit spacers, which stay when their neighbours are hidden. With both the
    // detail and the progress hidden, 16 and 20 add up to 36 pixels above the buttons.
    column->setSpacing(0);
    column->addWidget(m_title);
    column->addSpacing(16);
    column->addWidget(m_message);
    column->addSpacing(16);
    column->addWidget(m_detail);
    column->addWidget(m_progress);
    column->addSpacing(20);
    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    buttons->addStretch(1);
    buttons->addWidget(m_openWebsiteButton);
    buttons->addWidget(m_retryButton);
    buttons->addWidget(m_restartButton);
    column->addLayout(buttons);

    connect(m_openWebsiteButton, &QPushButton::clicked, this, [this] {
        // Calling an empty std::function would throw, so without a callback the click does
        // nothing.
        if (m_openWebsite)
            m_openWebsite();
    });
    connect(m_retryButton, &QPushButton::clicked, this, [this] {
        fireAndForget(m_updates.checkNow(), u"forced update retry"_s);
    });
    connect(m_restartButton, &QPushButton::clicked, this, [this] {
        fireAndForget(m_updates.restartToUpdate(true), u"forced update restart"_s);
    });
    connect(
        &currentLocaleService(), &LocaleService::changed, this, &DesktopForceUpdateDialog::render);
    // The handler ignores the state it is given, since render() reads it from the cubit; a
    // language change brings no state and takes the same path.
    m_subscription = m_updates.listen([this](const DesktopUpdateState &) { render(); });
    render();
    // Comes after the subscription, so that the states this check brings reach the card.
    fireAndForget(m_updates.checkNow(), u"forced update check"_s);
}

DesktopForceUpdateDialog::~DesktopForceUpdateDialog() = default;

void DesktopForceUpdateDialog::keyPressEvent(QKeyEvent *event)
{
    // the app may not be used until it is updated: Escape closes nothing
    if (event->key() == Qt::Key_Escape) {
        // An ignored key event would travel on to the parent widget; accepting it ends it here.
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

void DesktopForceUpdateDialog::focusInEvent(QFocusEvent *event)
{
    QWidget::focusInEvent(event);
    // the dialog itself only holds the focus while there is no button to take it
    placeFocus();
}

// The constructor's render runs while the card is still hidden, when placeFocus() does nothing. Qt
// marks the widget visible before this event, so the first real placing happens here.
void DesktopForceUpdateDialog::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    placeFocus();
}

void DesktopForceUpdateDialog::placeFocus()
{
    if (!isVisible())
        return;
    QWidget *focus = QApplication::focusWidget();
    // Keeps the user's own choice across renders: with the focus on the website button, a new
    // failure does not pull it to Retry. A focus outside the card does not count.
    const bool onShownButton =
        focus != nullptr && isAncestorOf(focus) && focus->isVisible() && focus != this;
    if (onShownButton)
        return;
    QPushButton *action = nullptr;
    // The order is the priority, not the layout. After a failure both the website button and Retry
    // show, and Retry wins.
    for (QPushButton *button : {m_restartButton, m_retryButton, m_openWebsiteButton}) {
        if (button->isVisibleTo(this)) {
            action = button;
            break;
        }
    }
    // Focusing the dialog when it already has the focus changes nothing in Qt, so a call from
    // focusInEvent() does not loop.
    if (action != nullptr)
        action->setFocus(Qt::OtherFocusReason);
    else
        setFocus(Qt::OtherFocusReason);
}

void DesktopForceUpdateDialog::render()
{
    const AppLocalizations &texts = currentLocalizations();
    const DesktopUpdateState &state = m_updates.state();
    m_title->setText(texts.desktopUpdateRequiredTitle());
    m_message->setText(texts.desktopUpdateRequiredMessage());
    m_openWebsiteButton->setText(texts.desktopUpdateOpenWebsite());
    m_retryButton->setText(texts.retry());
    m_restartButton->setText(texts.desktopUpdateRestartNow());

    // Finding nothing newer does not release the user: up to date gets the same manual text and
    // website button as unavailable, and Retry as well.
    const bool manual = std::holds_alternative<DesktopUpdateUnavailable>(state)
                        || std::holds_alternative<DesktopUpdateUpToDate>(state);
    const bool failed = std::holds_alternative<DesktopUpdateFailed>(state);
    const bool checking = std::holds_alternative<DesktopUpdateChecking>(state);
    const auto *downloading = std::get_if<DesktopUpdateDownloading>(&state);
    const bool ready = std::holds_alternative<DesktopUpdateReadyToRestart>(state);

    m_detail->setVisible(manual || failed);
    m_detail->setText(failed ? texts.desktopUpdateFailed() : texts.desktopUpdateManual());
    m_progress->setVisible(checking || downloading != nullptr);
    if (downloading != nullptr) {
        m_progressLabel->setText(texts.desktopUpdateDownloading(downloading->percent));
        // The other branch leaves the range at 0 to 0, so it has to be restored before a
        // percentage can show: 40 then fills 40 of 100.
        m_progressBar->setRange(0, 100);
        m_progressBar->setValue(downloading->percent);
    } else {
        m_progressLabel->setText(texts.desktopUpdateChecking());
        m_progressBar->setRange(0, 0); // runs without a value
    }
    m_openWebsiteButton->setVisible(manual || failed);
    // Up to date and failed show Retry beside the website button, unavailable shows the website
    // button alone, and ready shows only the restart button. Checking and downloading show none,
    // so the dialog holds the focus.
    m_retryButton->setVisible(failed || std::holds_alternative<DesktopUpdateUpToDate>(state));
    m_restartButton->setVisible(ready);
    for (QPushButton *button : {m_openWebsiteButton, m_retryButton, m_restartButton})
        button->setAccessibleName(button->text());
    // the one action there is takes Enter
    if (ready)
        m_restartButton->setDefault(true);
    else if (m_retryButton->isVisibleTo(this))
        m_retryButton->setDefault(true);
    // Must follow the visibility changes above. Pressing Retry, for example, leads from failed to
    // checking, which hides the focused button, and the focus then goes to the dialog.
    placeFocus();
}

} // namespace dazz
