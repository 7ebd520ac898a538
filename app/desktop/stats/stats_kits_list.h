#pragma once

#include <QAbstractListModel>
#include <QList>
#include <QPointer>
#include <QStyledItemDelegate>

#include "styles/stats_look.h"

// moc cannot parse the C++20 headers QCoro pulls in
#ifndef Q_MOC_RUN
#include <QCoroTask>

#include "models/project.h"
#include "services/statistics/stats_snapshot.h"
#endif

namespace dazz {

class AnalyticsManager;
class ImageSource;
class AppLocalizations;
class ProjectsFlow;

// The kits of one statistics hint, as rows of shown name, details line and picture address.
class StatsKitsModel final : public QAbstractListModel
{
    Q_OBJECT
public:
    enum Role
    {
        DetailsRole = Qt::UserRole + 1,
        ImageRole,
    };

    StatsKitsModel(QList<Project> kits, const AppLocalizations &l10n, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;

    // "<status>, started <month year>", the status alone, or "<status>, no dates at all".
    static QString details(const Project &kit, const AppLocalizations &l10n);

private:
    struct Row
    {
        QString name;
        QString details;
        QString image;
    };

    QList<Row> m_rows;
};

// Paints a kit row: picture, name over details, the action and a chevron; 72 high at least.
class StatsKitRowDelegate final : public QStyledItemDelegate
{
    Q_OBJECT
public:
    StatsKitRowDelegate(StatsLook look,
                        QString action,
                        ImageSource *images = nullptr,
                        QObject *parent = nullptr);

    void paint(QPainter *painter,
               const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

    void setLook(StatsLook look) { m_look = std::move(look); }

private:
    StatsLook m_look;
    QString m_action;
    QPointer<ImageSource> m_images;
};

// The sheet's content: title, explanation, the kit rows and a close footer. A click on a row,
// or Enter on it, closes the sheet with the row's index. Drawn in `look`, and in the computer
// look of each theme applied while it shows.
// Kit pictures come from `images` when given (a placeholder otherwise).
QWidget *buildStatsKitsList(StatsHintKind kind,
                            int count,
                            const QList<Project> &kits,
                            const AppLocalizations &l10n,
                            const StatsLook &look,
                            ImageSource *images = nullptr);

// Logs the hint and shows its kits in a sheet over `page` at once; the task completes when the
// sheet closes. A kit chosen while `page` still exists opens through `flow`: the kit itself
// (openProject) for long sessions, else the kit editor.
QCoro::Task<> showStatsKitsList(QPointer<QWidget> page,
                                int count,
                                StatsHintKind kind,
                                const QList<Project> &kits,
                                ProjectsFlow *flow,
                                AnalyticsManager &analytics,
                                const AppLocalizations &l10n,
                                ImageSource *images = nullptr);

} // namespace dazz
