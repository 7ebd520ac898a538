/*
 * Shows one colour beside the wall and lets the user change its stock. State lives in the cubit:
 * buttons and typing go into it, and it answers through render, which fills the swatch, titles,
 * field and kit list. Typed text is held as a pending edit and written when the field loses focus,
 * when a step button is used, when a kit is opened, or in finish. finish also cuts the ties to the
 * cubit in a fixed order, and the destructor calls it in case nobody has.
 */
#include "desktop/colors/desktop_color_panel.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPainter>
#include <QRegularExpressionValidator>
#include <QStackedWidget>
#include <QTextLayout>
#include <QToolButton>
#include <QVBoxLayout>

#include "blocs/color_details_cubit.h"
#include "desktop/colors/color_panel_parts.h"
#include "desktop/kit_colours/custom_color_dialog.h"
#include "l10n/app_localizations.h"
#include "l10n/locale_service.h"
#include "models/labels/filter_localizations.h"
#include "models/labels/formatting_helpers.h"
#include "repos/projects_repository.h"
#include "services/projects_flow.h"
#include "styles/icons.h"
#include "styles/style_properties.h"
#include "styles/theme_applier.h"
#include "widgets/desktop_section_heading.h"
#include "widgets/image_source.h"

using namespace Qt::StringLiterals;

namespace dazz {

namespace {

constexpr int kPadding = 18;

// The text in at most `lines` lines of `width`, the last one cut with an ellipsis.
QString elidedLines(const QString &text, const QFont &font, int width, int lines)
{
    QTextLayout layout(text, font);
    layout.beginLayout();
    QStringList out;
    // Text that needs fewer lines leaves the loop early through the invalid line, so a short name
    // gives one line and an empty text may give none worth showing.
    for (int i = 0; i < lines; ++i) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(width);
        // Takes everything from this line's start to the end of the text, not just the line, so
        // that elidedText sees the overflow and adds the ellipsis. If the rest fits, it comes back
        // uncut.
        const QString part = text.mid(line.textStart());
        if (i == lines - 1) {
            out.append(QFontMetrics(font).elidedText(part, Qt::ElideRight, width));
            break;
        }
        // Trimming drops the space at which the line was broken.
        out.append(text.mid(line.textStart(), line.textLength()).trimmed());
    }
    layout.endLayout();
    return out.join(u'\n');
}

// Falls back from the name to the code and then to the id; an empty name counts as no name.
QString titleOf(const ColorCodeItem &color)
{
    if (color.colorName && !color.colorName->isEmpty())
        return *color.colorName;
    return color.colorCode.value_or(color.colorId);
}

} // namespace

DesktopColorInspector::DesktopColorInspector(const ColorCodeItem &color,
                                             DrillType drillType,
                                             const ColorInspectorServices &services,
                                             std::function<void()> close,
                                             QWidget *parent)
    : QWidget(parent)
    , m_colorId(color.colorId)
    , m_drillType(drillType)
    , m_services(services)
    , m_close(std::move(close))
    , m_cubit(std::make_unique<ColorDetailsCubit>(
          color, services.customColors, drillType, services.stock, services.projects))
    , m_swatch(new InspectorSwatch(this))
    , m_title(new QLabel(this))
    , m_drillTypeLabel(new QLabel(this))
    , m_bagsHeading(new DesktopSectionHeading(QMargins(kPadding, 18, kPadding, 8), this))
    , m_minus(new QToolButton(this))
    , m_field(new QLineEdit(this))
    , m_plus(new QToolButton(this))
    , m_kitsHeading(new DesktopSectionHeading(QMargins(kPadding, 20, kPadding, 6), this))
    , m_kitsArea(new QStackedWidget(this))
    , m_kits(new QListView(m_kitsArea))
    , m_kitsModel(new ColorKitsModel(this))
    , m_noKits(new QLabel(m_kitsArea))
{
    setObjectName(u"colorInspector"_s);
    setFixedWidth(kWidth);
    const AppLocalizations &l10n = m_services.locale.localizations();

    // Only custom colours can be edited. The button is added before the close button because the
    // swatch puts the last one added at the far right.
    if (isColorIdForCustomColor(m_colorId)) {
        auto *edit = new QToolButton;
        edit->setObjectName(u"inspectorEdit"_s);
        edit->setToolTip(l10n.edit());
        edit->setAccessibleName(l10n.edit());
        connect(edit, &QToolButton::clicked, this, [this] { editColor(); });
        m_swatch->addButton(edit, u"edit"_s);
    }
    auto *closeButton = new QToolButton;
    closeButton->setObjectName(u"inspectorClose"_s);
    closeButton->setToolTip(l10n.close());
    closeButton->setAccessibleName(l10n.close());
    connect(closeButton, &QToolButton::clicked, this, [this] {
        if (m_close)
            m_close();
    });
    m_swatch->addButton(closeButton, u"close"_s);

    m_title->setObjectName(u"inspectorTitle"_s);
    setTextRole(m_title, TextRole::TitleMedium);
    setFontWeight(m_title, 600);
    m_drillTypeLabel->setObjectName(u"inspectorDrillType"_s);
    setTextRole(m_drillTypeLabel, TextRole::BodySmall);
    setTone(m_drillTypeLabel, Tone::Muted);

    m_minus->setObjectName(u"stockMinus"_s);
    m_plus->setObjectName(u"stockPlus"_s);
    for (QToolButton *button : {m_minus, m_plus}) {
        setSurface(button, u"stepButton"_s);
        button->setFixedSize(32, 32);
        button->setIconSize(QSize(16, 16));
        button->setCursor(Qt::PointingHandCursor);
        // Strong focus includes focus by click, so pressing a step button takes the focus from the
        // field. That writes the typed text before the click changes the stock.
        button->setFocusPolicy(Qt::StrongFocus);
    }
    connect(m_minus, &QToolButton::clicked, this, [this] { step(false); });
    connect(m_plus, &QToolButton::clicked, this, [this] { step(true); });
    refreshIcons();
    m_minus->setToolTip(l10n.halfBagLess());
    m_minus->setAccessibleName(l10n.halfBagLess());
    m_plus->setToolTip(l10n.halfBagMore());
    m_plus->setAccessibleName(l10n.halfBagMore());
    m_field->setObjectName(u"stockField"_s);
    m_field->setFixedSize(84, 32);
    m_field->setAlignment(Qt::AlignCenter);
    m_field->setAccessibleName(l10n.bagsInStockShort());
    m_field->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    // Limits the characters, not the form: 1.5 and 1,5 can both be typed, but so can an empty text
    // or two separators. Whoever reads the text has to allow for one that is no number.
    m_field->setValidator(
        new QRegularExpressionValidator(QRegularExpression(u"[0-9.,]*"_s), m_field));
    QFont fieldFont = m_field->font();
    fieldFont.setWeight(QFont::DemiBold);
    m_field->setFont(fieldFont);
    // QLineEdit has no signal for each loss of focus that ignores the validator, so eventFilter
    // watches for it.
    m_field->installEventFilter(this);
    // textEdited is sent for the user's typing but not for setText, so render can fill the field
    // without feeding the text back to the cubit.
    connect(m_field, &QLineEdit::textEdited, this, [this](const QString &text) {
        m_cubit->onStockTextEdited(text);
    });
    // Enter only drops the focus; losing it writes the value
    connect(m_field, &QLineEdit::returnPressed, m_field, [this] { m_field->clearFocus(); });

    m_bagsHeading->setObjectName(u"inspectorBagsHeading"_s);
    m_kitsHeading->setObjectName(u"inspectorKitsHeading"_s);
    m_kits->setObjectName(u"inspectorKits"_s);
    m_kits->setModel(m_kitsModel);
    // The view doesn't take ownership of its delegate; the parent passed here is what deletes it.
    auto *delegate = new ColorKitsDelegate(m_kits);
    delegate->setImageSource(m_services.images);
    m_kits->setItemDelegate(delegate);
    m_kits->setFrameShape(QFrame::NoFrame);
    // Holds because the delegate gives every row the same height, and it spares the view from
    // measuring each one.
    m_kits->setUniformItemSizes(true);
    // Rows still report clicks without being selectable, which is all that opening a kit needs.
    m_kits->setSelectionMode(QAbstractItemView::NoSelection);
    m_kits->viewport()->setAutoFillBackground(false);
    m_kits->setCursor(Qt::PointingHandCursor);
    setSurface(m_kits, u"listPane"_s);
    connect(
        m_kits, &QListView::clicked, this, [this](const QModelIndex &index) { openKit(index); });
    // The source may be null. When it is there, a picture that arrives late repaints the rows,
    // since the delegate paints with whatever it has at that moment.
    if (m_services.images) {
        connect(m_services.images, &ImageSource::ready, m_kits->viewport(), [this] {
            m_kits->viewport()->update();
        });
    }
    m_noKits->setObjectName(u"inspectorNoKits"_s);
    setTextRole(m_noKits, TextRole::BodySmall);
    setTone(m_noKits, Tone::Muted);
    m_noKits->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_noKits->setContentsMargins(kPadding, 4, kPadding, 0);
    m_noKits->setWordWrap(true);
    m_kitsArea->addWidget(m_kits);
    m_kitsArea->addWidget(m_noKits);

    auto *stepper = new QHBoxLayout;
    stepper->setContentsMargins(kPadding, 0, kPadding, 0);
    stepper->setSpacing(8);
    stepper->addWidget(m_minus);
    stepper->addWidget(m_field);
    stepper->addWidget(m_plus);
    stepper->addStretch();

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_swatch);
    layout->addSpacing(14);
    auto *titles = new QVBoxLayout;
    titles->setContentsMargins(kPadding, 0, kPadding, 0);
    titles->setSpacing(2);
    titles->addWidget(m_title);
    titles->addWidget(m_drillTypeLabel);
    layout->addLayout(titles);
    layout->addWidget(m_bagsHeading);
    layout->addLayout(stepper);
    layout->addWidget(m_kitsHeading);
    // The kit area alone stretches and takes the height the fixed parts above leave over.
    layout->addWidget(m_kitsArea, 1);

    // The field was created between the two buttons; the explicit order keeps Tab going minus,
    // field, plus even if that changes.
    setTabOrder(m_minus, m_field);
    setTabOrder(m_field, m_plus);
    connect(
        &m_services.locale, &LocaleService::changed, this, [this] { render(m_cubit->state()); });
    m_subscription = m_cubit->listen([this](const ColorDetailsState &state) { render(state); });
    // Fills the widgets from the current state, so the first paint doesn't depend on whether
    // listen delivers one.
    render(m_cubit->state());
}

DesktopColorInspector::~DesktopColorInspector()
{
    // Runs while the cubit and the child widgets still exist, which the final write needs.
    finish();
}

// Writes what is pending and lets go of the cubit. It may be called ahead of the destructor; a
// second call does nothing.
void DesktopColorInspector::finish()
{
    if (m_finished)
        return;
    // Set before the rest, so a focus loss set off by the steps below no longer starts a write in
    // eventFilter.
    m_finished = true;
    // no redraw while going: the write below publishes the stored value at once
    m_subscription.cancel();
    // The field, a child, is deleted by the base class after this object's own members are gone,
    // so the filter comes off here.
    m_field->removeEventFilter(this);
    // The write has to come before close, while the cubit is still in use.
    m_cubit->persistAllChangesIfNeeded();
    m_cubit->close();
}

void DesktopColorInspector::refreshIcons()
{
    m_minus->setIcon(icon(u"remove"_s, Tone::Default, 16));
    m_plus->setIcon(icon(u"add"_s, Tone::Default, 16));
}

void DesktopColorInspector::changeEvent(QEvent *event)
{
    // a theme change recolours the painted icons
    if (event->type() == QEvent::PaletteChange)
        refreshIcons();
    QWidget::changeEvent(event);
}

bool DesktopColorInspector::eventFilter(QObject *watched, QEvent *event)
{
    // Writes the pending text but doesn't consume the event, so the field still handles its own
    // loss of focus.
    if (watched == m_field && event->type() == QEvent::FocusOut && !m_finished)
        m_cubit->persistAllChangesIfNeeded();
    return QWidget::eventFilter(watched, event);
}

void DesktopColorInspector::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), appliedTheme().colors.surfaceContainerLowest);
}

// Runs for each new state and again with the unchanged state after a language change, so it has to
// give the same result when repeated.
void DesktopColorInspector::render(const ColorDetailsState &state)
{
    const AppLocalizations &l10n = m_services.locale.localizations();
    m_swatch->setColor(state.colorCodeItem);
    // The title is cut to two lines at the fixed width less both paddings, and the tooltip keeps
    // the full text.
    m_title->setText(
        elidedLines(titleOf(state.colorCodeItem), m_title->font(), kWidth - 2 * kPadding, 2));
    m_title->setToolTip(titleOf(state.colorCodeItem));
    m_drillTypeLabel->setText(FilterLocalizations::drillTypeTitle(l10n, state.drillTypeValue));
    m_bagsHeading->setHeading(l10n.bagsInStockShort());
    // the field follows a new stored text, never its own echo
    if (state.textBagsInStock != m_shownText) {
        // m_shownText is the last text taken from the state, not what the field holds. A render
        // for another reason, such as a changed kit list, finds it equal and leaves the user's
        // typing alone.
        m_shownText = state.textBagsInStock;
        // Skipped when the field already shows the text, because setText would move the cursor to
        // the end.
        if (m_field->text() != state.textBagsInStock)
            m_field->setText(state.textBagsInStock);
    }
    // Text that can't be read as a number counts as 0 and disables the button, so a step down
    // starts only from a stock above 0.
    m_minus->setEnabled(doubleParser(state.textBagsInStock).value_or(0) > 0);
    m_kitsHeading->setHeading(l10n.usedInProjects(int(state.projects.size())));
    // The rows keep the order of state.projects; openKit relies on that to find a kit by its row
    // number.
    m_kitsModel->setKits(state.projects, m_colorId, l10n);
    m_noKits->setText(l10n.notUsedInProjects());
    m_kitsArea->setCurrentWidget(state.projects.isEmpty() ? static_cast<QWidget *>(m_noKits)
                                                          : m_kits);
}

void DesktopColorInspector::step(bool up)
{
    if (up)
        m_cubit->onIncrementStock();
    else
        m_cubit->onDecrementStock();
    // A step is written at once, unlike typing, which waits for the focus to leave.
    m_cubit->persistAllChangesIfNeeded();
}

void DesktopColorInspector::openKit(const QModelIndex &index)
{
    const int row = index.row();
    // The row is checked against the current state, as the click is looked up there and not in the
    // model.
    if (row < 0 || row >= m_cubit->state().projects.size())
        return;
    // A copy, because the write on the next line can publish a new state and replace the list a
    // reference would point into.
    const Project kit = m_cubit->state().projects[row];
    // Stores the stock before the kit opens, so a pending edit isn't left behind.
    m_cubit->persistAllChangesIfNeeded();
    if (m_services.flow)
        m_services.flow->openProject(this, kit);
}

// Hands the dialog the colour from the current state, not the one the inspector was opened with.
void DesktopColorInspector::editColor()
{
    showDesktopCustomColorDialog(
        this, m_services.customColors, m_cubit->state().colorCodeItem, m_services.locale);
}

} // namespace dazz
