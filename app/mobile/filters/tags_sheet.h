#pragma once

#include <functional>

#include <QAbstractButton>
#include <QAbstractListModel>
#include <QList>
#include <QSet>
#include <QStyledItemDelegate>
#include <QWidget>

#include "models/tag.h"

class QLabel;
class QListView;

namespace dazz {

// The rows of a tags sheet: every tag in the order given, and whether it is selected.
// Selection goes by tag id, so two tags of one label are told apart.
class TagsSheetModel final : public QAbstractListModel
{
    Q_OBJECT
public:
    enum Role
    {
        ColorRole = Qt::UserRole + 1, // the tag's colour, as an int
        IdRole,
    };

    explicit TagsSheetModel(QList<Tag> all, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;

    void setSelectedIds(const QSet<QString> &ids);
    // Picks the row's tag, or drops it when it is picked.
    void toggle(int row);
    // The selected tags in the rows' order.
    QList<Tag> selected() const;

private:
    QList<Tag> m_all;
    QSet<QString> m_selected;
};

// A row: the tag as a chip on its colour, and a check mark at the end while it is selected.
class TagsSheetDelegate final : public QStyledItemDelegate
{
    Q_OBJECT
public:
    static constexpr int kRowHeight = 48;

    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter *painter,
               const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
};

// The tags sheet for picking only: a title over the person's tags, each on its colour and
// ticked while selected. A tap on a row picks or drops its tag, redraws the row and hands the
// new selection (tag records in the sheet's order) to the handler. UI thread.
class TagsSheet final : public QWidget
{
    Q_OBJECT
public:
    struct Options
    {
        QList<Tag> selected;
        QList<Tag> all;
        QString title;
        std::function<void(const QList<Tag> &selected)> onSelectionChanged;
    };

    static constexpr int kMaxHeight = 500;

    explicit TagsSheet(Options options, QWidget *parent = nullptr);

    QListView *list() const { return m_list; }

    TagsSheetModel &model() const { return *m_model; }

    QLabel *title() const { return m_title; }

    // The header's text, for a new language.
    void setTitle(const QString &title);

    // Picks or drops the tag of `row`, as a tap does.
    void toggle(int row);

    QSize sizeHint() const override;

private:
    QLabel *m_title;
    QListView *m_list;
    TagsSheetModel *m_model;
    std::function<void(const QList<Tag> &)> m_changed;
};

// Shows `sheet` as a bottom sheet over `from` ("Tags Sheet").
void showTagsSheet(QWidget *from, TagsSheet *sheet);

// One tag as a chip of the filters page: its label on its colour. UI thread.
class TagChipButton final : public QAbstractButton
{
    Q_OBJECT
public:
    static constexpr int kHeight = 28;

    explicit TagChipButton(QWidget *parent = nullptr);

    void setTag(const Tag &tag);

    const Tag &tag() const { return m_tag; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Tag m_tag;
};

// The chip that adds a tag: a dashed outline round a plus mark and a label. UI thread.
class TagAddChipButton final : public QAbstractButton
{
    Q_OBJECT
public:
    explicit TagAddChipButton(QWidget *parent = nullptr);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
};

} // namespace dazz
