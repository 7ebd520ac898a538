#pragma once

#include <optional>

#include <QPixmap>
#include <QRect>
#include <QString>

#include "models/project_enums.h"
#include "models/tag.h"

class QPainter;

namespace dazz {

struct KitRowValues;
struct KitSectionValues;

// The painting of the kit cards, rows, list lines and section headers of the desktop
// pages, in the applied theme's colours. Stateless; UI thread.
namespace KitPainting {

constexpr int kRowHeight = 64;     // library list row: 44 picture + 10 above and below
constexpr int kListRowHeight = 56; // narrow list row: 40 picture + 8 above and below
constexpr int kSectionHeaderHeight = 38;
constexpr int kListHeadingHeight = 30;

// What a kit's picture slot shows: the picture, or none for the placeholder box.
using Picture = std::optional<QPixmap>;

// `tags`: the kit's tags that still exist, in the person's order (none while tags are off).
void paintCard(QPainter &painter,
               const QRect &tile,
               const KitRowValues &kit,
               bool match,
               const Picture &picture,
               const QList<Tag> &tags = {});
void paintRow(QPainter &painter,
              const QRect &rect,
              const KitRowValues &kit,
              bool match,
              const Picture &picture,
              const QList<Tag> &tags = {});
void paintListRow(QPainter &painter,
                  const QRect &rect,
                  const KitRowValues &kit,
                  bool selected,
                  const Picture &picture,
                  const QList<Tag> &tags = {});
// The sticky header: status dot, upper-case name, count, on the page background at 92 %.
void paintSectionHeader(QPainter &painter, const QRect &rect, const KitSectionValues &section);
// Its parts, shared with the colours page: the background with the line under it, and the
// upper-case name from `x` with the count `gap` after it.
void paintStickyHeaderBackground(QPainter &painter, const QRect &rect);
void paintStickyHeaderTitle(
    QPainter &painter, const QRect &rect, int x, const QString &name, int count, int gap);
// A heading of the narrow list, as DesktopSectionHeading draws it.
void paintListHeading(QPainter &painter, const QRect &rect, const QString &title);
void paintStatusDot(QPainter &painter, QPointF center, ProjectStatusTypes status);

// The picture area of a card and the place of its timer chip in it.
QRect cardPictureRect(const QRect &tile);
QRect timerChipRect(const QRect &tile);

} // namespace KitPainting

} // namespace dazz
