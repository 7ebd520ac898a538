/*
 * Shows the colours published by the bloc as a wall of sections, with an inspector beside it for
 * the selected colour. Search text goes to the bloc, which answers with new sections; render()
 * puts them in the model, then refreshes the texts and the inspector. The selection is the page's
 * own state: select() stores the id, and renderInspector() compares it and the bloc's drill type
 * with the pane on show to keep, replace or remove that pane. Both stream subscriptions call back
 * into the page, so the destructor cancels them before anything else.
 */
#include "desktop/colors/desktop_colors_page.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "blocs/colors_tab_bloc.h"
#include "desktop/colors/colors_wall_model.h"
#include "desktop/colors/colors_wall_view.h"
#include "desktop/kit_colours/custom_color_dialog.h"
#include "desktop/projects/kit_page_parts.h"
#include "l10n/app_localizations.h"
#include "l10n/locale_service.h"
#include "repos/custom_colors_repository.h"
#include "services/color_codes_service.h"
#include "styles/style_properties.h"
#include "widgets/desktop_search_field.h"
#include "widgets/desktop_shortcut.h"
#include "widgets/desktop_toolbar.h"

using namespace Qt::StringLiterals;

namespace dazz {

// Members are initialised in the order the header declares them, and later ones use earlier ones:
// the search and the button sit in m_toolbar, and the wall needs both m_model and m_body.
// Reordering the declarations would hand out pointers that are not set yet.
DesktopColorsPage::DesktopColorsPage(ColorsTabBloc &bloc,
                                     const ColorCodesService &colorCodes,
                                     const ColorInspectorServices &services,
                                     QWidget *parent)
    : QWidget(parent)
    , m_bloc(bloc)
    , m_colorCodes(colorCodes)
    , m_services(services)
    , m_model(new ColorsWallModel(services.locale.localizations(), this))
    , m_toolbar(new DesktopToolbar(this))
    , m_search(new DesktopSearchField(250, m_toolbar))
    , m_new(new QPushButton(m_toolbar))
    , m_body(new QStackedWidget(this))
    , m_wall(new ColorsWallView(*m_model, m_body))
    , m_noMatches(new CentredMessage(QString(), false, m_body))
    , m_divider(new QWidget(this))
    , m_row(new QHBoxLayout)
{
    setObjectName(u"colorsPage"_s);
    setFocusPolicy(Qt::StrongFocus);
    m_new->setObjectName(u"newCustomColor"_s);
    setButtonVariant(m_new, ButtonVariant::Primary);
    m_new->setCursor(Qt::PointingHandCursor);
    m_toolbar->addAction(m_search);
    m_toolbar->addAction(m_new);
    m_noMatches->setObjectName(u"noMatchingColors"_s);
    m_body->addWidget(m_wall);
    m_body->addWidget(m_noMatches);
    m_divider->setObjectName(u"inspectorDivider"_s);
    setSurface(m_divider, u"divider"_s);
    m_divider->setFixedWidth(1);
    m_divider->hide();

    m_row->setContentsMargins(0, 0, 0, 0);
    m_row->setSpacing(0);
    m_row->addWidget(m_body, 1);
    m_row->addWidget(m_divider);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_toolbar);
    // m_row was made without a parent; adding it here passes it to the page's layout. The member
    // pointer stays because renderInspector() appends new panes to it.
    layout->addLayout(m_row, 1);

    connect(m_search, &DesktopSearchField::textChanged, this, [this](const QString &text) {
        m_bloc.onFilterTextChanged(text);
    });
    connect(m_search, &DesktopSearchField::clearRequested, this, [this] { clearSearch(); });
    connect(m_new, &QPushButton::clicked, this, [this] { newCustomColor(); });
    // Both the search and the leftovers filter are reset, since clearing only one could leave the
    // other still hiding colours.
    connect(m_noMatches, &CentredMessage::buttonClicked, this, [this] {
        clearSearch();
        m_bloc.onChangedLeftoversFilter(FilterLeftoversOptionEnum::ClearFilter);
    });
    connect(m_wall, &ColorsWallView::tileClicked, this, [this](const QString &id) { select(id); });
    connect(m_wall, &ColorsWallView::headerClicked, this, [this](int section) {
        // The bloc knows a section by its name, so the clicked position is first checked against
        // the model's current list and then translated.
        if (section >= 0 && section < m_model->sections().size())
            m_bloc.onDiscloseStateToggle(m_model->sections()[section].name);
    });
    connect(&m_services.locale, &LocaleService::changed, this, [this] {
        m_model->setLocalizations(m_services.locale.localizations());
        renderTexts();
    });

    bindDesktopShortcut(
        this, Qt::Key_F, [this] { m_search->lineEdit()->setFocus(Qt::ShortcutFocusReason); });
    bindDesktopShortcut(this, Qt::Key_N, [this] { newCustomColor(); });
    bindDesktopKey(this, Qt::Key_Escape, [this] { select(std::nullopt); });

    m_sections = m_bloc.sectionWithColorsStream().listen(
        [this](const ColorSections &sections) { render(sections); });
    m_drillType =
        m_bloc.selectedDrillTypeStream().listen([this](const DrillType &) { renderInspector(); });
    // While the stream has no value yet, the page draws the bloc's latest sections itself instead
    // of waiting for the first event.
    if (!m_bloc.sectionWithColorsStream().hasValue())
        render(m_bloc.latestSections());
    renderTexts();
}

DesktopColorsPage::~DesktopColorsPage()
{
    // Cancelled before finish(): the write it makes publishes the stock, and that must not call
    // back into a page that is being destroyed.
    m_sections.cancel();
    m_drillType.cancel();
    // the inspector's pending value is written while the repositories still stand
    if (m_inspector)
        m_inspector->finish();
}

void DesktopColorsPage::render(const QList<SectionWithColors> &sections)
{
    // The model comes first because renderTexts() counts the colours from it.
    m_model->setSections(sections);
    // The cast gives both branches of the conditional a common pointer type, which the two widget
    // classes lack.
    m_body->setCurrentWidget(sections.isEmpty() ? static_cast<QWidget *>(m_noMatches) : m_wall);
    renderTexts();
    renderInspector();
}

void DesktopColorsPage::renderTexts()
{
    const AppLocalizations &l10n = m_services.locale.localizations();
    // The count is summed over the sections: two sections of 3 and 5 cells give 8 in the subtitle.
    qsizetype total = 0;
    for (const SectionWithColors &section : m_model->sections())
        total += section.cells.size();
    m_toolbar->setTitle(l10n.colors());
    m_toolbar->setSubtitle(l10n.colorsCountShort(int(total)));
    m_search->setHintText(l10n.searchColors());
    m_new->setText(l10n.newCustomColor());
    m_new->setIcon(addIconOnPrimary(devicePixelRatioF()));
    m_noMatches->setTexts(l10n.noMatchingColors(), l10n.clearAll());
}

// An empty optional means no selection, which closes the inspector; the model is given a null
// string for it.
void DesktopColorsPage::select(const std::optional<QString> &colorId)
{
    m_selectedId = colorId;
    m_model->setSelectedId(colorId.value_or(QString()));
    renderInspector();
}

// Runs after a selection, after new sections and after a drill type change, so it often finds
// nothing to do. When the pane already shows this colour and drill type it returns early, which
// keeps the pane and a value being typed in it.
void DesktopColorsPage::renderInspector()
{
    // the old inspector's write publishes the stock at once, which redraws the page: the
    // outer call alone decides
    if (m_replacingInspector)
        return;
    std::optional<ColorCodeItem> color;
    if (m_selectedId) {
        // Custom colours live in the repository and the others in the colour codes. An id that is
        // no longer found leaves `color` empty, so the pane goes, but m_selectedId is kept and a
        // later render can bring the pane back.
        color = isColorIdForCustomColor(*m_selectedId)
                    ? m_services.customColors.colorById(*m_selectedId)
                    : m_colorCodes.colorById(*m_selectedId);
    }
    const DrillType drillType = m_bloc.selectedDrillType();
    if (m_inspector && color && m_inspector->colorId() == color->colorId
        && m_inspector->drillType() == drillType)
        return;
    // m_inspector is emptied before finish() runs, so inspector() already returns null while the
    // old pane writes its value.
    if (QPointer<DesktopColorInspector> old = std::exchange(m_inspector, nullptr)) {
        m_replacingInspector = true;
        old->finish();
        m_replacingInspector = false;
        // it may be running its own close button's click: it goes later
        old->hide();
        old->deleteLater();
    }
    m_divider->setVisible(color.has_value());
    if (!color)
        return;
    // The close callback comes back through select() into this method, which then retires the very
    // pane that made the call.
    m_inspector = new DesktopColorInspector(
        *color, drillType, m_services, [this] { select(std::nullopt); }, this);
    m_row->addWidget(m_inspector);
}

void DesktopColorsPage::clearSearch()
{
    {
        const QSignalBlocker quiet(m_search); // one rebuild, below
        m_search->lineEdit()->clear();
    }
    // With its signal blocked the search field has not told the bloc about the cleared text, so
    // the empty filter is sent here, once.
    m_bloc.onFilterTextChanged(QString());
    m_search->lineEdit()->clearFocus();
}

void DesktopColorsPage::newCustomColor()
{
    showDesktopCustomColorDialog(this, m_services.customColors, std::nullopt, m_services.locale);
}

void DesktopColorsPage::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Only the first show takes the focus; later shows leave it where it is.
    if (!m_focusedOnce) {
        m_focusedOnce = true;
        setFocus(Qt::OtherFocusReason); // the page's keys need the focus inside it
    }
}

void DesktopColorsPage::changeEvent(QEvent *event)
{
    // a theme change recolours the painted icon
    if (event->type() == QEvent::PaletteChange)
        m_new->setIcon(addIconOnPrimary(devicePixelRatioF()));
    QWidget::changeEvent(event);
}

} // namespace dazz
