/*
 * Carries a finished or abandoned kit from the prompt to the page where its leftovers are added.
 * Starting an offer moves a host into a detached coroutine, which hands it to offerLeftovers; the
 * host's methods show the prompt, pass its answer to analytics and open the page. The prompt's
 * buttons close their route with a bool, which the waiting coroutine receives. The page gets its
 * own controller, built from the user's services. The host keeps references, so the user scope,
 * locale service and analytics must outlive the offer, while the navigator may go at any time.
 */
#include "desktop/leftovers/leftovers_flow.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "blocs/project_colors_controller.h"
#include "desktop/leftovers/project_leftovers_page.h"
#include "l10n/app_localizations.h"
#include "l10n/locale_service.h"
#include "overlays/desktop_overlays.h"
#include "overlays/desktop_question.h"
#include "overlays/overlay_layer.h"
#include "repos/custom_colors_repository.h"
#include "repos/drills_stock_repository.h"
#include "repos/projects_repository.h"
#include "services/analytics_manager.h"
#include "services/color_codes_service.h"
#include "styles/style_properties.h"
#include "utils/clock.h"
#include "utils/dazz_shared_preferences.h"
#include "utils/fire_and_forget.h"
#include "utils/logger.h"
#include "utils/service_registry.h"
#include "utils/user_scope.h"

using namespace Qt::StringLiterals;

namespace dazz {

namespace {

constexpr int kPromptWidth = 420;

// Builds the prompt without a parent, so the dialog that receives it has to take it over.
QWidget *promptContent(const Project &kit, const AppLocalizations &l10n)
{
    const bool abandoned = kit.status() == ProjectStatusTypes::Abandoned;
    const QString name = kit.projectName().value_or(QString());
    // A missing name and an empty one are treated alike: an abandoned kit called "Sunset" gets
    // kitIsAbandoned("Sunset"), while the same kit without a name gets the bare statusAbandoned
    // text.
    const QString title = name.isEmpty()
                              ? (abandoned ? l10n.statusAbandoned() : l10n.finished())
                              : (abandoned ? l10n.kitIsAbandoned(name) : l10n.kitIsFinished(name));
    auto *content = new QWidget;
    content->setObjectName(u"finishLeftoversPrompt"_s);
    content->setFixedWidth(kPromptWidth);
    auto *heading = desktopDialogTitle(title, u"promptTitle"_s, content);
    auto *text = new QLabel(l10n.finishPromptQuestion(int(kit.bagsRequired().size())) + u' '
                                + l10n.finishPromptLater(),
                            content);
    text->setObjectName(u"promptText"_s);
    text->setWordWrap(true);
    setTone(text, Tone::Muted);
    auto *notNow = new QPushButton(l10n.notNow(), content);
    notNow->setObjectName(u"notNow"_s);
    setButtonVariant(notNow, ButtonVariant::Text);
    auto *add = new QPushButton(l10n.addLeftovers(), content);
    add->setObjectName(u"addLeftovers"_s);
    setButtonVariant(add, ButtonVariant::Primary);
    // Both buttons must pop a bool, as showFinishLeftoversPrompt reads the route's result as one.
    // With content as the context object the connections end when the prompt is destroyed.
    QObject::connect(
        notNow, &QPushButton::clicked, content, [content] { popRoute(content, false); });
    QObject::connect(add, &QPushButton::clicked, content, [content] { popRoute(content, true); });
    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    buttons->addStretch(1);
    buttons->addWidget(notNow);
    buttons->addWidget(add);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(24, 20, 24, 16);
    column->setSpacing(8);
    column->addWidget(heading);
    column->addWidget(text);
    column->addSpacing(12);
    column->addLayout(buttons);
    return content;
}

// The coroutine frame owns the host and its own copy of the kit, so the raw pointer given to
// offerLeftovers stays valid across its suspensions.
QCoro::Task<> runOffer(std::unique_ptr<NavigatorLeftoversOfferHost> host, Project kit)
{
    co_await offerLeftovers(host.get(), std::move(kit));
}

} // namespace

QCoro::Task<bool> showFinishLeftoversPrompt(QWidget *from, Project kit, LocaleService &locale)
{
    const AppLocalizations &l10n = locale.localizations();
    // The builder borrows kit and l10n by reference; kit is this coroutine's own parameter and
    // lives until the answer is in.
    OverlayRoute *route = openDesktopPageDialog(
        from, [&kit, &l10n] { return promptContent(kit, l10n); }, u"Finish Leftovers Prompt"_s);
    // the offered action has the focus, so Enter adds the leftovers and Esc is "Not now"; set
    // once the prompt is in the window, as a focus set while it is built is lost on the way
    if (auto *add = route ? route->findChild<QPushButton *>(u"addLeftovers"_s) : nullptr)
        add->setFocus(Qt::PopupFocusReason);
    // A prompt closed without either button leaves no value, which counts as "Not now".
    const std::optional<bool> answer = co_await resultOf<bool>(route);
    co_return answer.value_or(false);
}

// The struct holds plain pointers and owns nothing, so the scope, the catalogues and the
// registered services must outlive any controller made from it.
ProjectColorsServices kitColoursServices(UserScope &scope, const ColorCodesService &colors)
{
    ProjectColorsServices services;
    services.customColors = &scope.get<CustomColorsRepository>();
    services.stock = &scope.get<DrillsStockRepository>();
    services.projects = &scope.get<ProjectsRepository>();
    services.colorCodes = &colors;
    services.analytics = &AnalyticsManager::instance();
    services.clock = &systemClock();
    ServiceRegistry &registry = serviceRegistry();
    // Preferences are optional: when none are registered the member keeps its default.
    if (registry.isRegistered<DazzSharedPreferences>())
        services.preferences = &registry.get<DazzSharedPreferences>();
    return services;
}

// Makes a page together with its controller, or returns null when the colour catalogues, the kit's
// document id or the stock repository is missing. The caller receives a page without a parent and
// has to place it.
ProjectLeftoversPage *
ProjectLeftoversPage::withOwnController(UserScope &scope, LocaleService &locale, const Project &kit)
{
    ServiceRegistry &registry = serviceRegistry();
    if (!registry.isRegistered<ColorCodesService>() || !kit.documentID()
        || !scope.isRegistered<DrillsStockRepository>()) {
        logger().warning(u"leftovers page not opened: no colours services"_s);
        return nullptr;
    }
    ProjectsRepository &projects = scope.get<ProjectsRepository>();
    // The repository's copy wins over the one passed in, which may be older by the time the prompt
    // is answered; the passed kit serves when the repository has none. The id was checked above,
    // so it can be dereferenced.
    const Project latest = projects.projectByDocumentId(*kit.documentID()).value_or(kit);
    auto controller = ProjectColorsController::make(
        kitColoursServices(scope, registry.get<ColorCodesService>()), latest);
    controller->watchAll();
    auto *page = new ProjectLeftoversPage(controller, LeftoversEntry::Prompt, locale);
    // Makes the page's destructor dispose the controller, which nobody else would do here.
    page->m_ownsController = true;
    return page;
}

void showLeftoversPageDialog(QWidget *navigator, QWidget *page)
{
    // The builder returns the same, already made page whenever it is called, so it must be used
    // for one dialog only.
    openDesktopPageDialog(
        navigator, [page] { return page; }, u"Add Leftovers"_s);
}

NavigatorLeftoversOfferHost::NavigatorLeftoversOfferHost(QWidget *navigator,
                                                         UserScope &scope,
                                                         LocaleService &locale,
                                                         AnalyticsManager &analytics,
                                                         LeftoversPageShow show)
    : m_navigator(navigator)
    , m_scope(scope)
    , m_locale(locale)
    , m_analytics(analytics)
    , m_show(std::move(show))
{}

QCoro::Task<bool> NavigatorLeftoversOfferHost::showFinishPrompt(Project project)
{
    // The pointer turns null when the navigator is destroyed; the offer then ends as if declined.
    if (!m_navigator)
        co_return false;
    co_return co_await showFinishLeftoversPrompt(m_navigator, std::move(project), m_locale);
}

void NavigatorLeftoversOfferHost::recordFinishPromptAnswer(const FinishPromptAnswer &answer)
{
    m_analytics.finishPromptAnswered(answer.answer, answer.status);
}

bool NavigatorLeftoversOfferHost::isScreenShown() const
{
    // Also false when the navigator is hidden through one of its ancestors.
    return m_navigator && m_navigator->isVisible();
}

void NavigatorLeftoversOfferHost::openLeftoversPage(const Project &project)
{
    // the page owns a controller: make it only where it can be shown
    if (!m_navigator || !OverlayLayer::nearest(m_navigator) || !m_show)
        return;
    ProjectLeftoversPage *page =
        ProjectLeftoversPage::withOwnController(m_scope, m_locale, project);
    if (!page)
        return;
    // From here the page belongs to whatever m_show does with it; this host keeps no pointer to
    // it.
    m_show(m_navigator, page);
}

void startLeftoversOffer(QWidget *navigator,
                         const Project &kit,
                         UserScope &scope,
                         LocaleService &locale,
                         AnalyticsManager &analytics,
                         LeftoversPageShow show)
{
    auto host = std::make_unique<NavigatorLeftoversOfferHost>(
        navigator, scope, locale, analytics, std::move(show));
    // The kit is copied into the coroutine's parameter, so the caller's object may go as soon as
    // this returns.
    fireAndForget(runOffer(std::move(host), kit), u"leftovers offer"_s);
}

void startDesktopLeftoversOffer(QWidget *navigator,
                                const Project &kit,
                                UserScope &scope,
                                LocaleService &locale,
                                AnalyticsManager &analytics)
{
    startLeftoversOffer(navigator, kit, scope, locale, analytics, showLeftoversPageDialog);
}

} // namespace dazz
