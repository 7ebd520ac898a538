#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

#include "desktop/projects/kit_list_pane_delegate.h"

class QLabel;
class QToolButton;
class QVBoxLayout;

namespace dazz {

class DesktopSearchField;
class ImageSource;
class KitSectionsModel;

// The narrow kit list left of the inspector (330 wide): title and add button, search field,
// an optional filter bar, then the groups of the page's model with a heading for each titled
// group and a painted line per kit. The page owns the model and fills the texts.
class DesktopProjectsListPane final : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kWidth = 330;

    explicit DesktopProjectsListPane(KitSectionsModel &model, QWidget *parent = nullptr);

    void setTitle(const QString &title);
    void setAddTooltip(const QString &tooltip);
    void setSearchHint(const QString &hint);
    // Sets the field's text without reporting it as an edit.
    void setSearchText(const QString &text);
    void setSelectedId(const QString &documentId);
    // Placed under the search field; the pane takes ownership.
    void setFilterBar(QWidget *bar);
    void setImageSource(ImageSource *source);
    // Redraws the painted icons in the applied theme's colours.
    void refreshIcons();

    DesktopSearchField *searchField() const { return m_search; }

    KitListPaneView *list() const { return m_list; }

Q_SIGNALS:
    void addClicked();
    void searchTextChanged(const QString &text);
    void clearRequested();
    void kitSelected(const QString &documentId);

private:
    KitSectionsModel &m_model;
    QLabel *m_title;
    QToolButton *m_add;
    DesktopSearchField *m_search;
    QVBoxLayout *m_filterSlot;
    KitListPaneView *m_list;
    KitListPaneDelegate *m_delegate;
};

} // namespace dazz
