#pragma once

#include <functional>
#include <memory>

#include "desktop/legend_scan/desktop_legend_scan.h"

class QWidget;

namespace dazz {

class ColorCodesService;
class DesktopAddColorsButton;
class LocaleService;
class ProjectColorsController;
class UserScope;

// Makes `button` offer the legend scan while the "dazzloom-legend-scan" flag is on, marked
// "New" until the account's first scan, and opens the scan dialog for `controller` from it.
// On colours added, `pane` shows "Added {n} colors from the legend" with Undo for 6 seconds;
// when the scan ends in picking by hand it runs `pickByHand` (the button's own pick way is the
// pane's to answer). `scope`, `locale` and `colors` outlive the button.
void connectLegendScanEntry(DesktopAddColorsButton *button,
                            QWidget *pane,
                            std::shared_ptr<ProjectColorsController> controller,
                            std::function<void()> pickByHand,
                            UserScope &scope,
                            LocaleService &locale,
                            const ColorCodesService &colors);

// What the pane does with the dialog's result: the added-colours message with Undo, or the
// picker.
void showLegendScanOutcome(QWidget *pane,
                           const LegendScanResult &result,
                           LocaleService &locale,
                           const std::function<void()> &pickByHand);

} // namespace dazz
