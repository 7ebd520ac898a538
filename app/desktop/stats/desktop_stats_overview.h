#pragma once

#include <functional>
#include <optional>

#include <QPointer>
#include <QWidget>

// moc cannot parse the C++20 headers QCoro pulls in
#ifndef Q_MOC_RUN
#include "desktop/stats/stats_blocks.h"
#include "desktop/stats/stats_layout.h"
#endif

namespace dazz {

class StatsOverviewTexts;

// The period at a glance: the finished card and the figure tiles, with the recap card's
// slot beside or below them by the width given to the row. All cards of a line take the
// height of the tallest.
class DesktopStatsOverview final : public QWidget
{
    Q_OBJECT
public:
    explicit DesktopStatsOverview(QWidget *parent = nullptr);

    // `hint`: the missing-finish-date link's text and action, when the period has such kits.
    void render(const StatsLook &look,
                const StatsOverviewTexts &texts,
                const std::optional<std::pair<QString, std::function<void()>>> &hint);

    // The recap card, or none; the row is laid out as without it while empty.
    void setRecapCard(QWidget *card);

    QWidget *recapCard() const { return m_recap; }

    QWidget *finishedCard() const { return m_finished; }

    QWidget *tilesCard() const { return m_tiles; }

    StatsOverviewForm form() const { return statsOverviewForm(width(), m_recap != nullptr); }

    bool hasHeightForWidth() const override { return true; }

    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    bool event(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    // Places the cards for `width`; returns the height they take.
    int arrange(int width, bool apply) const;

    StatsCard *m_finished;
    QLabel *m_heading;
    QLabel *m_figure;
    QLabel *m_split;
    StatsHintLink *m_hint;
    std::function<void()> m_hintAction;
    QWidget *m_tiles;
    QPointer<QWidget> m_recap;
};

} // namespace dazz
