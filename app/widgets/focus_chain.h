#pragma once

#include <QWidget>

namespace dazz {

// The first control after `from` in the window's focus chain that lies inside `area` and that
// Tab would stop at: shown within `area`, enabled, taking the focus itself. Null when there is
// none. UI thread.
inline QWidget *tabStopAfter(const QWidget *from, const QWidget *area)
{
    for (QWidget *w = from->nextInFocusChain(); w && w != from; w = w->nextInFocusChain()) {
        if (area->isAncestorOf(w) && (w->focusPolicy() & Qt::TabFocus) && !w->focusProxy()
            && w->isVisibleTo(area) && w->isEnabled())
            return w;
    }
    return nullptr;
}

} // namespace dazz
