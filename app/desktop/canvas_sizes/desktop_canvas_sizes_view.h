#pragma once

#include <functional>
#include <memory>

#include <QCoroTask>
#include <QList>
#include <QStringList>
#include <QWidget>

#include "services/canvas_sizes/canvas_size.h"
#include "styles/canvas_sizes_colors.h"
#include "widgets/theme_rebuild.h"

class QBoxLayout;
class QLabel;
class QPushButton;
class QToolButton;

namespace dazz {

class CanvasSizePicture;
class CanvasSizeRadio;
class CanvasSizesController;
class CanvasSizesSegmented;
class CanvasZoomControl;
class LocaleService;
class PictureMap;
class ViewGlide;

// The row at the top of every canvas sizes step: an optional back arrow, the title and the
// close button, with a divider below.
class CanvasStepHeader final : public QWidget
{
    Q_OBJECT

public:
    CanvasStepHeader(std::function<void()> close, std::function<void()> back, QWidget *parent);
    void render(const QString &title, const QString &closeText);
    // Shows the back arrow (given a back action) and moves the title in for it.
    void setBackVisible(bool visible);

protected:
    void changeEvent(QEvent *event) override;

private:
    // The arrow and the cross in the current theme's colours.
    void setIcons();

    QToolButton *m_back = nullptr;
    QBoxLayout *m_row;
    QLabel *m_title;
    QToolButton *m_close;
    ThemeRebuild m_themeRebuild;
};

// Two canvas sizes of one picture side by side, panned and zoomed together, with the map,
// zoom, size chips, shape and unit on the side and, for a kit, the use button. Lives in the
// canvas sizes dialog's navigator; works through one controller, which it disposes when it
// owns it (the controller is then its QObject child).
class DesktopCanvasSizesView final : public QWidget
{
    Q_OBJECT

public:
    using UseAction = std::function<QCoro::Task<bool>()>;

    DesktopCanvasSizesView(CanvasSizesController &controller,
                           std::function<void()> close,
                           bool ownsController,
                           UseAction use,
                           const LocaleService &locale,
                           bool animationsDisabled,
                           QWidget *parent = nullptr);
    ~DesktopCanvasSizesView() override;

    void render();

    ViewGlide &glide() const { return *m_glide; }

    QList<CanvasSizePicture *> pictures() const { return m_pictures; }

    // The map's height for the view's available height.
    static int mapHeightFor(int availableHeight);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void rebuildPanes();
    void rebuildChips();
    // Tab in reading order: the header, the panes, their sizes, then the side from the top.
    void orderTabs();
    void openCloseup(const CanvasSize &size);
    QCoro::Task<> askOtherSize();
    QCoro::Task<> useSize();

    CanvasSizesController &m_controller;
    std::function<void()> m_close;
    bool m_ownsController;
    UseAction m_use;
    const LocaleService &m_locale;
    bool m_animationsDisabled;
    CanvasSizesColors m_colors;
    ViewGlide *m_glide;
    CanvasStepHeader *m_header;
    QWidget *m_picturesArea;
    QBoxLayout *m_picturesRow;
    QBoxLayout *m_radiosRow;
    QList<CanvasSize> m_paneSizes;
    QList<CanvasSizePicture *> m_pictures;
    QList<CanvasSizeRadio *> m_radios;
    PictureMap *m_map;
    CanvasZoomControl *m_zoom;
    QLabel *m_sizesLabel;
    QWidget *m_chips;
    // the chips shown: their sizes in order, their labels (the other size's last), selection
    QList<CanvasSize> m_chipSizes;
    QStringList m_chipLabels;
    QList<bool> m_chipSelected;
    QLabel *m_drillsLabel;
    CanvasSizesSegmented *m_shape;
    CanvasSizesSegmented *m_unit;
    QLabel *m_note;
    QPushButton *m_useButton = nullptr;
};

} // namespace dazz
