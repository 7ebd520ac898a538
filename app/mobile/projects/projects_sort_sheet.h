#pragma once

#include <chrono>
#include <optional>

#include <QAbstractButton>
#include <QCoroTask>
#include <QWidget>

#include "models/project_sort_type.h"

namespace dazz {

class AppLocalizations;
class Clock;

// One order of the sort sheet: a round mark, the title and the description below it; the
// current order is tinted and checked, Active First carries "Recommended".
class SortOrderRow final : public QAbstractButton
{
    Q_OBJECT
public:
    SortOrderRow(ProjectSortType type,
                 bool current,
                 const AppLocalizations &l10n,
                 QWidget *parent = nullptr);

    ProjectSortType type() const { return m_type; }

    bool isCurrent() const { return m_current; }

    const QString &subtitle() const { return m_subtitle; }

    // Empty, or "Recommended" on Active First.
    const QString &pill() const { return m_pill; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    ProjectSortType m_type;
    bool m_current;
    QString m_subtitle;
    QString m_pill;
};

// The sheet of the projects tab's sort button: every order in four groups by category, the
// current one marked. A tap on an order closes it with that order (also the current one); a
// tap outside closes it without one, but only from 600 ms after it was asked for, so the end
// of the tap that opened it does not. Stores nothing. UI thread.
class ProjectsSortBottomSheet final : public QWidget
{
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kOutsideTapDelay{600};

    ProjectsSortBottomSheet(ProjectSortType current,
                            const AppLocalizations &l10n,
                            QWidget *parent = nullptr);

    // The groups as shown: category text and its orders.
    struct Group
    {
        QString category;
        QList<SortOrderRow *> rows;
    };

    const QList<Group> &groups() const { return m_groups; }

    SortOrderRow *row(ProjectSortType type) const;

    // Shows the sheet over the nearest layer of `from`; completes with the tapped order, or
    // none when it closed otherwise.
    static QCoro::Task<std::optional<ProjectSortType>>
    show(QWidget *from, ProjectSortType current, const AppLocalizations &l10n, Clock &clock);

private:
    QList<Group> m_groups;
};

} // namespace dazz
