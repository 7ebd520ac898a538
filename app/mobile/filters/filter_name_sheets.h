#pragma once

#include <functional>

#include <QString>
#include <QStringList>
#include <QWidget>

class QLineEdit;
class QListWidget;
class QListWidgetItem;

namespace dazz {

struct NamesSheetTexts
{
    QString title;
    QString searchHint;
};

// A sheet at most 500 high that chooses several names: a search box over the names, each
// ticked or not. Every change of the ticks reports the ticked names in the items' order.
class NamesSheet final : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kMaxHeight = 500;

    NamesSheet(const NamesSheetTexts &texts,
               const QStringList &items,
               const QStringList &chosen,
               std::function<void(const QStringList &)> changed,
               QWidget *parent = nullptr);

    QLineEdit *search() const { return m_search; }

    QListWidget *list() const { return m_list; }

    QStringList ticked() const;

    QSize sizeHint() const override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QLineEdit *m_search;
    QListWidget *m_list;
    std::function<void(const QStringList &)> m_changed;
    // the line under the last press and its tick then
    QListWidgetItem *m_pressedItem = nullptr;
    Qt::CheckState m_pressedState = Qt::Unchecked;
};

// Opens a NamesSheet as a bottom sheet over `from`.
void showNamesSheet(QWidget *from,
                    const NamesSheetTexts &texts,
                    const QStringList &items,
                    const QStringList &chosen,
                    std::function<void(const QStringList &)> changed);

} // namespace dazz
