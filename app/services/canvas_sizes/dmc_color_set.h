#pragma once

#include <QCoroTask>
#include <QList>

#include "models/color_code_item.h"

namespace dazz {

class ColorCodesService;

// The colours every drill grid is reduced to: the entries of the first catalogue named "DMC"
// that have a shade, in table order, as 0xRRGGBB. Throws Error when no such catalogue exists.
QList<quint32> dmcColorSet(const QList<ColorsCatalogue> &catalogues);

// Waits for the catalogues to load; their load error is thrown.
QCoro::Task<QList<quint32>> dmcColorSet(ColorCodesService &service);

} // namespace dazz
