#pragma once

#include <QList>
#include <QPointer>
#include <QVariant>
#include <QWidget>

namespace dazz {

class OverlayRoute;

// A stack of overlays (popovers, sheets, dialogs) drawn over its host widget, in window
// coordinates, and gone with the host's tree. Hidden while empty so the host gets every
// click. The root view holds one for whole-window overlays, the signed-in navigator one for
// those that leave with the signed-in user. UI thread.
class OverlayLayer final : public QWidget
{
    Q_OBJECT
public:
    explicit OverlayLayer(QWidget *host);
    ~OverlayLayer() override;

    // The layer nearest above `from`: the one `from` stands on, else the first held by one of
    // its ancestors. Null when there is none.
    static OverlayLayer *nearest(const QWidget *from);
    // The outermost layer above `from`.
    static OverlayLayer *root(const QWidget *from);
    // The route drawn above all others in `window`, whatever layer holds it; null when none.
    static OverlayRoute *topmostRoute(const QWidget *window);

    // Takes ownership and shows `route` above the others; the focus moves into it.
    OverlayRoute *push(OverlayRoute *route);

    QList<OverlayRoute *> routes() const;
    OverlayRoute *top() const;

    bool isEmpty() const { return routes().isEmpty(); }

    // Closes the top route with `result`.
    void pop(QVariant result = {});
    // Closes routes from the top until `keep` is the top one (null: until none is left).
    void popUntil(const OverlayRoute *keep);

    // Closes every route.
    void popAll() { popUntil(nullptr); }

    // Closes `route` wherever it stands; those above it stay.
    void remove(OverlayRoute *route, QVariant result = {});

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void closeRoute(OverlayRoute *route, QVariant result);
    void checkResizeRules();
    void updateVisibility();

    QList<QPointer<OverlayRoute>> m_routes;
    bool m_resizeCheckQueued = false;
};

} // namespace dazz
