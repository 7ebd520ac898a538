/*
 * Puts the two update prompts on the overlay layer as routes and reports when they end. Each open
 * call builds the widget, pushes it with its barrier rule and passes the new route to whenEnded(),
 * which starts a coroutine that waits for the route's outcome. Only the forced dialog's route is
 * remembered, because only that one is removed from outside.
 */
#include "desktop/updates/root_update_prompt_layer.h"

#include "desktop/updates/desktop_force_update_dialog.h"
#include "desktop/updates/desktop_restart_prompt.h"
#include "overlays/desktop_overlays.h"
#include "overlays/overlay_layer.h"
#include "utils/fire_and_forget.h"

using namespace Qt::StringLiterals;

namespace dazz {
namespace {

// The parameters are taken by value because the coroutine frame must own them while it is
// suspended; references to the caller's temporaries would dangle.
QCoro::Task<>
awaitEnd(std::shared_ptr<RouteOutcome> outcome, OwnerGuard alive, std::function<void()> ended)
{
    // a named awaiter: g++ 12 destroys a temporary one twice
    RouteOutcome::Awaiter awaiter{std::move(outcome)};
    co_await awaiter;
    if (alive)
        ended();
}

} // namespace

RootUpdatePromptLayer::RootUpdatePromptLayer(OverlayLayer &layer,
                                             DesktopUpdateCubit &updates,
                                             std::function<void()> openWebsite)
    : m_layer(layer)
    , m_updates(updates)
    , m_openWebsite(std::move(openWebsite))
{}

RootUpdatePromptLayer::~RootUpdatePromptLayer() = default;

void RootUpdatePromptLayer::whenEnded(OverlayRoute *route, std::function<void()> ended)
{
    fireAndForget(awaitEnd(route->outcome(), OwnerGuard(m_life), std::move(ended)),
                  u"update prompt"_s);
}

void RootUpdatePromptLayer::openForceDialog(std::function<void()> ended)
{
    auto *dialog = new DesktopForceUpdateDialog(m_updates, m_openWebsite);
    OverlayRoute *route = pushDialogOverlay(m_layer,
                                            u"desktopForceUpdate"_s,
                                            BarrierRule::Block,
                                            dialog,
                                            kPageDialogMaxSize,
                                            kPageDialogInset);
    // a click on the barrier leaves the keys with the dialog: Enter stays its action
    route->setFocusProxy(dialog);
    // The QPointer empties itself if the route is destroyed, so a later removeForceDialog() does
    // not touch a dead route.
    m_forceDialog = route;
    whenEnded(route, std::move(ended));
}

void RootUpdatePromptLayer::removeForceDialog()
{
    if (OverlayRoute *route = m_forceDialog.data())
        m_layer.remove(route);
    // Forgotten even if the route object still exists for a while, so a second call does not
    // remove it again.
    m_forceDialog.clear();
}

void RootUpdatePromptLayer::openRestartPrompt(std::function<void()> closed)
{
    auto *prompt = new DesktopRestartPrompt(m_updates);
    OverlayRoute *route = pushDialogOverlay(m_layer,
                                            u"desktopRestartPrompt"_s,
                                            BarrierRule::Dismiss,
                                            prompt,
                                            kPageDialogMaxSize,
                                            kPageDialogInset);
    // Later and Restart now close it through the prompt, a click outside or Escape through
    // the barrier; either way the route ends once
    QObject::connect(prompt, &DesktopRestartPrompt::closed, route, [layer = &m_layer, route] {
        // With the route as context object, the connection goes when the route does, so the
        // captured pointer is not used after that.
        layer->remove(route);
    });
    whenEnded(route, std::move(closed));
}

} // namespace dazz
