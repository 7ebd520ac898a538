#pragma once

#include <functional>
#include <memory>

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

#include "models/project.h"
#include "services/projects_flow.h"

namespace dazz {

class AnalyticsManager;
class ColorCodesService;
class LocaleService;
class UserScope;
struct ProjectColorsServices;

// Asks, after a kit was saved as finished or abandoned, whether to put its leftovers back into
// the spares ("Finish Leftovers Prompt"). True for "Add leftovers"; false for "Not now" and for
// a prompt closed otherwise or with no navigator above `from`. UI thread.
QCoro::Task<bool> showFinishLeftoversPrompt(QWidget *from, Project kit, LocaleService &locale);

// The kit colours services of the signed-in user; the colour catalogues are the process's.
ProjectColorsServices kitColoursServices(UserScope &scope, const ColorCodesService &colors);

// Shows the leftovers page (`page`, never null) over `navigator` under "Add Leftovers".
using LeftoversPageShow = std::function<void(QWidget *navigator, QWidget *page)>;

// The desktop's way: a page dialog over the navigator's overlay layer.
void showLeftoversPageDialog(QWidget *navigator, QWidget *page);

// The leftovers offer over the navigator that showed the editor: the prompt, the answer to
// analytics, and on yes the leftovers page, shown by `show` (the desktop's page dialog or the
// phone's full-screen page). A page that cannot be made is not shown.
class NavigatorLeftoversOfferHost final : public LeftoversOfferHost
{
public:
    NavigatorLeftoversOfferHost(QWidget *navigator,
                                UserScope &scope,
                                LocaleService &locale,
                                AnalyticsManager &analytics,
                                LeftoversPageShow show = showLeftoversPageDialog);

    QCoro::Task<bool> showFinishPrompt(Project project) override;
    void recordFinishPromptAnswer(const FinishPromptAnswer &answer) override;
    bool isScreenShown() const override;
    void openLeftoversPage(const Project &project) override;

private:
    QPointer<QWidget> m_navigator;
    UserScope &m_scope;
    LocaleService &m_locale;
    AnalyticsManager &m_analytics;
    LeftoversPageShow m_show;
};

// Starts the offer for `kit` over `navigator` without waiting for it; the host lives as long
// as the offer runs.
void startLeftoversOffer(QWidget *navigator,
                         const Project &kit,
                         UserScope &scope,
                         LocaleService &locale,
                         AnalyticsManager &analytics,
                         LeftoversPageShow show);

// The same with the desktop's page dialog.
void startDesktopLeftoversOffer(QWidget *navigator,
                                const Project &kit,
                                UserScope &scope,
                                LocaleService &locale,
                                AnalyticsManager &analytics);

} // namespace dazz
