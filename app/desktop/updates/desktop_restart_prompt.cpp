/*
 * Offers the restart that installs a downloaded update in two forms: a card with Later and Restart
 * now, and a sidebar entry. The card does not watch the update state or hide itself; it announces
 * its end through closed() and leaves the rest to the listener. The entry does subscribe to the
 * cubit and shows or hides itself with each state. Both ask for the restart with the same call.
 */
#include "desktop/updates/desktop_restart_prompt.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QVBoxLayout>

#include "blocs/desktop_update_cubit.h"
#include "desktop/updates/update_card.h"
#include "l10n/app_localizations.h"
#include "l10n/locale_service.h"
#include "styles/style_properties.h"
#include "utils/fire_and_forget.h"

using namespace Qt::StringLiterals;

namespace dazz {

DesktopRestartPrompt::DesktopRestartPrompt(DesktopUpdateCubit &updates, QWidget *parent)
    : QWidget(parent)
    , m_updates(updates)
    , m_title(new QLabel(this))
    , m_message(new QLabel(this))
    , m_laterButton(new QPushButton(this))
    , m_restartButton(new QPushButton(this))
{
    setObjectName(u"desktopRestartPrompt"_s);
    m_title->setObjectName(u"restartPromptTitle"_s);
    m_message->setObjectName(u"restartPromptMessage"_s);
    styleUpdateCard(this, m_title, m_message);
    m_laterButton->setObjectName(u"laterButton"_s);
    setButtonVariant(m_laterButton, ButtonVariant::Text);
    // Outside a QDialog Qt leaves this off, and Enter would not press Later while it has the
    // focus.
    m_laterButton->setAutoDefault(true);
    m_restartButton->setObjectName(u"restartNowButton"_s);
    setButtonVariant(m_restartButton, ButtonVariant::Primary);
    m_restartButton->setDefault(true);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(24, 24, 24, 20);
    column->setSpacing(16);
    column->addWidget(m_title);
    column->addWidget(m_message);
    // Adds to the layout's own spacing: 16 + 4 gives 20 pixels above the buttons.
    column->addSpacing(4);
    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    buttons->addStretch(1);
    buttons->addWidget(m_laterButton);
    buttons->addWidget(m_restartButton);
    column->addLayout(buttons);

    connect(m_laterButton, &QPushButton::clicked, this, &DesktopRestartPrompt::dismiss);
    connect(m_restartButton, &QPushButton::clicked, this, [this] {
        // Closing comes first, so closed() goes out whatever becomes of the restart.
        dismiss();
        fireAndForget(m_updates.restartToUpdate(false), u"restart to update"_s);
    });
    connect(&currentLocaleService(), &LocaleService::changed, this, &DesktopRestartPrompt::render);
    render();
}

DesktopRestartPrompt::~DesktopRestartPrompt() = default;

void DesktopRestartPrompt::dismiss()
{
    // Later, Escape and Restart now all end here, and closed() goes out once at most. Nothing here
    // resets the flag, so one prompt serves one showing.
    if (m_closed)
        return;
    // Set before the signal, so that a slot which leads back into dismiss() returns at once.
    m_closed = true;
    Q_EMIT closed();
}

void DesktopRestartPrompt::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        dismiss();
        return;
    }
    QWidget::keyPressEvent(event);
}

void DesktopRestartPrompt::render()
{
    const AppLocalizations &texts = currentLocalizations();
    m_title->setText(texts.desktopUpdateReadyTitle());
    m_message->setText(texts.desktopUpdateReadyMessage());
    m_laterButton->setText(texts.later());
    m_restartButton->setText(texts.desktopUpdateRestartNow());
    m_laterButton->setAccessibleName(m_laterButton->text());
    m_restartButton->setAccessibleName(m_restartButton->text());
}

RestartToUpdateItem::RestartToUpdateItem(DesktopUpdateCubit &updates, QWidget *parent)
    : SidebarItem(u"system_update"_s, parent)
    , m_updates(updates)
{
    setObjectName(u"restartToUpdateItem"_s);
    setHighlighted(true);
    // "Zum Aktualisieren neu starten" is wider than the sidebar
    setLabelWraps(true);
    connect(this, &QPushButton::clicked, this, [this] {
        fireAndForget(m_updates.restartToUpdate(false), u"restart to update from the sidebar"_s);
    });
    connect(&currentLocaleService(), &LocaleService::changed, this, &RestartToUpdateItem::render);
    m_subscription = m_updates.listen([this](const DesktopUpdateState &) { render(); });
    // Sets the first label and visibility without waiting for a change, so an update that is
    // already ready shows at once.
    render();
}

RestartToUpdateItem::~RestartToUpdateItem() = default;

void RestartToUpdateItem::render()
{
    setLabel(currentLocalizations().desktopUpdateRestart());
    // Only the ready state shows the entry; a download at 100 percent still keeps it hidden. The
    // label is set either way, so it is in the current language when the entry appears.
    setVisible(std::holds_alternative<DesktopUpdateReadyToRestart>(m_updates.state()));
}

} // namespace dazz
