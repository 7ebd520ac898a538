#pragma once

#include <functional>

#include <QPointer>

#include "desktop/updates/desktop_update_prompts.h"
#include "utils/owner_guard.h"

namespace dazz {

class DesktopUpdateCubit;
class OverlayLayer;
class OverlayRoute;

// The update prompts on the root view's overlay layer, above every page, the sign-in pages
// included. The forced-update dialog stands behind a barrier that ignores clicks and Escape;
// the restart prompt closes on a click outside it or Escape. The layer and the update state
// must outlive it. UI thread.
class RootUpdatePromptLayer final : public DesktopUpdatePromptLayer
{
public:
    // `openWebsite` opens the maker's website in the browser.
    RootUpdatePromptLayer(OverlayLayer &layer,
                          DesktopUpdateCubit &updates,
                          std::function<void()> openWebsite);
    ~RootUpdatePromptLayer() override;

    void openForceDialog(std::function<void()> ended) override;
    void removeForceDialog() override;
    void openRestartPrompt(std::function<void()> closed) override;

private:
    // Runs `ended` once the route goes, unless this layer went first.
    void whenEnded(OverlayRoute *route, std::function<void()> ended);

    OverlayLayer &m_layer;
    DesktopUpdateCubit &m_updates;
    std::function<void()> m_openWebsite;
    QPointer<OverlayRoute> m_forceDialog;
    LifeToken m_life;
};

} // namespace dazz
