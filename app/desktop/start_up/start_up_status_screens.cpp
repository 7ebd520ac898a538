/*
 * Builds the two pages shown while start-up is busy or has stopped with an error. Both follow one
 * pattern: the constructor creates the child widgets and the layout once, without text, then
 * connects to the locale service and calls render(), which writes the translated strings. A
 * language switch therefore re-runs render() on the existing widgets and rebuilds nothing. The
 * locale service is held by reference, so it has to outlive both screens.
 */
#include "desktop/start_up/start_up_status_screens.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include "l10n/app_localizations.h"
#include "l10n/locale_service.h"
#include "styles/style_properties.h"

using namespace Qt::StringLiterals;

namespace dazz {
namespace {

// The parent owns the label. Word wrap lets long translations and error messages break instead of
// widening the page.
QLabel *centredLabel(const QString &name, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setObjectName(name);
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    return label;
}

} // namespace

LoadingScreen::LoadingScreen(LoadingType type, LocaleService &locale, QWidget *parent)
    : QWidget(parent)
    , m_type(type)
    , m_locale(locale)
    , m_text(centredLabel(u"loadingText"_s, this))
{
    setObjectName(u"loadingScreen"_s);
    auto *spinner = new QProgressBar(this);
    spinner->setObjectName(u"loadingSpinner"_s);
    spinner->setRange(0, 0); // no known end: a busy indicator
    spinner->setTextVisible(false);
    // The width follows the font: at an average of 7 px per character the bar is at most 210 px
    // wide.
    spinner->setMaximumWidth(fontMetrics().averageCharWidth() * 30);
    auto *layout = new QVBoxLayout(this);
    layout->addStretch();
    layout->addWidget(spinner, 0, Qt::AlignHCenter);
    layout->addSpacing(fontMetrics().height());
    layout->addWidget(m_text);
    layout->addStretch();
    connect(&m_locale, &LocaleService::changed, this, [this] { render(); });
    render();
}

void LoadingScreen::render()
{
    const AppLocalizations &l10n = m_locale.localizations();
    // Any type other than General gets the account deletion text, so a new LoadingType needs its
    // own case here.
    m_text->setText(m_type == LoadingType::General ? l10n.loading() : l10n.deletingAccount());
}

StartUpErrorScreen::StartUpErrorScreen(QString message,
                                       std::function<void()> retry,
                                       LocaleService &locale,
                                       QWidget *parent)
    : QWidget(parent)
    , m_message(std::move(message))
    , m_locale(locale)
    , m_heading(centredLabel(u"errorHeading"_s, this))
    , m_note(centredLabel(u"errorNote"_s, this))
    , m_details(centredLabel(u"errorDetails"_s, this))
    , m_retry(new QPushButton(this))
{
    setObjectName(u"errorScreen"_s);
    m_retry->setObjectName(u"retryButton"_s);
    m_retry->setAutoDefault(true); // Enter presses it, as Space does
    setTextRole(m_heading, TextRole::TitleMedium);
    // font() gives a read-only reference, hence the copy that is changed and set back.
    QFont detailsFont = m_details->font();
    detailsFont.setItalic(true);
    m_details->setFont(detailsFont);
    // Lets the user select the error text with the mouse and copy it.
    m_details->setTextInteractionFlags(Qt::TextSelectableByMouse);
    auto *layout = new QVBoxLayout(this);
    const int gap = fontMetrics().height();
    layout->setContentsMargins(gap * 2, gap, gap * 2, gap);
    layout->addStretch();
    layout->addWidget(m_heading);
    layout->addSpacing(gap);
    layout->addWidget(m_note);
    layout->addSpacing(gap);
    layout->addWidget(m_details);
    layout->addSpacing(gap);
    layout->addWidget(m_retry, 0, Qt::AlignHCenter);
    layout->addStretch();
    // The callback moves into the connection and runs on each click, so it must not be empty.
    connect(m_retry, &QPushButton::clicked, this, std::move(retry));
    connect(&m_locale, &LocaleService::changed, this, [this] { render(); });
    render();
}

void StartUpErrorScreen::render()
{
    const AppLocalizations &l10n = m_locale.localizations();
    m_heading->setText(l10n.initializationError());
    m_note->setText(l10n.networkRequiredMessage());
    // The raw message is kept in m_message because the sentence around it is built anew for each
    // language.
    m_details->setText(l10n.errorDetails(m_message));
    m_retry->setText(l10n.retry());
}

} // namespace dazz
