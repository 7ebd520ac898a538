#pragma once

#include <cstdint>
#include <functional>

#include <QPointer>
#include <QWidget>

#include "call_queue.h"

class QWindow;

namespace dazz::engine::detail {

// The engine's view: the widget the module fills. It notices when a frame of it has been
// drawn, on screen (its window's update and expose events, which also cover children that
// hide the view itself) or, while hidden, when a redraw is forced (drawn off screen).
class ViewWidget final : public QWidget
{
    Q_OBJECT
public:
    explicit ViewWidget(QWidget *parent = nullptr);

    void setNextFrameCallback(std::function<void()> callback);
    void forceRedraw();
    void reloadSystemFonts();

protected:
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void watchWindow();
    void frameDrawn();
    void fireNextFrame(std::uint64_t callbackId);
    void drawOffscreen();
    void updateAll();

    std::function<void()> m_nextFrame;
    std::uint64_t m_callbackId = 0;
    bool m_offscreenQueued = false;
    QPointer<QWidget> m_watchedTop;
    QPointer<QWindow> m_watchedWindow;
    CallQueue m_calls; // queued draws go with the view
};

} // namespace dazz::engine::detail
