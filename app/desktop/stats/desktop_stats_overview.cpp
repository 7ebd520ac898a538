/*
 * Lays out the statistics overview: a card with the finished count, a card of four figure tiles
 * and an optional recap card supplied by the caller. No QLayout places these cards; arrange()
 * works out their geometry from a width. The same function answers heightForWidth(), so the height
 * a parent reserves agrees with the placement. New content, a new recap card and layout requests
 * from the children all lead to updateGeometry() followed by arrange().
 */
#include "desktop/stats/desktop_stats_overview.h"

#include <algorithm>
#include <array>

#include <QEvent>
#include <QGridLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include "services/statistics/stats_format.h"

using namespace Qt::StringLiterals;

namespace dazz {

namespace {

constexpr int kOverviewGap = 16;

// Four figure tiles two by two, parted by 1-px lines of the frame's colour.
class TilesCard final : public QWidget
{
public:
    // The margins and the spacing of 1 px leave gaps around the cells. paintEvent() fills the
    // whole card with the line colour and then the cells with the surface colour, so these gaps
    // become the frame and the dividing lines.
    explicit TilesCard(QWidget *parent)
        : QWidget(parent)
        , m_grid(new QGridLayout(this))
    {
        setObjectName(u"statsTilesCard"_s);
        m_grid->setContentsMargins(1, 1, 1, 1);
        m_grid->setSpacing(1);
        for (int i = 0; i < 4; ++i) {
            auto *tile = new QWidget(this);
            tile->setObjectName(u"statsTile%1"_s.arg(i));
            auto *column = new QVBoxLayout(tile);
            column->setContentsMargins(18, 14, 18, 14);
            column->setSpacing(2);
            QLabel *figure = statsLabel(u"tileFigure"_s, tile, false);
            QLabel *label = statsLabel(u"tileLabel"_s, tile);
            column->addStretch(1);
            column->addWidget(figure);
            column->addWidget(label);
            column->addStretch(1);
            m_figures[size_t(i)] = figure;
            m_labels[size_t(i)] = label;
            // Fills row by row: index 1 goes to the top right and index 2 to row 1, column 0.
            m_grid->addWidget(tile, i / 2, i % 2);
        }
        // Equal stretch shares spare room evenly, so longer text in one tile takes less from the
        // others.
        m_grid->setRowStretch(0, 1);
        m_grid->setRowStretch(1, 1);
        m_grid->setColumnStretch(0, 1);
        m_grid->setColumnStretch(1, 1);
    }

    void render(const StatsLook &look, const std::array<std::pair<QString, QString>, 4> &tiles)
    {
        // Kept because paintEvent() needs the colours later; until the first render() a default
        // look is used.
        m_look = look;
        for (size_t i = 0; i < tiles.size(); ++i) {
            m_figures[i]->setText(tiles[i].first);
            setStatsTextStyle(m_figures[i], look.text, 24, 700);
            m_labels[i]->setText(tiles[i].second);
            setStatsTextStyle(m_labels[i], look.mutedText, 13);
        }
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath frame;
        frame.addRoundedRect(rect(), 8, 8);
        painter.fillPath(frame, m_look.outline.value_or(m_look.line));
        QPainterPath inner;
        inner.addRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 7, 7);
        // The clip rounds the outer corners of the corner tiles. Its radius is 7, the frame's 8
        // less the 1-px line, so the two curves run parallel.
        painter.setClipPath(inner);
        for (int i = 0; i < m_grid->count(); ++i)
            painter.fillRect(m_grid->itemAt(i)->geometry(), m_look.surface);
    }

private:
    QGridLayout *m_grid;
    std::array<QLabel *, 4> m_figures{};
    std::array<QLabel *, 4> m_labels{};
    StatsLook m_look;
};

} // namespace

DesktopStatsOverview::DesktopStatsOverview(QWidget *parent)
    : QWidget(parent)
    , m_finished(new StatsCard(this))
    , m_heading(statsLabel(u"overviewHeading"_s, m_finished))
    , m_figure(statsLabel(u"overviewFinished"_s, m_finished))
    , m_split(statsLabel(u"overviewSplit"_s, m_finished))
    , m_hint(new StatsHintLink(m_finished))
    , m_tiles(new TilesCard(this))
{
    setObjectName(u"statsOverview"_s);
    m_finished->setObjectName(u"statsFinishedCard"_s);
    m_figure->setTextFormat(Qt::RichText);
    setStatsTextMargins(m_figure, QMargins(0, 4, 0, 0));
    setStatsTextMargins(m_split, QMargins(0, 6, 0, 0));
    m_hint->setObjectName(u"overviewNoFinishDate"_s);
    QVBoxLayout *layout = m_finished->body();
    layout->addWidget(m_heading);
    layout->addWidget(m_figure);
    layout->addWidget(m_split);
    layout->addSpacing(6);
    layout->addWidget(m_hint);
    layout->addStretch(1);
    // The action is looked up at the time of the click, so render() can replace it without
    // reconnecting. An empty action does nothing.
    connect(m_hint, &QAbstractButton::clicked, this, [this] {
        if (m_hintAction)
            m_hintAction();
    });
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // Without this flag a parent layout would not ask heightForWidth() and would go by the size
    // hint's height alone.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void DesktopStatsOverview::render(
    const StatsLook &look,
    const StatsOverviewTexts &texts,
    const std::optional<std::pair<QString, std::function<void()>>> &hint)
{
    m_finished->setLook(look);
    m_heading->setText(texts.heading());
    setStatsTextStyle(m_heading, look.mutedText, 14);
    // Both texts are escaped because they go into markup. They are passed to one arg() call, which
    // fills both places in a single pass, so a "%2" inside the first text would not be replaced.
    m_figure->setText(
        // the figure never breaks at its group separator; in a narrow card the label goes below
        u"<span style=\"font-size:52px; font-weight:700; letter-spacing:-1.5px; "
        "white-space:nowrap\">%1</span>&nbsp;&nbsp; <span style=\"font-size:18px; "
        "font-weight:600; white-space:nowrap\">%2</span>"_s.arg(
            texts.finished().toHtmlEscaped(), texts.finishedLabel().toHtmlEscaped()));
    setStatsTextStyle(m_figure, look.text, 18);
    const std::optional<QString> split = texts.split();
    m_split->setText(split.value_or(QString()));
    // A hidden label takes no room in the card's layout, so a missing split leaves no empty line.
    m_split->setVisible(split.has_value());
    setStatsTextStyle(m_split, look.mutedText, 14);
    m_hint->setVisible(hint.has_value());
    m_hint->setLook(look);
    m_hint->setText(hint ? hint->first : QString());
    // Without a hint the stored action is cleared, which also releases whatever the old one had
    // captured.
    m_hintAction = hint ? hint->second : std::function<void()>();
    // The order of the pairs fixes the places: drills top left, hours top right, added bottom
    // left, stash change bottom right.
    static_cast<TilesCard *>(m_tiles)->render(look,
                                              {{{texts.drills(), texts.drillsLabel()},
                                                {texts.hours(), texts.hoursLabel()},
                                                {texts.added(), texts.addedLabel()},
                                                {texts.stashChange(), texts.stashChangeLabel()}}});
    // Tells the parent that the wanted height may differ. The cards are then arranged at once,
    // since no resize event comes if the parent keeps the size.
    updateGeometry();
    arrange(width(), true);
}

// Swaps the recap card, or removes it when given null. The old card is hidden but not deleted and
// stays a child of this widget. Passing the current card again does nothing.
void DesktopStatsOverview::setRecapCard(QWidget *card)
{
    if (m_recap == card)
        return;
    if (m_recap)
        m_recap->hide();
    m_recap = card;
    if (card) {
        card->setParent(this);
        // setParent() hides a widget, so the card has to be shown again.
        card->show();
    }
    updateGeometry();
    arrange(width(), true);
}

int DesktopStatsOverview::heightForWidth(int width) const
{
    return arrange(width, false);
}

// The height is the one that belongs to the preferred row width, so both numbers describe the same
// arrangement.
QSize DesktopStatsOverview::sizeHint() const
{
    return {kStatsOverviewRowWidth, heightForWidth(kStatsOverviewRowWidth)};
}

// Lets a parent make the overview as narrow as it likes; arrange() then picks another form for
// that width.
QSize DesktopStatsOverview::minimumSizeHint() const
{
    return {0, 0};
}

// As this widget has no layout of its own, a child whose size hint changes has its request
// delivered here.
bool DesktopStatsOverview::event(QEvent *event)
{
    // a card's content changed its height
    if (event->type() == QEvent::LayoutRequest) {
        updateGeometry();
        arrange(width(), true);
    }
    return QWidget::event(event);
}

void DesktopStatsOverview::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    arrange(width(), true);
}

// Returns the total height for the given width and moves the cards only when `apply` is true, so
// measuring has no side effects. The width is a parameter because a parent may ask about widths
// other than the current one.
int DesktopStatsOverview::arrange(int width, bool apply) const
{
    QWidget *recap = m_recap.data();
    const auto place = [apply](QWidget *widget, int x, int y, int w, int h) {
        if (apply)
            widget->setGeometry(x, y, w, h);
    };
    switch (statsOverviewForm(width, recap != nullptr)) {
    case StatsOverviewForm::RowWithRecap: {
        // The two outer cards get a quarter each after the gaps, and the tiles take the rest,
        // including what the division drops. A width of 1003 gives 242, 487 and 242 with two gaps
        // of 16, which adds up to 1003.
        const int share = (width - 2 * kOverviewGap) / 4;
        const int tiles = width - 2 * kOverviewGap - 2 * share;
        // All three cards take the height of the tallest, so their lower edges line up.
        const int height = std::max({statsHeightAt(m_finished, share),
                                     statsHeightAt(m_tiles, tiles),
                                     statsHeightAt(recap, share)});
        place(m_finished, 0, 0, share, height);
        place(m_tiles, share + kOverviewGap, 0, tiles, height);
        place(recap, width - share, 0, share, height);
        return height;
    }
    case StatsOverviewForm::Row: {
        // The finished card gets a third and the tiles the rest: a width of 900 gives 294 and 590
        // with one gap of 16.
        const int share = (width - kOverviewGap) / 3;
        const int tiles = width - kOverviewGap - share;
        const int height =
            std::max(statsHeightAt(m_finished, share), statsHeightAt(m_tiles, tiles));
        place(m_finished, 0, 0, share, height);
        place(m_tiles, share + kOverviewGap, 0, tiles, height);
        if (!recap)
            return height;
        // In this form a recap card goes under the row at full width, and its height and one gap
        // are added to the total.
        const int below = statsHeightAt(recap, width);
        place(recap, 0, height + kOverviewGap, width, below);
        return height + kOverviewGap + below;
    }
    case StatsOverviewForm::Column:
        break;
    }
    // Stacks the cards at full width. The gap before the recap card is added only when there is
    // one, so the height never ends in an empty gap.
    int y = 0;
    const int finished = statsHeightAt(m_finished, width);
    place(m_finished, 0, y, width, finished);
    y += finished + kOverviewGap;
    const int tiles = statsHeightAt(m_tiles, width);
    place(m_tiles, 0, y, width, tiles);
    y += tiles;
    if (recap) {
        const int below = statsHeightAt(recap, width);
        place(recap, 0, y + kOverviewGap, width, below);
        y += kOverviewGap + below;
    }
    return y;
}

} // namespace dazz
