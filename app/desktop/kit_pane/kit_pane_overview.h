#pragma once

#include <array>
#include <functional>
#include <optional>

#include <QWidget>

#include "models/project.h"

class QLabel;
class QVBoxLayout;

namespace dazz {

class AppLocalizations;
class Clock;
class ColorCodesService;
class InspectorCard;
class InspectorStatsStrip;
class InspectorSwatches;
class LiveLoggedTime;
class LocaleService;
class RunningTimerCubit;

// What the overview's links and buttons do; an empty one hides its control.
struct InspectorOverviewActions
{
    std::function<void(const QString &link)> openLink;
    std::function<void()> viewColors;
    // set when canvas sizes are on: shows the kit in drills (`triesSizes` for a kit without
    // a complete size)
    std::function<void(bool triesSizes)> showInDrills;
    // asked at each render when set: whether the drills button shows now
    std::function<bool()> drillsShown;
    // the details' first row, the kit's tags; null from it: no row
    std::function<QWidget *(const Project &kit)> tagsRow;
};

// The inspector's first tab: the headline figures, then the kit's details and notes beside
// its timeline and palette. Re-renders in place from each kit it is given. UI thread.
class InspectorOverview final : public QWidget
{
    Q_OBJECT
public:
    // `colors` may be null (every swatch then takes the unknown-colour fill).
    InspectorOverview(LocaleService &locale,
                      const ColorCodesService *colors,
                      InspectorOverviewActions actions,
                      QWidget *parent = nullptr);
    ~InspectorOverview() override;

    void render(const Project &project);
    // The details only: their amounts follow the default currency.
    void renderDetails();

    InspectorCard *detailsCard() const { return m_details; }

    InspectorCard *notesCard() const { return m_notes; }

    InspectorCard *timelineCard() const { return m_timeline; }

    InspectorCard *paletteCard() const { return m_palette; }

    InspectorStatsStrip *statsStrip() const { return m_stats; }

    // Shows `card` (owned from here on) at the top of the right column.
    void addTimeCard(QWidget *card);

private:
    void renderTimeline(const AppLocalizations &l10n);
    void renderPalette(const AppLocalizations &l10n);

    LocaleService &m_locale;
    const ColorCodesService *m_colors;
    InspectorOverviewActions m_actions;
    std::optional<Project> m_project;
    InspectorStatsStrip *m_stats;
    InspectorCard *m_details;
    InspectorCard *m_notes;
    QLabel *m_notesText;
    InspectorCard *m_timeline;
    InspectorCard *m_palette;
    InspectorSwatches *m_swatches;
    QVBoxLayout *m_right;
};

// The row of headline figures over the overview: time (collection kits), cost, colours,
// rating. UI thread.
class InspectorStatsStrip final : public QWidget
{
    Q_OBJECT
public:
    explicit InspectorStatsStrip(QWidget *parent = nullptr);

    // From here on the time cell counts the kit's running session live; the timer and the
    // clock outlive the strip.
    void showLiveTime(RunningTimerCubit &timer, Clock &clock);

    void render(const AppLocalizations &l10n, const Project &project);

    // The value shown under `label` (upper case), or nothing.
    std::optional<QString> valueOf(const QString &label) const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    struct Cell
    {
        QWidget *box;
        QLabel *label;
        QLabel *value;
    };

    std::array<Cell, 4> m_cells{};
    // takes the time cell's place once set
    LiveLoggedTime *m_liveTime = nullptr;
};

// The kit's colours as small filled squares in rows that wrap; a click runs the action.
class InspectorSwatches final : public QWidget
{
    Q_OBJECT
public:
    explicit InspectorSwatches(QWidget *parent = nullptr);

    // One fill per colour entry; none takes the unknown-colour fill.
    void setFills(QList<std::optional<QColor>> fills);

    void setAction(std::function<void()> action);

    const QList<std::optional<QColor>> &fills() const { return m_fills; }

    bool hasHeightForWidth() const override { return true; }

    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    int perRow(int width) const;

    QList<std::optional<QColor>> m_fills;
    std::function<void()> m_action;
};

} // namespace dazz
