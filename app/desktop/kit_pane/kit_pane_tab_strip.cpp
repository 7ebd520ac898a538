/*
 * Lays out a row of tab buttons, paints them by hand and keeps the time tab's badge counting. Each
 * render compares the offered tabs with the current buttons, rebuilds them only on a difference,
 * then refreshes texts, badges and selection. The time badge comes last, since it needs both the
 * buttons and the stored project. Between renders, timer changes and the elapsed-time builder
 * update that badge alone.
 */
#include "desktop/kit_pane/kit_pane_tab_strip.h"

#include <QHBoxLayout>
#include <QPainter>

#include "blocs/running_timer_cubit.h"
#include "l10n/app_localizations.h"
#include "models/labels/project_labels.h"
#include "models/project.h"
#include "styles/theme_applier.h"

using namespace Qt::StringLiterals;

namespace dazz {

namespace {
constexpr int kPadLeft = 10;
constexpr int kPadTop = 12;
constexpr int kPadRight = 10;
constexpr int kPadBottom = 10;
constexpr int kBadgeGap = 6;
// Painted inside the bottom padding: of its 10 pixels, 8 stay free between the text and the
// underline.
constexpr int kUnderline = 2;

QString labelOf(const AppLocalizations &l10n, InspectorTab tab)
{
    switch (tab) {
    case InspectorTab::Overview:
        return l10n.overview();
    case InspectorTab::Photos:
        return l10n.photos();
    case InspectorTab::Colors:
        return l10n.colors();
    case InspectorTab::Time:
        return l10n.timeLog();
    }
    return {};
}

// Counts are shown even at zero, as "0"; an empty string means no badge.
QString badgeOf(const Project &project, InspectorTab tab)
{
    switch (tab) {
    case InspectorTab::Overview:
        return {};
    case InspectorTab::Photos:
        return QString::number(project.progressImages().size());
    case InspectorTab::Colors:
        return QString::number(project.bagsRequired().size());
    case InspectorTab::Time:
        return {}; // live: renderTimeBadge
    }
    return {};
}
} // namespace

InspectorTabButton::InspectorTabButton(QWidget *parent)
    : QAbstractButton(parent)
{
    setCursor(Qt::PointingHandCursor);
    // Reached with the Tab key, but a click does not move the keyboard focus here.
    setFocusPolicy(Qt::TabFocus);
    // Makes Qt repaint on enter and leave, which the hover fill in paintEvent depends on.
    setAttribute(Qt::WA_Hover);
}

void InspectorTabButton::setBadge(const QString &badge)
{
    m_badge = badge;
    // The badge is part of sizeHint, so the layout has to measure the button again.
    updateGeometry();
    update();
}

void InspectorTabButton::setSelected(bool selected)
{
    m_selected = selected;
    // The underline is only painted, so the selection is also given as text for assistive tools.
    setAccessibleDescription(selected ? u"selected"_s : QString());
    update();
}

// Reads the theme at each call instead of caching, so measuring and painting both follow the theme
// applied at that moment.
QFont InspectorTabButton::labelFont() const
{
    QFont f = font();
    f.setPixelSize(appliedTheme().text.bodySmall.pixelSize);
    f.setWeight(QFont::DemiBold);
    return f;
}

QFont InspectorTabButton::badgeFont() const
{
    QFont f = font();
    f.setPixelSize(appliedTheme().text.labelSmall.pixelSize);
    return f;
}

// Must use the same fonts and gaps as paintEvent, or the text gets cut off. A label 60 wide needs
// 10 + 60 + 10 = 80; a badge 20 wide adds 6 + 20, giving 106. The height comes from the label font
// alone.
QSize InspectorTabButton::sizeHint() const
{
    const QFontMetrics label(labelFont());
    int width = kPadLeft + label.horizontalAdvance(text()) + kPadRight;
    if (!m_badge.isEmpty())
        width += kBadgeGap + QFontMetrics(badgeFont()).horizontalAdvance(m_badge);
    return {width, kPadTop + label.height() + kPadBottom};
}

void InspectorTabButton::paintEvent(QPaintEvent *)
{
    const ColorScheme &colors = appliedTheme().colors;
    QPainter painter(this);
    if (underMouse() && !m_selected) {
        QColor hover = colors.onSurface;
        hover.setAlphaF(0.04);
        painter.fillRect(rect(), hover);
    }
    const QFont label = labelFont();
    painter.setFont(label);
    painter.setPen(m_selected ? colors.onSurface : colors.onSurfaceVariant);
    const QFontMetrics metrics(label);
    // Label and badge share this baseline, so the two font sizes line up at the foot of the
    // letters.
    const int baseline = kPadTop + metrics.ascent();
    painter.drawText(kPadLeft, baseline, text());
    if (!m_badge.isEmpty()) {
        painter.setFont(badgeFont());
        painter.setPen(m_selected ? colors.primary : colors.outline);
        painter.drawText(
            kPadLeft + metrics.horizontalAdvance(text()) + kBadgeGap, baseline, m_badge);
    }
    if (m_selected)
        painter.fillRect(QRect(0, height() - kUnderline, width(), kUnderline), colors.primary);
}

InspectorTabStrip::InspectorTabStrip(RunningTimerCubit &timer,
                                     Clock &clock,
                                     std::function<void(InspectorTab)> select,
                                     QWidget *parent)
    : QWidget(parent)
    , m_timer(timer)
    , m_select(std::move(select))
    , m_timeBadge(clock, [this](Duration elapsed) {
        // The builder reports only the running session, so the time already logged is added: 2
        // hours logged and 15 minutes running are labelled as 2 hours 15 minutes.
        if (InspectorTabButton *time = button(InspectorTab::Time))
            time->setBadge(loggedTimeLabel(m_live.logged + elapsed));
    })
{
    setObjectName(u"tabStrip"_s);
    auto *row = new QHBoxLayout(this);
    // The bottom margin of 1 keeps the buttons off the divider that paintEvent draws in the last
    // pixel row.
    row->setContentsMargins(12, 0, 12, 1);
    row->setSpacing(0);
    row->addStretch(1);
    m_timerSubscription = m_timer.listen([this](const RunningTimerState &state) {
        // Timer states that leave this kit's total unchanged are skipped, so the count is not
        // restarted for them.
        if (m_project && liveLoggedTotalOf(state, *m_project) != m_live)
            renderTimeBadge();
    });
}

void InspectorTabStrip::renderTimeBadge()
{
    InspectorTabButton *time = button(InspectorTab::Time);
    // Set before setStart, whose immediate callback reads m_live.logged.
    m_live = m_project ? liveLoggedTotalOf(m_timer.state(), *m_project) : LiveLoggedTotal{};
    // Stops an earlier count when the tab is gone or the session has ended; otherwise it would go
    // on overwriting the badge.
    if (!time || !m_live.runningSince)
        m_timeBadge.setStart(std::nullopt);
    if (!time)
        return;
    if (m_live.runningSince)
        m_timeBadge.setStart(m_live.runningSince); // sets the badge at once, then each second
    else
        time->setBadge(m_live.hasTime() ? loggedTimeLabel(m_live.logged) : QString());
}

void InspectorTabStrip::render(const AppLocalizations &l10n,
                               const Project &project,
                               const QList<InspectorTab> &offered,
                               InspectorTab shown)
{
    QList<InspectorTab> current;
    for (const auto &entry : m_buttons)
        current.append(entry.first);
    // With the same tabs in the same order the buttons are kept, and with them their focus and
    // hover state.
    if (current != offered) {
        // Deleting a widget also takes it out of its layout, so only the stretch is left in the
        // row.
        for (const auto &entry : m_buttons)
            delete entry.second;
        m_buttons.clear();
        auto *row = static_cast<QHBoxLayout *>(layout());
        for (const InspectorTab tab : offered) {
            auto *button = new InspectorTabButton(this);
            button->setObjectName(u"tab%1"_s.arg(static_cast<int>(tab)));
            connect(button, &QAbstractButton::clicked, this, [this, tab] { m_select(tab); });
            // Inserts before the trailing stretch, which keeps the tabs to the left: with the
            // stretch alone count() is 1 and the first button goes to index 0, the next to 1.
            row->insertWidget(row->count() - 1, button);
            m_buttons.append({tab, button});
        }
    }
    for (const auto &[tab, button] : m_buttons) {
        button->setText(labelOf(l10n, tab));
        button->setAccessibleName(labelOf(l10n, tab));
        // Clears the time tab's badge for the moment; renderTimeBadge below fills it again.
        button->setBadge(badgeOf(project, tab));
        button->setSelected(tab == shown);
    }
    m_project = project;
    renderTimeBadge();
}

InspectorTabButton *InspectorTabStrip::button(InspectorTab tab) const
{
    for (const auto &[offered, button] : m_buttons) {
        if (offered == tab)
            return button;
    }
    return nullptr;
}

void InspectorTabStrip::paintEvent(QPaintEvent *)
{
    const AppTheme &theme = appliedTheme();
    QPainter painter(this);
    painter.fillRect(rect(), theme.colors.surfaceContainerLow);
    painter.fillRect(QRect(0, height() - 1, width(), 1), theme.divider);
}

} // namespace dazz
