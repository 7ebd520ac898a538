#pragma once

#include <functional>

#include <QList>
#include <QString>
#include <QWidget>

#include "models/filter_options.h"

class QPushButton;

namespace dazz {

class MobileKitSectionsView;
class PersonTagsView;

// The pieces the phone tabs share.

// The features the tabs start that bring their own screens: the kit check (startKitCheck)
// and the canvas sizes (startCanvasSizes). An empty one starts nothing.
struct MobileFeatureStarts
{
    std::function<void(QWidget *from)> kitCheck;
    std::function<void(QWidget *from)> canvasSizes;
};

// A phone tab: its add button floats over the bottom end corner, and a new theme renders it
// again with its glyphs in the new colours (once the tab is built).
class MobileTabBase : public QWidget
{
    Q_OBJECT
public:
    using QWidget::QWidget;

protected:
    // Shows the state holder's state; cheap and idempotent.
    virtual void render() = 0;
    // Ends the build: the add button is `fab`, and theme changes render from now on.
    void finishBuilding(QPushButton *fab);
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    QPushButton *m_fab = nullptr;
};

// A centred progress indicator, for a list that is still loading.
QWidget *mobileLoadingView(QWidget *parent);

// The round add button floating over `tab`'s bottom end corner; placeMobileFab puts it there
// (call on every resize and render).
QPushButton *mobileFab(const QString &objectName, QWidget *tab);
void placeMobileFab(QPushButton &fab, const QWidget &tab);
// Its icon in the theme's colours, for the current theme.
void renderMobileFab(QPushButton &fab, const QString &accessibleName, bool shown);

// The kits' pictures from the app's picture cache, repainting what arrives, and the kits'
// tag labels in the person's order.
void attachKitSources(MobileKitSectionsView &view, PersonTagsView &personTags);

} // namespace dazz
