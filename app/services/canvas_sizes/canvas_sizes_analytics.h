#pragma once

#include <QString>

namespace dazz {

// The analytics events of the canvas sizes screens, in the parameter order of the event
// methods of AnalyticsManager, which implements it. Calls never fail towards the caller.
// UI thread.
class CanvasSizesAnalytics
{
public:
    virtual ~CanvasSizesAnalytics() = default;
    virtual void canvasSizesSizeChanged(const QString &size, const QString &unit, bool other) = 0;
    virtual void canvasSizesSizePicked(const QString &size, const QString &by) = 0;
    virtual void canvasSizesShapeChanged(const QString &shape) = 0;
    virtual void canvasSizesCompared() = 0;
    virtual void canvasSizesViewMoved(const QString &how) = 0;
    virtual void canvasSizesAction(const QString &action) = 0;
    virtual void canvasSizesCloseup(const QString &shape, bool shaderAvailable) = 0;
    virtual void canvasSizesShaderFailed(const QString &error) = 0;
    virtual void kitPhotoCropped(const QString &from) = 0;
};

} // namespace dazz
