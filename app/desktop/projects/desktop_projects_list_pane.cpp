/*
 * Builds the kit list beside the inspector and wires it to the page's model. Texts, the selection
 * and the filter bar come in through the setters; clicks and edits go out as signals. The selected
 * kit is not the tree's own selection: the delegate gets its id from setSelectedId(). The tree
 * serves as a flat list whose sections the pane opens whenever the model adds them or resets.
 */
#include "desktop/projects/desktop_projects_list_pane.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

#include "desktop/projects/kit_list_pane_delegate.h"
#include "desktop/projects/kit_sections_model.h"
#include "l10n/app_localizations.h"
#include "l10n/locale_service.h"
#include "styles/icons.h"
#include "styles/style_properties.h"
#include "widgets/desktop_search_field.h"

using namespace Qt::StringLiterals;

namespace dazz {

// The model is held by reference and must outlive the pane. The search field gets 330 - 32 = 298,
// the width that the row's margins of 16 a side leave.
DesktopProjectsListPane::DesktopProjectsListPane(KitSectionsModel &model, QWidget *parent)
    : QWidget(parent)
    , m_model(model)
    , m_title(new QLabel(this))
    , m_add(new QToolButton(this))
    , m_search(new DesktopSearchField(kWidth - 32, this))
    , m_filterSlot(new QVBoxLayout)
    , m_list(new KitListPaneView(this))
    , m_delegate(new KitListPaneDelegate(this))
{
    setObjectName(u"listPane"_s);
    setFixedWidth(kWidth);
    // A QWidget subclass paints a style sheet background only with this attribute.
    setAttribute(Qt::WA_StyledBackground);
    setSurface(this, u"listPane"_s);
    setTextRole(m_title, TextRole::TitleSmall);
    setFontWeight(m_title, 600);
    m_add->setObjectName(u"listPaneAdd"_s);
    m_add->setAutoRaise(true);
    refreshIcons();
    m_add->setIconSize({18, 18});
    connect(m_add, &QToolButton::clicked, this, &DesktopProjectsListPane::addClicked);
    m_search->setObjectName(u"listPaneSearch"_s);
    connect(m_search,
            &DesktopSearchField::textChanged,
            this,
            &DesktopProjectsListPane::searchTextChanged);
    connect(m_search,
            &DesktopSearchField::clearRequested,
            this,
            &DesktopProjectsListPane::clearRequested);

    m_list->setObjectName(u"listPaneKits"_s);
    setSurface(m_list, u"listPane"_s);
    m_list->setModel(&m_model);
    m_list->setItemDelegate(m_delegate);
    m_list->setHeaderHidden(true);
    m_list->setRootIsDecorated(false);
    m_list->setIndentation(0);
    // Stops the user from folding a section; expand() in the code still works.
    m_list->setItemsExpandable(false);
    m_list->setExpandsOnDoubleClick(false);
    m_list->setSelectionMode(QAbstractItemView::NoSelection);
    m_list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setMouseTracking(true);
    m_list->expandAll();
    // Sections arrive and go with each state; they always stand open. Only the new sections
    // are opened: expandAll() lays out and measures every kit row at once, on each change and
    // also while the list is hidden, where expanding after an insert only notes the section
    // for the view's next layout.
    const auto expandSections = [this](int first, int last) {
        for (int row = first; row <= last; ++row)
            m_list->expand(m_model.index(row, 0));
    };
    // Connected after setModel(), so the view's own handler has already taken in the new rows when
    // this one expands them: Qt runs slots in the order of connection.
    connect(&m_model,
            &QAbstractItemModel::rowsInserted,
            m_list,
            [expandSections](const QModelIndex &inside, int first, int last) {
                if (!inside.isValid()) // new sections, not kits within one
                    expandSections(first, last);
            });
    // A reset makes the view forget what was expanded, so every section is opened again. An empty
    // model gives last = -1, and the loop does not run.
    connect(&m_model, &QAbstractItemModel::modelReset, m_list, [this, expandSections] {
        expandSections(0, m_model.rowCount() - 1);
    });
    const auto open = [this](const QModelIndex &index) {
        if (const auto *kit = m_model.kitAt(index))
            Q_EMIT kitSelected(kit->documentId);
    };
    connect(m_list, &QTreeView::clicked, this, open);
    connect(m_list, &KitListPaneView::kitOpened, this, open);

    auto *header = new QHBoxLayout;
    header->setContentsMargins(16, 14, 10, 8);
    header->addWidget(m_title, 1);
    header->addWidget(m_add);
    auto *searchRow = new QHBoxLayout;
    searchRow->setContentsMargins(16, 0, 16, 8);
    searchRow->addWidget(m_search);
    m_filterSlot->setContentsMargins(16, 0, 16, 0);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addLayout(header);
    layout->addLayout(searchRow);
    layout->addLayout(m_filterSlot);
    layout->addWidget(m_list, 1);
}

void DesktopProjectsListPane::setTitle(const QString &title)
{
    m_title->setText(title);
}

void DesktopProjectsListPane::setAddTooltip(const QString &tooltip)
{
    m_add->setToolTip(tooltip);
    m_add->setAccessibleName(tooltip);
}

void DesktopProjectsListPane::setSearchHint(const QString &hint)
{
    m_search->setHintText(hint, currentLocalizations().search());
}

void DesktopProjectsListPane::setSearchText(const QString &text)
{
    // QLineEdit::setText() moves the cursor to the end and drops the undo history, so text that is
    // already there is left alone.
    if (m_search->lineEdit()->text() == text)
        return;
    // Blocks the search field, not the line edit inside it: the line edit's own signals still go
    // out, but the field reports no edit.
    const QSignalBlocker quiet(m_search);
    m_search->lineEdit()->setText(text);
}

// An id the model does not list still goes to the delegate, while the current row and the scroll
// position stay as they are.
void DesktopProjectsListPane::setSelectedId(const QString &documentId)
{
    m_delegate->setSelectedId(documentId);
    const QModelIndex index = m_model.indexOfDocument(documentId);
    if (index.isValid()) {
        // the arrows go on from the kit shown
        m_list->selectionModel()->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
        m_list->scrollTo(index);
    }
    // The view does not know that the delegate's id changed, so the repaint of the old and the new
    // row is requested here.
    m_list->viewport()->update();
}

// Each call adds a bar below the earlier ones; none is replaced.
void DesktopProjectsListPane::setFilterBar(QWidget *bar)
{
    bar->setParent(this);
    m_filterSlot->addWidget(bar);
}

void DesktopProjectsListPane::refreshIcons()
{
    m_add->setIcon(icon(u"add"_s, Tone::Default, 18));
}

void DesktopProjectsListPane::setImageSource(ImageSource *source)
{
    m_delegate->setImageSource(source);
}

} // namespace dazz
