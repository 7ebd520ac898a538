/*
 * Makes, places and paints the floating add button, makes the loading view and connects a kit list
 * to its picture and tag sources. A tab gets its button from mobileFab, makes the rest of its
 * widgets and then calls finishBuilding, which stores the button. Until then resize and palette
 * events get only QWidget's handling; afterwards a resize moves the button and a palette change
 * renders the tab.
 */
#include "mobile/projects/mobile_tab_parts.h"

#include <QEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include "mobile/projects/mobile_kit_delegate.h"
#include "mobile/projects/mobile_kit_sections_view.h"
#include "services/person_tags_view.h"
#include "styles/icons.h"
#include "styles/style_properties.h"
#include "styles/theme_applier.h"
#include "styles/themed_icon.h"
#include "widgets/photo_image_cache.h"

using namespace Qt::StringLiterals;

namespace dazz {

namespace {

constexpr int kFabSize = 56;
constexpr int kFabMargin = 16;

} // namespace

void MobileTabBase::finishBuilding(QPushButton *fab)
{
    // Stored before the first render(), which needs the subclass's widgets, so call this only once
    // they are all made.
    m_fab = fab;
    render();
}

void MobileTabBase::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (m_fab)
        placeMobileFab(*m_fab, *this);
}

void MobileTabBase::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // a new theme: the glyphs are drawn in its colours
    if (m_fab
        && (event->type() == QEvent::PaletteChange
            || event->type() == QEvent::ApplicationPaletteChange)) {
        refreshThemedIcons(*this);
        render();
    }
}

QWidget *mobileLoadingView(QWidget *parent)
{
    auto *view = new QWidget(parent);
    view->setObjectName(u"loadingView"_s);
    auto *spinner = new QProgressBar(view);
    // A range of 0 to 0 makes QProgressBar show a busy animation instead of a percentage.
    spinner->setRange(0, 0);
    spinner->setTextVisible(false);
    spinner->setFixedWidth(120);
    auto *layout = new QVBoxLayout(view);
    layout->addWidget(spinner, 0, Qt::AlignCenter);
    return view;
}

QPushButton *mobileFab(const QString &objectName, QWidget *tab)
{
    auto *fab = new QPushButton(tab);
    fab->setObjectName(objectName);
    fab->setFixedSize(kFabSize, kFabSize);
    fab->setIconSize(QSize(28, 28));
    setSurface(fab, u"fab"_s);
    return fab;
}

void placeMobileFab(QPushButton &fab, const QWidget &tab)
{
    // In a tab 400 wide and 700 high the button goes to x = 400 - 56 - 16 = 328 and y = 628.
    fab.move(tab.width() - fab.width() - kFabMargin, tab.height() - fab.height() - kFabMargin);
    fab.raise();
}

void renderMobileFab(QPushButton &fab, const QString &accessibleName, bool shown)
{
    fab.setIcon(
        QIcon(iconPixmap(u"add"_s, appliedTheme().fabForeground, 28, fab.devicePixelRatioF())));
    fab.setAccessibleName(accessibleName);
    fab.setVisible(shown);
}

void attachKitSources(MobileKitSectionsView &view, PersonTagsView &personTags)
{
    PhotoImageCache *cache = PhotoImageCache::instance();
    view.kitDelegate().setImageSource(cache);
    if (cache) {
        QWidget *viewport = view.viewport();
        // The viewport is also the context object, so the connection ends with it.
        QObject::connect(cache, &ImageSource::ready, viewport, [viewport] { viewport->update(); });
    }
    PersonTagsView *tags = &personTags;
    // The tags are read again on each call, and personTags must outlive this function's use.
    view.kitDelegate().setKitTags(
        [tags](const QStringList &ids) { return kitTagsInOrder(tags->coloredTags(), ids); });
}

} // namespace dazz
