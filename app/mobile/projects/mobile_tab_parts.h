#pragma once

#include <functional>

#include <QList>
#include <QString>

#include "models/filter_options.h"

class QPushButton;
class QWidget;

namespace dazz {

class MobileKitSectionsView;
class PersonTagsView;

// The pieces the phone tabs share.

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
