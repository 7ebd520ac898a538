#pragma once

// moc cannot parse the C++20 headers QCoro pulls in
#ifndef Q_MOC_RUN
#include "desktop/stats/stats_blocks.h"
#include "models/filter_options.h"
#endif

class QGridLayout;

namespace dazz {

class AppLocalizations;
class StatsFormat;

// "Collection": shops, artists, drill shapes, sizes and tags of the whole collection.
class StatsCollectionSection final : public StatsCard
{
    Q_OBJECT
public:
    explicit StatsCollectionSection(QWidget *parent = nullptr);

    // `tags`: the person's tags, to name tag ids; unknown ids are skipped.
    void render(const StatsLook &look,
                const StatsCollection &collection,
                const StatsFormat &format,
                const QList<TagLabel> &tags,
                const AppLocalizations &l10n);

    // The first four tags the person still has, by use.
    static QList<StatsShareEntry> tagEntries(const StatsCollection &collection,
                                             const QList<TagLabel> &tags);

private:
    // Two optional blocks side by side, or the one present at full width.
    static void pair(QWidget *first, bool showFirst, QWidget *second, bool showSecond);

    QLabel *m_title;
    QLabel *m_kits;
    QWidget *m_namesRow;
    StatsShareList *m_shops;
    StatsShareList *m_artists;
    QWidget *m_shapeRow;
    QWidget *m_shapeBlock;
    QLabel *m_shapeHeading;
    StatsSegmentBar *m_shapeBar;
    QWidget *m_sizesBlock;
    QLabel *m_sizesHeading;
    QList<QWidget *> m_sizeTiles;
    StatsShareList *m_tags;
};

} // namespace dazz
