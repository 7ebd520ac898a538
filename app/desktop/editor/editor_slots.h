#pragma once

#include <optional>

#include "services/kit_autofill/kit_autofill_types.h"

class QLabel;
class QLineEdit;
class QWidget;

namespace dazz {

class KitAutofillController;
class ProjectEditorController;
struct EditorContext;

// The places in the kit editor that kit autofill, kit check and tags fill. Each gives the view
// for its place, or null while its feature gives none (the place then takes no space).

// The bar under the header while a new kit is filled from a shop link.
QWidget *desktopKitAutofillBar(const EditorContext &context);
// The card under the picture naming a kit of the user's that the new picture seems to show.
QWidget *kitCoverMatchHint(const EditorContext &context);
// The offer under the shop link field to read the link.
QWidget *kitAutofillLinkOffer(const EditorContext &context, QLineEdit *linkField);
// The note under the price when the filled price is in another currency.
QWidget *kitAutofillPriceNote(const EditorContext &context);
// The mark after a field's label while autofill's value stands in the field; on the cover
// while the shop's picture is the kit's. Nothing without autofill.
void kitAutofillMarkLabel(const EditorContext &context, QLabel *label, KitAutofillField field);
void kitAutofillCoverMark(const EditorContext &context, QWidget *cover);
// The kit's tags in a framed box that opens the tags popover.
QWidget *kitTagsField(const EditorContext &context);

} // namespace dazz
