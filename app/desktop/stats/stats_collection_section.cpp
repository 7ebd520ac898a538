/*
 * Fills a statistics card about the collection with name lists, a bar of drill shapes, three size
 * tiles and a list of tags. The constructor creates and lays out the widgets once, without data;
 * render then writes texts, colours and figures into those same widgets, so it can run again for
 * new data or another look. Which blocks show depends on the data, so visibility is settled in
 * render, mostly through pair. Colours come from the look and wording from the localizations
 * passed to each render call.
 */
#include "desktop/stats/stats_collection_section.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <tuple>

#include <QHBoxLayout>
#include <QVBoxLayout>

#include "desktop/stats/stats_locale_formats.h"
#include "l10n/app_localizations.h"
#include "models/labels/filter_localizations.h"
#include "services/statistics/stats_format.h"

using namespace Qt::StringLiterals;

namespace dazz {

namespace {

// Limits for the visible entries. Lists are cut from the front without sorting, so the order
// inside StatsCollection decides which names appear.
constexpr qsizetype kShownShops = 4;
constexpr qsizetype kShownArtists = 3;
constexpr qsizetype kShownTags = 4;

// Turns the leading totals into list entries. Two totals with a limit of 4 give two entries, and
// no totals give an empty list, which render takes as the sign to hide the block.
QList<StatsShareEntry> firstEntries(const QList<StatsNameTotal> &totals, qsizetype count)
{
    QList<StatsShareEntry> entries;
    for (qsizetype i = 0; i < std::min(count, totals.size()); ++i)
        entries.append({totals[i].kits, totals[i].name});
    return entries;
}

// One size group: its count, name and note on the track colour.
class SizeTile final : public StatsFill
{
public:
    explicit SizeTile(QWidget *parent)
        : StatsFill(10, parent)
        , count(statsLabel(u"sizeCount"_s, this, false))
        , name(statsLabel(u"sizeName"_s, this))
        , note(statsLabel(u"sizeNote"_s, this))
    {
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(12, 10, 12, 10);
        layout->setSpacing(0);
        layout->addWidget(count);
        layout->addWidget(name);
        layout->addWidget(note);
        // The stretch takes up spare height, so the three labels stay at the top of a tile that is
        // taller than they are.
        layout->addStretch(1);
    }

    // Public because render writes the texts and styles directly. The tile owns the labels as
    // child widgets.
    QLabel *count;
    QLabel *name;
    QLabel *note;
};

} // namespace

// Members are initialised in the order the header declares them, and several serve as parents for
// later ones: m_namesRow must come before m_shops, and m_shapeRow before m_shapeBlock. Reordering
// the declarations would pass uninitialised parents.
StatsCollectionSection::StatsCollectionSection(QWidget *parent)
    : StatsCard(parent)
    , m_title(statsLabel(u"collectionTitle"_s, this))
    , m_kits(statsLabel(u"collectionKits"_s, this, false))
    , m_namesRow(new QWidget(this))
    , m_shops(new StatsShareList(m_namesRow))
    , m_artists(new StatsShareList(m_namesRow))
    , m_shapeRow(new QWidget(this))
    , m_shapeBlock(new QWidget(m_shapeRow))
    , m_shapeHeading(statsSubHeading(u"shapeHeading"_s, m_shapeBlock))
    , m_shapeBar(new StatsSegmentBar(28, 8, m_shapeBlock))
    , m_sizesBlock(new QWidget(m_shapeRow))
    , m_sizesHeading(statsSubHeading(u"sizesHeading"_s, m_sizesBlock))
    , m_tags(new StatsShareList(this))
{
    setObjectName(u"statsCollectionSection"_s);
    m_shops->setObjectName(u"collectionShops"_s);
    m_artists->setObjectName(u"collectionArtists"_s);
    m_shapeBlock->setObjectName(u"collectionShape"_s);
    m_shapeBar->setObjectName(u"collectionShapeBar"_s);
    m_sizesBlock->setObjectName(u"collectionSizes"_s);
    m_tags->setObjectName(u"collectionTags"_s);

    auto *titleRow = new QHBoxLayout;
    // The stretch gives the title all the spare width and so pushes the kit count to the right
    // edge.
    titleRow->addWidget(m_title, 1);
    titleRow->addWidget(m_kits);
    auto *names = new QHBoxLayout(m_namesRow);
    names->setContentsMargins(0, 0, 0, 0);
    names->setSpacing(24);
    // Equal stretch splits the row in half while both lists show. A hidden widget takes no room in
    // the layout, so a single list gets the full width. Top alignment keeps a shorter list level
    // with its neighbour.
    names->addWidget(m_shops, 1, Qt::AlignTop);
    names->addWidget(m_artists, 1, Qt::AlignTop);

    auto *shape = new QVBoxLayout(m_shapeBlock);
    shape->setContentsMargins(0, 0, 0, 0);
    shape->setSpacing(0);
    shape->addWidget(m_shapeHeading);
    shape->addSpacing(4);
    shape->addWidget(m_shapeBar);
    auto *sizes = new QVBoxLayout(m_sizesBlock);
    sizes->setContentsMargins(0, 0, 0, 0);
    sizes->setSpacing(0);
    sizes->addWidget(m_sizesHeading);
    sizes->addSpacing(2);
    auto *tiles = new QHBoxLayout;
    tiles->setSpacing(8);
    // Three tiles, in the order of the size groups in render, which finds them by index. Both
    // places must change together.
    for (int i = 0; i < 3; ++i) {
        auto *tile = new SizeTile(m_sizesBlock);
        tile->setObjectName(u"sizeTile%1"_s.arg(i));
        tiles->addWidget(tile, 1);
        // Stored as plain QWidget pointers because SizeTile is known only inside this source file;
        // render casts them back.
        m_sizeTiles.append(tile);
    }
    sizes->addLayout(tiles);
    auto *shapeRow = new QHBoxLayout(m_shapeRow);
    shapeRow->setContentsMargins(0, 0, 0, 0);
    shapeRow->setSpacing(24);
    shapeRow->addWidget(m_shapeBlock, 1, Qt::AlignTop);
    shapeRow->addWidget(m_sizesBlock, 1, Qt::AlignTop);

    QVBoxLayout *layout = body();
    layout->addLayout(titleRow);
    layout->addWidget(m_namesRow);
    layout->addWidget(m_shapeRow);
    layout->addWidget(m_tags);
    layout->addStretch(1);
}

// The limit counts entries found, not ids read, so an unknown id does not use up a place: for ids
// a, x, b, c, d with x unknown, the result is a, b, c, d.
QList<StatsShareEntry> StatsCollectionSection::tagEntries(const StatsCollection &collection,
                                                          const QList<TagLabel> &tags)
{
    QList<StatsShareEntry> entries;
    for (const auto &[id, kits] : collection.tags) {
        if (entries.size() == kShownTags)
            break;
        // a named copy: clang before 16 cannot capture a structured binding, and the co_await
        // check reads this file with clang 14
        const QString &tagId = id;
        const auto known = std::find_if(
            tags.begin(), tags.end(), [&tagId](const TagLabel &tag) { return tag.id == tagId; });
        if (known != tags.end())
            entries.append({kits, known->label});
    }
    return entries;
}

// Both widgets must share one parent, since only the parent of the first is switched. Hiding that
// row too when both are off keeps an empty row from taking space in the card.
void StatsCollectionSection::pair(QWidget *first, bool showFirst, QWidget *second, bool showSecond)
{
    first->setVisible(showFirst);
    second->setVisible(showSecond);
    first->parentWidget()->setVisible(showFirst || showSecond);
}

void StatsCollectionSection::render(const StatsLook &look,
                                    const StatsCollection &collection,
                                    const StatsFormat &format,
                                    const QList<TagLabel> &tags,
                                    const AppLocalizations &l10n)
{
    setLook(look);
    m_title->setText(l10n.statsCollectionTitle());
    styleSectionTitle(m_title, look);
    m_kits->setText(l10n.statsAllKits(collection.kits));
    setStatsTextStyle(m_kits, look.mutedText, 14);

    const QList<StatsShareEntry> shops = firstEntries(collection.shops, kShownShops);
    const QList<StatsShareEntry> artists = firstEntries(collection.artists, kShownArtists);
    m_shops->setList(look, l10n.statsShops(), shops, look.chartStrong, format);
    m_artists->setList(look, l10n.statsArtists(), artists, look.chartDeep, format);
    pair(m_shops, !shops.isEmpty(), m_artists, !artists.isEmpty());

    const QLocale locale(l10n.localeName());
    QList<StatsSegmentBar::Segment> segments;
    // A fixed table, so the segments keep this order and these colours whatever order the
    // collection lists its shapes in.
    const std::array<std::tuple<StatsDrillShape, DrillType, QColor, QColor>, 3> shapes{{
        {StatsDrillShape::Square, DrillType::Square, look.accent, look.onAccent},
        {StatsDrillShape::Round, DrillType::Round, look.chartDeep, look.surface},
        {StatsDrillShape::Special, DrillType::Special, look.chartGrey, look.surface},
    }};
    for (const auto &[shape, type, fill, text] : shapes) {
        // A shape the collection does not list keeps 0 and still gets a segment.
        int count = 0;
        for (const auto &[key, value] : collection.shapes) {
            if (key == shape)
                count = value;
        }
        const QString name = FilterLocalizations::drillTypeTitle(l10n, type);
        // The divisor is the number of kits, not the sum of the three counts. Converting to double
        // first keeps the fraction: 3 of 12 gives 0.25, where integer division would give 0. An
        // empty collection gives 0 instead of dividing by zero.
        const double share = collection.kits > 0 ? double(count) / collection.kits : 0;
        segments.append({count,
                         fill,
                         name + u' ' + statsPercent(locale, share),
                         text,
                         name + u' ' + QString::number(count)});
    }
    m_shapeBar->setSegments(segments);
    m_shapeHeading->setText(l10n.statsDrillShape());
    styleSubHeading(m_shapeHeading, look);

    const std::array<std::tuple<StatsSizeGroup, QString, QString>, 3> groups{{
        {StatsSizeGroup::Small, l10n.statsSizeSmall(), l10n.statsSizeSmallNote()},
        {StatsSizeGroup::Medium, l10n.statsSizeMedium(), l10n.statsSizeMediumNote()},
        {StatsSizeGroup::Large, l10n.statsSizeLarge(), l10n.statsSizeLargeNote()},
    }};
    bool anySize = false;
    for (qsizetype i = 0; i < 3; ++i) {
        const auto &[group, name, note] = groups[size_t(i)];
        int count = 0;
        for (const auto &[key, value] : collection.sizes) {
            if (key == group)
                count = value;
        }
        // One group with kits is enough to show the block; the other tiles then stay visible with
        // a count of 0.
        anySize = anySize || count != 0;
        // The cast holds because the constructor is the only place that fills m_sizeTiles, and it
        // adds nothing but SizeTile objects.
        auto *tile = static_cast<SizeTile *>(m_sizeTiles[i]);
        tile->setFill(look.track);
        tile->count->setText(format.number(qint64(count)));
        setStatsTextStyle(tile->count, look.text, 20, 700);
        tile->name->setText(name);
        setStatsTextStyle(tile->name, look.text, 14);
        tile->note->setText(note);
        setStatsTextStyle(tile->note, look.mutedText, 12);
    }
    m_sizesHeading->setText(l10n.statsSizes());
    styleSubHeading(m_sizesHeading, look);
    pair(m_shapeBlock, collection.kits != 0, m_sizesBlock, anySize);

    // Tested after unknown ids are dropped, so a collection whose tags are all unknown hides the
    // list as well.
    const QList<StatsShareEntry> tagged = tagEntries(collection, tags);
    m_tags->setList(look, l10n.statsTags(), tagged, look.chartStrong, format);
    m_tags->setVisible(!tagged.isEmpty());
}

} // namespace dazz
