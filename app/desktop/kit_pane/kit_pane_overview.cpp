/*
 * Builds the inspector's overview tab: a strip of key figures on top and two columns of cards
 * below. InspectorOverview::render() stores a copy of the project first, because the helpers that
 * fill the cards read that copy rather than take an argument. Rows of the details and timeline
 * cards are deleted and made anew each time, while the notes label and the swatch grid live on and
 * only get new content. The strip and the grid paint their own backgrounds or colours from what
 * the last render left in them.
 */
#include "desktop/kit_pane/kit_pane_overview.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>

#include "desktop/canvas_sizes/kit_drills_view.h"
#include "desktop/kit_pane/kit_pane_cards.h"
#include "desktop/kit_pane/kit_pane_model.h"
#include "l10n/app_localizations.h"
#include "l10n/locale_service.h"
#include "models/currency.h"
#include "models/labels/filter_localizations.h"
#include "models/labels/formatting_helpers.h"
#include "models/labels/project_labels.h"
#include "overlays/overlay_route.h"
#include "services/canvas_sizes/canvas_size.h"
#include "services/color_codes_service.h"
#include "styles/kit_pane_style.h"
#include "styles/style_properties.h"
#include "styles/theme_applier.h"
#include "widgets/beside_or_above_layout.h"
#include "widgets/elapsed_time.h"
#include "widgets/elided_label.h"

using namespace Qt::StringLiterals;

namespace dazz {

namespace {
constexpr int kGap = 16;
constexpr int kSwatch = 18;
constexpr int kSwatchGap = 5;
constexpr int kDot = 9;

// One status date of the timeline: a dot, the label and the date or "Not set".
class TimelineRow final : public QWidget
{
public:
    TimelineRow(const QString &label, const QString &value, bool set, QWidget *parent)
        : QWidget(parent)
        , m_set(set)
    {
        auto *name = new QLabel(label, this);
        name->setObjectName(u"timelineLabel"_s);
        setTextRole(name, TextRole::BodySmall);
        setFontWeight(name, 500);
        setTone(name, set ? Tone::OnSurface : Tone::Outline);
        auto *date = new QLabel(value, this);
        date->setObjectName(u"timelineValue"_s);
        setTextRole(date, TextRole::LabelSmall);
        setTone(date, set ? Tone::Muted : Tone::Outline);
        auto *row = new QHBoxLayout(this);
        // The dot is painted, not a widget, so the left margin reserves its 9 px plus a 10 px gap.
        row->setContentsMargins(kDot + 10, 5, 0, 5);
        row->setSpacing(8);
        row->addWidget(name, 1);
        row->addWidget(date, 0, Qt::AlignRight);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const ColorScheme &colors = appliedTheme().colors;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(m_set ? colors.primary : colors.outlineVariant);
        // Dividing by 2.0 keeps the half pixel: in a 24 px row the dot starts at 7.5 and is truly
        // centred.
        painter.drawEllipse(QRectF(0, (height() - kDot) / 2.0, kDot, kDot));
    }

private:
    bool m_set;
};

QString money(const Project &project, double amount)
{
    return formatMoney(currencyOf(project), amount);
}
} // namespace

InspectorOverview::InspectorOverview(LocaleService &locale,
                                     const ColorCodesService *colors,
                                     InspectorOverviewActions actions,
                                     QWidget *parent)
    : QWidget(parent)
    , m_locale(locale)
    , m_colors(colors)
    , m_actions(std::move(actions))
    , m_stats(new InspectorStatsStrip(this))
    , m_details(new InspectorCard(InspectorCard::Layout::Headed, this))
    , m_notes(new InspectorCard(InspectorCard::Layout::Padded, this))
    , m_notesText(new QLabel(m_notes))
    , m_timeline(new InspectorCard(InspectorCard::Layout::Padded, this))
    , m_palette(new InspectorCard(InspectorCard::Layout::Padded, this))
    , m_swatches(new InspectorSwatches(m_palette))
{
    m_details->setObjectName(u"detailsCard"_s);
    m_notes->setObjectName(u"notesCard"_s);
    m_timeline->setObjectName(u"timelineCard"_s);
    m_palette->setObjectName(u"paletteCard"_s);
    m_notesText->setObjectName(u"notesText"_s);
    m_notesText->setWordWrap(true);
    // By default QLabel guesses whether a text is rich text; plain text shows notes that contain
    // markup exactly as typed.
    m_notesText->setTextFormat(Qt::PlainText);
    setTextRole(m_notesText, TextRole::BodySmall);
    setTone(m_notesText, Tone::Muted);
    // The notes label and the swatch grid are added once and members keep pointing to them.
    // clearRows() must not be called on these two cards, as it would delete both widgets.
    m_notes->addRow(m_notesText);
    m_palette->addRow(m_swatches);

    auto *left = new QVBoxLayout;
    left->setSpacing(kGap);
    left->addWidget(m_details);
    left->addWidget(m_notes);
    left->addStretch(1);
    // Kept as a member because addTimeCard() inserts into this column later.
    m_right = new QVBoxLayout;
    m_right->setSpacing(kGap);
    m_right->addWidget(m_timeline);
    m_right->addWidget(m_palette);
    m_right->addStretch(1);
    // long labels (French, Spanish, ...) make the two columns wider than the inspector in the
    // smallest window: they stand one above the other there
    auto *columns = new BesideOrAboveLayout;
    columns->setContentsMargins(kGap, kGap, kGap, kGap);
    columns->setSpacing(kGap);
    // The factors ask for a slightly wider details column, about 53% (115 of 215).
    columns->addLayout(left, 115);
    columns->addLayout(m_right, 100);
    auto *page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(0);
    page->addWidget(m_stats);
    page->addLayout(columns);
}

InspectorOverview::~InspectorOverview() = default;

void InspectorOverview::addTimeCard(QWidget *card)
{
    card->setParent(this);
    // Index 0 puts the card above the timeline.
    m_right->insertWidget(0, card);
}

void InspectorOverview::render(const Project &project)
{
    // Must come first: renderDetails(), renderTimeline() and renderPalette() all read this copy.
    m_project = project;
    const AppLocalizations &l10n = m_locale.localizations();
    m_stats->render(l10n, project);
    renderDetails();
    const QString notes = project.notes().value_or(QString());
    m_notes->setTitle(l10n.notes());
    m_notesText->setText(notes);
    // Without notes the whole card goes, not just its text.
    m_notes->setVisible(!notes.isEmpty());
    renderTimeline(l10n);
    renderPalette(l10n);
}

void InspectorOverview::renderDetails()
{
    // Before the first render() there is no project, and the call does nothing. Because it uses
    // the stored copy and fetches the texts itself, it can run without the rest of render().
    if (!m_project)
        return;
    const Project &project = *m_project;
    const AppLocalizations &l10n = m_locale.localizations();
    m_details->setTitle(l10n.projectDetails());
    // Also deletes the old drills button, since its row owns it.
    m_details->clearRows();

    // Rows are collected before any widget is made for them: some are optional, and the one
    // without a divider is known only when the list is complete.
    struct Row
    {
        QString label;
        QString value;
        std::function<void()> tap;
        bool muted = false;
        QWidget *trailing = nullptr;
    };

    const auto drillsButton = [this](bool triesSizes) -> QWidget * {
        // Made without a parent; the detail row it is passed to takes it over. Call this only for
        // a row that is really added, or nothing would own the button.
        QPushButton *button = desktopKitDrillsButton(triesSizes, m_locale, nullptr);
        connect(button, &QPushButton::clicked, this, [this, triesSizes] {
            m_actions.showInDrills(triesSizes);
        });
        return button;
    };
    const CanvasKit canvasKit = canvasKitOf(project);
    // An empty drillsShown counts as yes, but showInDrills is required, so the buttons' click
    // handler can call it without a test.
    const bool drills =
        m_actions.showInDrills && (!m_actions.drillsShown || m_actions.drillsShown());
    QList<Row> rows;
    // A kit that can try sizes gets a faint "Not set" with the button. If the drills view is not
    // on offer, the size row depends only on the project having dimensions, and it has no button.
    if (drills && kitTriesSizes(canvasKit)) {
        rows.append({l10n.size(), l10n.notSet(), {}, true, drillsButton(true)});
    } else if (project.dimensions()) {
        QWidget *trailing = drills && kitShowsInDrills(canvasKit) ? drillsButton(false) : nullptr;
        rows.append({l10n.size(),
                     projectDimensionsLabel(l10n, project.dimensions()).value_or(QString()),
                     {},
                     false,
                     trailing});
    }
    if (const QString artist = project.artistName().value_or(QString()); !artist.isEmpty())
        rows.append({l10n.artist(), artist, {}});
    rows.append(
        {l10n.drillType(), FilterLocalizations::drillTypeTitle(l10n, project.drillType()), {}});
    rows.append({l10n.coverage(),
                 FilterLocalizations::coverageTitle(l10n, project.fullOrPartialDrillType()),
                 {}});
    // The row appears with a shop name, a link or both, but is clickable only with a link and an
    // openLink action. The link is captured by value because the row outlives this function.
    if (const QString shop = shopDetailText(project); !shop.isEmpty()) {
        std::function<void()> open;
        const QString link = project.obtainedFromUrl().value_or(QString());
        if (!link.isEmpty() && m_actions.openLink)
            open = [this, link] { m_actions.openLink(link); };
        rows.append({l10n.shop(), shop, std::move(open)});
    }
    // A total cost of zero leaves the price out, whereas a sold price is left out only when
    // absent, so a kit sold for 0 still shows it.
    if (project.totalCost() > 0)
        rows.append({l10n.price(), money(project, project.totalCost()), {}});
    if (const auto sold = project.priceSold())
        rows.append({l10n.soldPrice(), money(project, *sold), {}});
    // The tags come first, above the collected rows. A null result means no such row; otherwise
    // the card owns the widget and deletes it at the next clearRows().
    if (m_actions.tagsRow) {
        if (QWidget *tags = m_actions.tagsRow(project))
            m_details->addRow(tags);
    }
    // The last flag compares with the final count: of five rows, the one with index 4 draws no
    // divider.
    for (qsizetype i = 0; i < rows.size(); ++i) {
        m_details->addRow(new InspectorDetailRow(
            rows[i].label,
            rows[i].value,
            {rows[i].tap, i == rows.size() - 1, rows[i].muted, rows[i].trailing}));
    }
}

void InspectorOverview::renderTimeline(const AppLocalizations &l10n)
{
    // Reads the stored project without testing it, so this may run only after render() has set it.
    const Project &project = *m_project;
    m_timeline->setVisible(!project.isWishList());
    m_timeline->setTitle(l10n.timeline());
    m_timeline->clearRows();
    // The fourth line shows one of two dates: an abandoned kit has its abandoned date there in
    // place of the finished one.
    const bool abandoned = project.status() == ProjectStatusTypes::Abandoned;
    const std::pair<QString, std::optional<LocalDateTime>> dates[] = {
        {l10n.dateOrdered(), project.dateOrdered()},
        {l10n.dateReceived(), project.dateReceived()},
        {l10n.dateStarted(), project.dateStarted()},
        {abandoned ? l10n.dateAbandoned() : l10n.dateFinished(),
         abandoned ? project.dateAbandoned() : project.dateFinished()},
    };
    for (const auto &[label, date] : dates) {
        // Whether the date is set decides both the text and the tones, and the dot's colour too.
        // The null parent is fine because addRow() adopts the row.
        m_timeline->addRow(new TimelineRow(
            label, date ? formatLongDate(l10n, *date) : l10n.notSet(), date.has_value(), nullptr));
    }
}

void InspectorOverview::renderPalette(const AppLocalizations &l10n)
{
    const Project &project = *m_project;
    const QList<BagsRequiredRecord> &entries = project.bagsRequired();
    // A kit without palette entries shows no card, rather than one that counts zero colours.
    m_palette->setVisible(!entries.isEmpty());
    m_palette->setTitle(l10n.palette());
    // The shortfall text takes precedence; the plain number of colours is used when there is none.
    m_palette->setTrailing(paletteShortfallLabel(l10n, project)
                               .value_or(l10n.colorsCountShort(static_cast<int>(entries.size()))));
    QList<std::optional<QColor>> fills;
    for (const BagsRequiredRecord &entry : entries) {
        std::optional<QColor> fill;
        // An entry whose colour can't be looked up still appends an empty fill, so the grid keeps
        // one swatch per entry in the same order. Colours that load later show only after another
        // render.
        if (m_colors && m_colors->isLoaded()) {
            if (const auto item = m_colors->colorById(entry.colorId()); item && item->color)
                fill = QColor::fromRgba(*item->color);
        }
        fills.append(fill);
    }
    m_swatches->setFills(std::move(fills));
    m_swatches->setAction(m_actions.viewColors);
}

InspectorStatsStrip::InspectorStatsStrip(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(u"statsStrip"_s);
    auto *row = new QHBoxLayout(this);
    // The 1 px spacing and bottom margin leave bare strips between and below the cells;
    // paintEvent() has filled them with the divider colour, which makes the lines.
    row->setContentsMargins(0, 0, 0, 1);
    row->setSpacing(1);
    for (Cell &cell : m_cells) {
        cell.box = new QWidget(this);
        cell.box->setAutoFillBackground(false);
        cell.label = new QLabel(cell.box);
        cell.value = new ElidedLabel(cell.box);
        cell.label->setObjectName(u"statLabel"_s);
        // a long label (Ukrainian "ЗАГАЛЬНА ВАРТІСТЬ") takes two lines in a narrow inspector
        cell.label->setWordWrap(true);
        cell.value->setObjectName(u"statValue"_s);
        setTextRole(cell.label, TextRole::LabelSmall);
        setTone(cell.label, Tone::Outline);
        // Starts from the label's current font, so only the letter spacing changes.
        QFont spaced = cell.label->font();
        spaced.setLetterSpacing(QFont::AbsoluteSpacing, 1.0);
        cell.label->setFont(spaced);
        setTextRole(cell.value, TextRole::TitleMedium);
        setFontWeight(cell.value, 600);
        // Lets the cell shrink below its text's width; otherwise a long value would hold its
        // column wide.
        cell.value->setMinimumWidth(1);
        auto *column = new QVBoxLayout(cell.box);
        column->setContentsMargins(16, 13, 16, 13);
        column->setSpacing(3);
        column->addWidget(cell.label);
        column->addWidget(cell.value);
        row->addWidget(cell.box, 1);
    }
}

void InspectorStatsStrip::showLiveTime(RunningTimerCubit &timer, Clock &clock)
{
    // The live label is created once; a later call keeps the first timer and clock.
    if (m_liveTime)
        return;
    Cell &cell = m_cells[0];
    m_liveTime = new LiveLoggedTime(timer, clock, cell.box);
    QLabel *value = m_liveTime->label();
    value->setObjectName(u"statValue"_s);
    setTextRole(value, TextRole::TitleMedium);
    setFontWeight(value, 600);
    setTone(value, Tone::OnSurface);
    value->setMinimumWidth(1);
    // The live label shares the first cell with the plain value. It stays hidden until render()
    // decides which of the two to show.
    cell.box->layout()->addWidget(m_liveTime);
    m_liveTime->hide();
}

void InspectorStatsStrip::render(const AppLocalizations &l10n, const Project &project)
{
    QList<std::pair<QString, QString>> cells;
    const bool timed = !project.isWishList();
    // Wish-list kits have no time cell, so the others move up: cost is then in cell 0 and the
    // rating in cell 2 instead of 3.
    if (timed)
        cells.append({l10n.totalTime(), loggedTimeLabel(project.totalDurationSpentOnProject())});
    cells.append({l10n.totalCost(), money(project, project.totalCost())});
    cells.append({l10n.colors(),
                  paletteShortfallLabel(l10n, project)
                      .value_or(QString::number(project.bagsRequired().size()))});
    cells.append({l10n.rating(), ratingStars(project.rating())});
    // With three entries the fourth box is hidden and its old texts stay in place, so readers of
    // the cells have to check isHidden() first.
    for (int i = 0; i < 4; ++i) {
        Cell &cell = m_cells[i];
        const bool shown = i < cells.size();
        cell.box->setVisible(shown);
        if (!shown)
            continue;
        cell.label->setText(cells[i].first.toUpper());
        cell.value->setText(cells[i].second);
        // The rating is the last entry, whichever cell that is. Cell 2 may hold the rating for one
        // kit and the colours for the next, so the style sheet is cleared on the other cells, not
        // merely set on this one.
        const bool rating = i == cells.size() - 1;
        cell.value->setStyleSheet(rating ? InspectorStyle::ratingStyleSheet() : QString());
        if (!rating)
            setTone(cell.value, Tone::OnSurface);
    }
    if (m_liveTime) {
        // the time cell is always the first
        m_cells[0].value->setVisible(!timed);
        m_liveTime->setVisible(timed);
        if (timed)
            m_liveTime->setProject(project);
    }
}

std::optional<QString> InspectorStatsStrip::valueOf(const QString &label) const
{
    for (const Cell &cell : m_cells) {
        // Compares with the label as displayed, which render() has put in upper case: "RATING" can
        // match, "Rating" can't. isHidden() tells whether the box itself was hidden, so the lookup
        // also works while the strip is not on screen.
        if (!cell.box->isHidden() && cell.label->text() == label) {
            if (m_liveTime && &cell == &m_cells[0] && !m_liveTime->isHidden())
                return m_liveTime->label()->text();
            return cell.value->text();
        }
    }
    return std::nullopt;
}

void InspectorStatsStrip::paintEvent(QPaintEvent *)
{
    const AppTheme &theme = appliedTheme();
    QPainter painter(this);
    // The whole strip gets the divider colour first, then each shown cell is painted over it. What
    // stays uncovered in the gaps forms the dividing lines.
    painter.fillRect(rect(), theme.divider);
    for (const Cell &cell : m_cells) {
        if (!cell.box->isHidden())
            painter.fillRect(cell.box->geometry(), theme.colors.surfaceContainerLow);
    }
}

InspectorSwatches::InspectorSwatches(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(u"swatches"_s);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // Without this flag layouts would not ask heightForWidth(), and the grid would not grow when
    // it wraps into more rows.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void InspectorSwatches::setFills(QList<std::optional<QColor>> fills)
{
    m_fills = std::move(fills);
    // A new number of swatches can change the height, so the layout is told; update() repaints
    // even when the size stays the same.
    updateGeometry();
    update();
}

void InspectorSwatches::setAction(std::function<void()> action)
{
    m_action = std::move(action);
    setCursor(m_action ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

int InspectorSwatches::perRow(int width) const
{
    // The last swatch needs no gap after it, so one gap is added to the width first: 110 px gives
    // 115 / 23 = 5, and five swatches with four gaps are exactly 110. The minimum of 1 keeps the
    // divisions by this result from dividing by zero in a very narrow widget.
    return std::max(1, (width + kSwatchGap) / (kSwatch + kSwatchGap));
}

int InspectorSwatches::heightForWidth(int width) const
{
    if (m_fills.isEmpty())
        return 0;
    // Rounds up to whole rows: 11 swatches at 5 per row give (11 + 4) / 5 = 3. The height is then
    // 3 * 23 - 5 = 64, without a gap under the last row.
    const auto rows = (m_fills.size() + perRow(width) - 1) / perRow(width);
    return static_cast<int>(rows) * (kSwatch + kSwatchGap) - kSwatchGap;
}

QSize InspectorSwatches::sizeHint() const
{
    // Prefers eight swatches per row: 184 px wide, and (184 + 5) / 23 is 8.
    const int width = 8 * (kSwatch + kSwatchGap);
    return {width, heightForWidth(width)};
}

void InspectorSwatches::paintEvent(QPaintEvent *)
{
    const AppTheme &theme = appliedTheme();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Uses the same perRow() as heightForWidth(), so the painted rows match the height that was
    // asked for.
    const int columns = perRow(width());
    painter.setPen(QPen(InspectorStyle::swatchBorder(), 1));
    for (qsizetype i = 0; i < m_fills.size(); ++i) {
        const int column = static_cast<int>(i % columns);
        const int row = static_cast<int>(i / columns);
        // Offset by half a pixel and one pixel smaller, so that the 1 px outline falls on whole
        // pixels and the swatch covers exactly 18 px.
        const QRectF box(column * (kSwatch + kSwatchGap) + 0.5,
                         row * (kSwatch + kSwatchGap) + 0.5,
                         kSwatch - 1,
                         kSwatch - 1);
        // A missing fill is painted in a neutral surface colour, so the swatch still counts
        // visibly.
        painter.setBrush(m_fills[i].value_or(theme.colors.surfaceContainerHighest));
        painter.drawRoundedRect(box, 4, 4);
    }
}

void InspectorSwatches::mouseReleaseEvent(QMouseEvent *event)
{
    // The grid acts as one button: a release on a gap between swatches counts too, and the action
    // is not told which swatch was hit.
    if (event->button() == Qt::LeftButton && m_action && rect().contains(event->pos()))
        m_action();
    QWidget::mouseReleaseEvent(event);
}

} // namespace dazz
