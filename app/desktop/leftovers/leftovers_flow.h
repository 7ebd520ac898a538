#pragma once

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

// The desktop's leftovers offer over the navigator that showed the editor: the prompt, the
// answer to analytics, and on yes the leftovers page in a page dialog ("Add Leftovers").
class DesktopLeftoversOfferHost final : public LeftoversOfferHost
{
public:
    DesktopLeftoversOfferHost(QWidget *navigator,
                              UserScope &scope,
                              LocaleService &locale,
                              AnalyticsManager &analytics);

    QCoro::Task<bool> showFinishPrompt(Project project) override;
    void recordFinishPromptAnswer(const FinishPromptAnswer &answer) override;
    bool isScreenShown() const override;
    void openLeftoversPage(const Project &project) override;

private:
    QPointer<QWidget> m_navigator;
    UserScope &m_scope;
    LocaleService &m_locale;
    AnalyticsManager &m_analytics;
};

// Starts the offer for `kit` over `navigator` without waiting for it; the host lives as long
// as the offer runs.
void startDesktopLeftoversOffer(QWidget *navigator,
                                const Project &kit,
                                UserScope &scope,
                                LocaleService &locale,
                                AnalyticsManager &analytics);

} // namespace dazz
