#pragma once

#include <functional>

#include <QString>

class QWidget;

namespace dazz {

class AppLocalizations;
class InspectorCard;
class Project;

// "40 x 50 cm (16 x 20 inch)": the size in the kit's unit, then in the other one at 2.5 cm
// to the inch (0.4 back), rounded to two decimals. Empty unless both sides are set.
QString viewerSizeText(const Project &kit);
// "Mar 5, '24": English month abbreviations whatever the language.
QString viewerTimelineDate(int year, int month, int day);

// What the details card's size row offers; empty: no button.
struct ViewerDetailsActions
{
    std::function<void()> showInDrills; // set when canvas sizes are on
};

// The cards under the quick actions, built anew from the kit on each render. Each returns
// null when the card is not shown for the kit.
InspectorCard *viewerDetailsCard(const AppLocalizations &l10n,
                                 const Project &kit,
                                 const ViewerDetailsActions &actions);
InspectorCard *viewerPurchaseCard(const AppLocalizations &l10n,
                                  const Project &kit,
                                  std::function<void(const QString &link)> openLink);
InspectorCard *viewerTimelineCard(const AppLocalizations &l10n, const Project &kit);
InspectorCard *viewerNotesCard(const AppLocalizations &l10n, const Project &kit);

} // namespace dazz
