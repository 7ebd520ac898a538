/*
 * Shows the sort orders in a bottom sheet and returns the chosen one to a waiting coroutine.
 * show() opens the sheet on an overlay route and suspends; the sheet's constructor has grouped the
 * orders by category and connected each row, so a click pops the route with the order as an int.
 * show() then resumes and casts that int back, or returns nullopt when the route closed without a
 * value.
 */
#include "mobile/projects/projects_sort_sheet.h"

#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

#include "l10n/app_localizations.h"
#include "mobile/shell/mobile_overlays.h"
#include "models/labels/status_colors.h"
#include "overlays/overlay_route.h"
#include "styles/icons.h"
#include "styles/style_properties.h"
#include "styles/theme_applier.h"
#include "utils/clock.h"

using namespace Qt::StringLiterals;

namespace dazz {

namespace {

// Asked for on every paint, so a row follows a theme change without storing a colour.
QColor accent()
{
    return QColor::fromRgba(
        roleArgb(accentColor(appliedTheme().colors.brightness == Brightness::Dark)));
}

constexpr int kRowHeight = 60;
constexpr int kMarkSize = 20;

} // namespace

SortOrderRow::SortOrderRow(ProjectSortType type,
                           bool current,
                           const AppLocalizations &l10n,
                           QWidget *parent)
    : QAbstractButton(parent)
    , m_type(type)
    , m_current(current)
    , m_subtitle(ProjectSortTypeExtension::localizedSubtitle(type, l10n))
{
    setObjectName(u"sortRow:"_s + ProjectSortTypeExtension::name(type));
    setText(ProjectSortTypeExtension::localizedTitle(type, l10n));
    setAccessibleName(text());
    // The mark comes from m_current, which is fixed at construction. A click therefore never moves
    // it; it only closes the sheet.
    setCheckable(false);
    setCursor(Qt::PointingHandCursor);
    if (type == ProjectSortType::activeFirst)
        m_pill = l10n.recommended();
}

// QAbstractButton computes no size from its text, so without this the layout would have no
// preferred height for the row.
QSize SortOrderRow::sizeHint() const
{
    return {320, kRowHeight};
}

void SortOrderRow::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const AppTheme &theme = appliedTheme();
    const QColor tint = accent();
    // The inset of 2 above and below keeps the backgrounds of two adjoining rows 4 apart, as the
    // column itself has no spacing.
    const QRect area = rect().adjusted(8, 2, -8, -2);
    if (m_current) {
        QColor fill = tint;
        fill.setAlphaF(0.12f);
        painter.setPen(Qt::NoPen);
        painter.setBrush(fill);
        painter.drawRoundedRect(area, 10, 10);
    } else if (hasFocus() || underMouse()) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(theme.colors.surfaceContainerHigh);
        painter.drawRoundedRect(area, 10, 10);
    }
    const QRect mark(area.left() + 12, area.center().y() - kMarkSize / 2, kMarkSize, kMarkSize);
    const qreal ratio = devicePixelRatioF();
    if (m_current) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(tint);
        painter.drawEllipse(mark);
        // An inset of 3 on each side leaves 20 - 6 = 14, the size the pixmap is asked for, so the
        // check is not scaled.
        painter.drawPixmap(mark.adjusted(3, 3, -3, -3),
                           iconPixmap(u"check"_s, theme.colors.onPrimary, kMarkSize - 6, ratio));
    } else {
        painter.setPen(QPen(theme.colors.outline, 2));
        painter.setBrush(Qt::NoBrush);
        // A pen 2 wide paints 1 to each side of its path, so this inset keeps the ring inside the
        // circle that a filled mark covers.
        painter.drawEllipse(mark.adjusted(1, 1, -1, -1));
    }
    // The limit for both text lines, moved left when there is a pill. In a row 320 wide it starts
    // at 311 - 12 = 299; a pill text 70 wide makes a pill of 86 from x = 213, and the limit drops
    // to 205. With the text starting at 53, that leaves 152 instead of 246 before it is elided.
    int right = area.right() - 12;
    if (!m_pill.isEmpty()) {
        const QFont pillFont = sizedFont(font(), 11, QFont::DemiBold);
        const QFontMetrics metrics(pillFont);
        const int width = metrics.horizontalAdvance(m_pill) + 16;
        const QRect pill(right - width, area.center().y() - 11, width, 22);
        QColor fill = tint;
        fill.setAlphaF(0.15f);
        painter.setPen(Qt::NoPen);
        painter.setBrush(fill);
        painter.drawRoundedRect(pill, 11, 11);
        painter.setFont(pillFont);
        painter.setPen(tint);
        painter.drawText(pill, Qt::AlignCenter, m_pill);
        right = pill.left() - 8;
    }
    const int left = mark.right() + 14;
    const QFont titleFont = sizedFont(font(), 15, m_current ? QFont::DemiBold : QFont::Medium);
    const QFont subtitleFont = sizedFont(font(), 12);
    const QFontMetrics titleMetrics(titleFont);
    const QFontMetrics subtitleMetrics(subtitleFont);
    // Title and subtitle are centred as one block: with heights 18 and 15 the title starts 16
    // above the middle and the subtitle 18 below the title's top.
    const int top = area.center().y() - (titleMetrics.height() + subtitleMetrics.height()) / 2;
    painter.setFont(titleFont);
    painter.setPen(m_current ? tint : theme.colors.onSurface);
    painter.drawText(QRect(left, top, right - left, titleMetrics.height()),
                     Qt::AlignLeft | Qt::AlignVCenter,
                     titleMetrics.elidedText(text(), Qt::ElideRight, right - left));
    painter.setFont(subtitleFont);
    painter.setPen(theme.colors.onSurfaceVariant);
    painter.drawText(
        QRect(left, top + titleMetrics.height(), right - left, subtitleMetrics.height()),
        Qt::AlignLeft | Qt::AlignVCenter,
        subtitleMetrics.elidedText(m_subtitle, Qt::ElideRight, right - left));
}

ProjectsSortBottomSheet::ProjectsSortBottomSheet(ProjectSortType current,
                                                 const AppLocalizations &l10n,
                                                 QWidget *parent)
    : QWidget(parent)
{
    setObjectName(u"projectsSortSheet"_s);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 8, 0, 12);
    layout->setSpacing(0);
    auto *header = new QHBoxLayout;
    header->setContentsMargins(20, 0, 20, 12);
    auto *glyph = new QLabel(this);
    glyph->setPixmap(iconPixmap(u"sort"_s, accent(), 24, devicePixelRatioF()));
    auto *title = new QLabel(l10n.sortProjects(), this);
    title->setObjectName(u"sortSheetTitle"_s);
    setTextRole(title, TextRole::TitleLarge);
    header->addWidget(glyph);
    header->addWidget(title, 1);
    layout->addLayout(header);
    auto *divider = new QWidget(this);
    divider->setFixedHeight(1);
    setSurface(divider, u"divider"_s);
    layout->addWidget(divider);

    // Made without a parent; the scroll area takes ownership in setWidget() below.
    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 8, 0, 0);
    column->setSpacing(0);
    // a group stands where its first order stands and keeps its orders in list order
    for (const ProjectSortType type : ProjectSortTypeExtension::values()) {
        const QString category = ProjectSortTypeExtension::localizedCategory(type, l10n);
        // Groups are matched by their localized text, so two categories with the same translation
        // would share one group. Orders with categories X, Y, X give X with two rows, then Y with
        // one.
        auto group = std::find_if(m_groups.begin(), m_groups.end(), [&](const Group &g) {
            return g.category == category;
        });
        if (group == m_groups.end()) {
            m_groups.append(Group{category, {}});
            // append() may move the list's storage, so the iterator is taken again and not reused.
            group = m_groups.end() - 1;
        }
        // The body owns the row; m_groups only points to it. Rows enter the layout in a second
        // pass, because a group is complete only after all orders have been seen.
        group->rows.append(new SortOrderRow(type, type == current, l10n, body));
    }
    for (const Group &group : m_groups) {
        auto *heading = new QLabel(group.category, body);
        heading->setObjectName(u"sortGroupHeading"_s);
        setTextRole(heading, TextRole::LabelLarge);
        setTone(heading, Tone::Muted);
        heading->setContentsMargins(20, 10, 20, 4);
        column->addWidget(heading);
        for (SortOrderRow *row : group.rows) {
            column->addWidget(row);
            connect(row, &SortOrderRow::clicked, this, [this, row] {
                // Sent as an int because show() waits for resultOf<int>; the two types must change
                // together.
                popRoute(this, QVariant(static_cast<int>(row->type())));
            });
        }
    }
    auto *scroll = new QScrollArea(this);
    scroll->setObjectName(u"sortSheetScroll"_s);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidget(body);
    // Measured after the rows are in. Content 300 high asks for 300, while content 700 high asks
    // for 420 and scrolls.
    scroll->setMinimumHeight(std::min(body->sizeHint().height(), 420));
    layout->addWidget(scroll, 1);
}

// Returns null when no row was made for the type.
SortOrderRow *ProjectsSortBottomSheet::row(ProjectSortType type) const
{
    for (const Group &group : m_groups) {
        for (SortOrderRow *row : group.rows) {
            if (row->type() == type)
                return row;
        }
    }
    return nullptr;
}

QCoro::Task<std::optional<ProjectSortType>> ProjectsSortBottomSheet::show(
    QWidget *from, ProjectSortType current, const AppLocalizations &l10n, Clock &clock)
{
    // Taken before the sheet opens, so the delay counts from the request. l10n is used only before
    // the first suspension, but the clock's address is kept by the dismiss handler and must stay
    // valid while the sheet is open.
    const auto asked = clock.elapsed();
    OverlayRoute *route = openMobileBottomSheet(
        from, new ProjectsSortBottomSheet(current, l10n), u"ProjectsSortBottomSheet"_s);
    if (route) {
        QPointer<OverlayRoute> guard(route);
        Clock *time = &clock;
        // A tap 599 ms after the request is ignored and one at 600 ms pops the route without a
        // value, which ends as nullopt. The guard covers a route that is already gone.
        route->setDismissHandler([guard, time, asked] {
            if (guard && time->elapsed() - asked >= kOutsideTapDelay)
                guard->pop();
        });
    }
    const std::optional<int> picked = co_await resultOf<int>(route);
    if (!picked)
        co_return std::nullopt;
    co_return static_cast<ProjectSortType>(*picked);
}

} // namespace dazz
