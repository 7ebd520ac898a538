/*
 * Builds the cards of the kit viewer from a Project and hands each back as a new InspectorCard
 * without a parent, so the caller has to place it. The purchase, timeline and notes cards come
 * back as null when the kit has nothing for them, while the details card is made for every kit.
 * Plain facts travel as a list of Row values through addRows, and the dates and the notes use two
 * small widgets that paint themselves. No state is kept between calls, so a changed kit shows up
 * once its cards are built again.
 */
#include "mobile/viewer/viewer_cards.h"

#include <array>
#include <cmath>

#include <QDateTime>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "desktop/kit_pane/kit_pane_cards.h"
#include "l10n/app_localizations.h"
#include "models/currency.h"
#include "models/labels/filter_localizations.h"
#include "models/labels/formatting_helpers.h"
#include "models/labels/status_colors.h"
#include "models/project.h"
#include "services/canvas_sizes/canvas_size.h"
#include "styles/icons.h"
#include "styles/kit_pane_style.h"
#include "styles/style_properties.h"
#include "styles/theme_applier.h"
#include "styles/themed_icon.h"
#include "widgets/star_rating.h"

using namespace Qt::StringLiterals;

namespace dazz {

namespace {

// Width in pixels of one step's column. The constructor of ViewerTimeline places the texts by it
// and paintEvent draws the circles and lines by it, which keeps both in line.
constexpr int kStepWidth = 84;
// Side of the square a step's circle fills, outline included. The texts below are placed relative
// to it.
constexpr int kStepDot = 22;

// Symbols are fixed and not taken from the localizations. Any unit other than Cm reads as inch.
QString unitName(SizeMeasureUnit unit)
{
    return unit == SizeMeasureUnit::Cm ? u"cm"_s : u"inch"_s;
}

QString sizeNumber(double value)
{
    // Rounds to two decimals before formatting: 15.748 becomes 1574.8, then 1575, then 15.75.
    return formattedDouble(std::round(value * 100) / 100);
}

InspectorCard *card(const QString &title)
{
    auto *made = new InspectorCard(InspectorCard::Layout::Headed);
    made->setTitle(title);
    return made;
}

// One line of a card before its widget exists. An empty objectName is fine for rows nobody looks
// up later; viewerPurchaseCard finds two of its rows again by that name.
struct Row
{
    QString label;
    QString value;
    InspectorDetailRow::Options options;
    QString objectName;
};

// Takes the list by value because it writes into the options. Pass all the rows of a card in one
// call: a second call would leave two rows marked as last.
void addRows(InspectorCard *target, QList<Row> rows)
{
    for (qsizetype i = 0; i < rows.size(); ++i) {
        // Overwrites whatever the caller put into last. With three rows index 2 gets true; with an
        // empty list the loop body does not run.
        rows[i].options.last = i == rows.size() - 1;
        auto *row = new InspectorDetailRow(rows[i].label, rows[i].value, rows[i].options);
        row->setObjectName(rows[i].objectName);
        target->addRow(row);
    }
}

QString money(const Project &kit, double amount)
{
    return formatMoney(currencyOf(kit), amount);
}

// The four dates side by side: a filled accent circle with a check for a set date, an empty
// one for a missing date, joined by lines in the accent colour after a set step.
class ViewerTimeline final : public QWidget
{
public:
    struct Step
    {
        QString label;
        QString date; // "Not set" when none
        bool set = false;
    };

    // Places the texts by hand instead of with a layout, so the widget needs a fixed size of its
    // own.
    explicit ViewerTimeline(std::array<Step, 4> steps, QWidget *parent = nullptr)
        : QWidget(parent)
        , m_steps(std::move(steps))
    {
        setObjectName(u"viewerTimeline"_s);
        // Comes to 336 x 70 pixels: four columns of 84, and 22 for the circles plus 48 for the two
        // lines of text.
        setFixedSize(kStepWidth * 4, kStepDot + 48);
        for (std::size_t i = 0; i < m_steps.size(); ++i) {
            auto *label = new QLabel(m_steps[i].label, this);
            label->setObjectName(u"timelineLabel"_s);
            setTextRole(label, TextRole::LabelSmall);
            setFontWeight(label, 600);
            auto *date = new QLabel(m_steps[i].date, this);
            date->setObjectName(u"timelineValue"_s);
            setTextRole(date, TextRole::LabelSmall);
            setTone(date, m_steps[i].set ? Tone::Muted : Tone::Outline);
            // Both texts get the full column width and are centred in it, which puts them under
            // the circle. Column 1 spans 84 to 168, so its texts and its circle share the centre
            // 126.
            for (QLabel *text : {label, date}) {
                text->setAlignment(Qt::AlignHCenter);
                text->setFixedWidth(kStepWidth);
            }
            const int x = int(i) * kStepWidth;
            // The label starts 6 pixels below the circles, at y 28, and the date 20 pixels below
            // that, at y 48.
            label->move(x, kStepDot + 6);
            date->move(x, kStepDot + 26);
        }
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // Colours are looked up on each paint, so a repaint after a theme change picks up the new
        // ones.
        const QColor on = mobileAccent();
        const QColor off = appliedTheme().colors.outlineVariant;
        for (std::size_t i = 0; i < m_steps.size(); ++i) {
            const double centre = double(i) * kStepWidth + kStepWidth / 2.0;
            // The last step has no neighbour to its right and so no line. The colour depends on
            // the left step alone, even when the next date is missing.
            if (i + 1 < m_steps.size()) {
                painter.setPen(QPen(m_steps[i].set ? on : off, 2));
                // Leaves a gap of 2 pixels to the circle on either side. For step 0 with its
                // centre at 42 the line runs from 55 to 113.
                painter.drawLine(QPointF(centre + kStepDot / 2.0 + 2, kStepDot / 2.0),
                                 QPointF(centre + kStepWidth - kStepDot / 2.0 - 2, kStepDot / 2.0));
            }
            // Inset by 1 pixel because the outline pen is 2 wide and straddles the edge: a
            // 20-pixel circle plus 1 pixel all round fills the 22 without being cut off.
            const QRectF dot(centre - kStepDot / 2.0 + 1, 1, kStepDot - 2, kStepDot - 2);
            if (m_steps[i].set) {
                painter.setPen(Qt::NoPen);
                painter.setBrush(on);
                painter.drawEllipse(dot);
                // Rendered for the screen's pixel ratio so the check stays sharp on dense
                // displays. Its size of 14 is why it is drawn 7 pixels left of and above the
                // centre.
                const QPixmap check =
                    iconPixmap(u"check"_s, QColor(Qt::white), 14, devicePixelRatioF());
                painter.drawPixmap(QPointF(centre - 7, kStepDot / 2.0 - 7), check);
            } else {
                painter.setPen(QPen(off, 2));
                painter.setBrush(Qt::NoBrush);
                painter.drawEllipse(dot);
            }
        }
    }

private:
    std::array<Step, 4> m_steps;
};

// The notes in italics on a tint of the accent, with an accent bar on the left.
class NotesQuote final : public QLabel
{
public:
    explicit NotesQuote(const QString &text, QWidget *parent = nullptr)
        : QLabel(text, parent)
    {
        // Keeps markup typed into the notes from being interpreted; it shows as the characters it
        // is.
        setTextFormat(Qt::PlainText);
        setWordWrap(true);
        setTextRole(this, TextRole::BodyMedium);
        // Starts from the label's current font so that only the slant changes.
        QFont italic = font();
        italic.setItalic(true);
        setFont(italic);
        // The left margin of 14 clears the 3-pixel bar and leaves 11 pixels between bar and text.
        setContentsMargins(14, 8, 10, 8);
    }

protected:
    void paintEvent(QPaintEvent *event) override
    {
        // Tint first, then the bar, then the text on top through the base class.
        QPainter painter(this);
        QColor tint = mobileAccent();
        tint.setAlphaF(0.08);
        painter.fillRect(rect(), tint);
        painter.fillRect(QRect(0, 0, 3, height()), mobileAccent());
        // QLabel opens its own painter on this widget, and Qt allows one active painter per
        // device, so this one has to end first.
        painter.end();
        QLabel::paintEvent(event);
    }
};

} // namespace

QString viewerSizeText(const Project &kit)
{
    const auto &dims = kit.dimensions();
    // Tests whether the values exist, not their size. The empty result makes viewerDetailsCard
    // leave out the row or, for a kit that tries sizes, plays no part.
    if (!dims || !dims->width() || !dims->height())
        return {};
    const SizeMeasureUnit unit = dims->measureUnit();
    const SizeMeasureUnit other =
        unit == SizeMeasureUnit::Cm ? SizeMeasureUnit::Inch : SizeMeasureUnit::Cm;
    // The two factors are reciprocals, so both directions agree: 30 x 45 cm gives 12 x 18 inch,
    // and 12 x 18 inch gives 30 x 45 cm.
    const double factor = unit == SizeMeasureUnit::Inch ? 2.5 : 0.4;
    const double width = *dims->width();
    const double height = *dims->height();
    return u"%1 x %2 %3 (%4 x %5 %6)"_s.arg(sizeNumber(width),
                                            sizeNumber(height),
                                            unitName(unit),
                                            sizeNumber(width * factor),
                                            sizeNumber(height * factor),
                                            unitName(other));
}

QString viewerTimelineDate(int year, int month, int day)
{
    static const std::array<QString, 12> kMonths = {u"Jan"_s,
                                                    u"Feb"_s,
                                                    u"Mar"_s,
                                                    u"Apr"_s,
                                                    u"May"_s,
                                                    u"Jun"_s,
                                                    u"Jul"_s,
                                                    u"Aug"_s,
                                                    u"Sep"_s,
                                                    u"Oct"_s,
                                                    u"Nov"_s,
                                                    u"Dec"_s};
    // The range check guards the array index. An invalid QDate reports month 0, which yields an
    // empty name instead of a read outside the table.
    const QString monthName =
        month >= 1 && month <= 12 ? kMonths[std::size_t(month - 1)] : QString();
    // Two digits with a leading zero: 2005 % 100 is 5 and prints as '05.
    return u"%1 %2, '%3"_s.arg(monthName).arg(day).arg(year % 100, 2, 10, QChar(u'0'));
}

// Returns a card for every kit, since the drill type and coverage rows are added without a
// condition.
InspectorCard *viewerDetailsCard(const AppLocalizations &l10n,
                                 const Project &kit,
                                 const ViewerDetailsActions &actions)
{
    InspectorCard *details = card(l10n.projectDetails());
    details->setObjectName(u"detailsCard"_s);
    QList<Row> rows;
    // Makes a button only when a row asks for one, so none is left without an owner. The
    // references captured here last just for this call; connect stores its own copy of
    // showInDrills, so the button does not depend on actions afterwards.
    const auto drillsButton = [&actions, &l10n](bool triesSizes) {
        auto *button =
            new QPushButton(triesSizes ? l10n.canvasSizesButton() : l10n.canvasSizesSeeInDrills());
        button->setObjectName(triesSizes ? u"canvasSizesButton"_s : u"seeInDrillsButton"_s);
        button->setIcon(icon(u"straighten"_s, Tone::Primary, 16));
        setButtonVariant(button, ButtonVariant::Text);
        QObject::connect(button, &QPushButton::clicked, button, actions.showInDrills);
        return button;
    };
    const CanvasKit canvasKit = canvasKitOf(kit);
    // Checked before the kit's own size: a kit that tries sizes shows "not set" with the button,
    // even if viewerSizeText would have a text for it.
    if (actions.showInDrills && kitTriesSizes(canvasKit)) {
        rows.append(
            {l10n.size(), l10n.notSet(), {{}, false, true, drillsButton(true)}, u"sizeRow"_s});
    } else if (const QString size = viewerSizeText(kit); !size.isEmpty()) {
        // A null trailing widget means a row without a button. Both the action and a kit that
        // shows in drills are needed for one.
        QWidget *trailing =
            actions.showInDrills && kitShowsInDrills(canvasKit) ? drillsButton(false) : nullptr;
        rows.append({l10n.size(), size, {{}, false, false, trailing}, u"sizeRow"_s});
    }
    if (kit.numberOfColors())
        rows.append({l10n.colors(), removeDecimalZeroFormat(kit.numberOfColors()), {}, {}});
    if (kit.numberOfDrills())
        rows.append({l10n.numberOfDrills(), removeDecimalZeroFormat(kit.numberOfDrills()), {}, {}});
    if (const QString artist = kit.artistName().value_or(QString()); !artist.isEmpty())
        rows.append({l10n.artist(), artist, {}, {}});
    rows.append(
        {l10n.drillType(), FilterLocalizations::drillTypeTitle(l10n, kit.drillType()), {}, {}});
    // Any value other than Full reads as partial.
    rows.append({l10n.coverage(),
                 kit.fullOrPartialDrillType() == FullOrPartialDrillType::Full ? l10n.fullDrill()
                                                                              : l10n.partialDrill(),
                 {},
                 {}});
    addRows(details, std::move(rows));
    return details;
}

// The website row calls openLink without testing it, so pass a callable one whenever the kit can
// have a link.
InspectorCard *viewerPurchaseCard(const AppLocalizations &l10n,
                                  const Project &kit,
                                  std::function<void(const QString &link)> openLink)
{
    const QString shop = kit.obtainedFrom().value_or(QString());
    const QString link = kit.obtainedFromUrl().value_or(QString());
    const double total = kit.totalCost();
    // A total, a shop or a link is enough for the card. A sale price alone does not bring it up.
    if (total <= 0 && shop.isEmpty() && link.isEmpty())
        return nullptr;
    InspectorCard *purchase = card(l10n.purchaseInfo());
    purchase->setObjectName(u"purchaseCard"_s);
    QList<Row> rows;
    if (!shop.isEmpty())
        rows.append({l10n.shop(), shop, {}, {}});
    // Captures openLink and link by value, because the click comes long after this function and
    // its locals are gone.
    if (!link.isEmpty())
        rows.append(
            {l10n.website(), link, {[openLink, link] { openLink(link); }}, u"websiteRow"_s});
    // The order here is the order of the rows on the card.
    const std::pair<QString, std::optional<double>> amounts[] = {
        {l10n.price(), kit.cost()},
        {l10n.shipping(), kit.shippingCost()},
        {l10n.tax(), kit.taxCost()}};
    for (const auto &[label, amount] : amounts) {
        // Missing and zero amounts get no row, so free shipping leaves no line behind.
        if (amount && *amount > 0)
            rows.append({label, money(kit, *amount), {}, {}});
    }
    if (total > 0)
        rows.append({l10n.totalCost(), money(kit, total), {}, u"totalCostRow"_s});
    // Needs both the sold status and a price. The price is tested for presence, so a sale at 0
    // still gets its row.
    if (kit.status() == ProjectStatusTypes::CompletedSold && kit.priceSold()) {
        const Currency currency = currencyOf(kit);
        rows.append({l10n.status(),
                     l10n.soldForPrice(currency.symbol(), currency.formatNumber(*kit.priceSold())),
                     {},
                     u"soldRow"_s});
    }
    addRows(purchase, std::move(rows));
    // The value labels exist only once addRows has made the row widgets, so their styling follows
    // here, with the object names telling the rows apart.
    for (auto *row : purchase->findChildren<InspectorDetailRow *>()) {
        if (row->objectName() == u"totalCostRow"_s)
            setFontWeight(row->valueLabel(), 700);
        if (row->objectName() == u"soldRow"_s)
            setTone(row->valueLabel(), Tone::Success);
    }
    return purchase;
}

// A wish-list kit gets no timeline. Any other kit gets all four steps, with the missing dates
// shown as not set.
InspectorCard *viewerTimelineCard(const AppLocalizations &l10n, const Project &kit)
{
    if (kit.isWishList())
        return nullptr;
    InspectorCard *timeline = card(l10n.timeline());
    timeline->setObjectName(u"timelineCard"_s);
    const bool abandoned = kit.status() == ProjectStatusTypes::Abandoned;
    // Entries match the steps by index, so both need four in the same order. For an abandoned kit
    // the last entry swaps both label and date; a finish date it may also have is not shown.
    const std::pair<QString, std::optional<LocalDateTime>> dates[] = {
        {l10n.ordered(), kit.dateOrdered()},
        {l10n.received(), kit.dateReceived()},
        {l10n.started(), kit.dateStarted()},
        {abandoned ? l10n.statusAbandoned() : l10n.finished(),
         abandoned ? kit.dateAbandoned() : kit.dateFinished()},
    };
    std::array<ViewerTimeline::Step, 4> steps;
    for (std::size_t i = 0; i < steps.size(); ++i) {
        const auto &[label, date] = dates[i];
        QString text = l10n.notSet();
        if (date) {
            const QDate day = date->toQDateTime().date();
            text = viewerTimelineDate(day.year(), day.month(), day.day());
        }
        // The flag is kept apart from the text, so the painting does not have to compare against
        // the translated "not set".
        steps[i] = {label, text, date.has_value()};
    }
    auto *scroll = new QScrollArea;
    scroll->setObjectName(u"timelineScroll"_s);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // The scroll area takes ownership of the strip, which is 336 pixels wide and scrolls sideways
    // on a narrower card.
    scroll->setWidget(new ViewerTimeline(steps));
    // Comes to 70 + 16 = 86 pixels. As the whole strip fits in height, the vertical bar can stay
    // off.
    scroll->setFixedHeight(scroll->widget()->height() + 16);
    scroll->setAlignment(Qt::AlignHCenter);
    // the card's surface shows through
    scroll->setStyleSheet(u"QScrollArea { background: transparent; }"_s);
    scroll->viewport()->setAutoFillBackground(false);
    // Has to come after setWidget, which turns the automatic background on for the widget it is
    // given.
    scroll->widget()->setAutoFillBackground(false);
    timeline->addRow(scroll);
    return timeline;
}

InspectorCard *viewerNotesCard(const AppLocalizations &l10n, const Project &kit)
{
    const QString notes = kit.notes().value_or(QString());
    const double rating = kit.rating();
    // Either one is enough for the card; the part that is missing gets no widgets at all.
    if (notes.isEmpty() && rating <= 0)
        return nullptr;
    InspectorCard *box = card(l10n.notesAndRating());
    box->setObjectName(u"notesCard"_s);
    // Notes and rating share one wrapper, so the card receives them as a single row.
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 8, 0, 8);
    column->setSpacing(10);
    if (!notes.isEmpty()) {
        auto *text = new NotesQuote(notes);
        text->setObjectName(u"notesText"_s);
        column->addWidget(text);
    }
    if (rating > 0) {
        auto *row = new QHBoxLayout;
        auto *label = new QLabel(l10n.ratingLabel());
        setTextRole(label, TextRole::BodyMedium);
        auto *stars = new StarRating;
        stars->setObjectName(u"ratingStars"_s);
        stars->setRating(rating);
        // Makes the stars display only: clicks pass through and cannot change the rating here.
        stars->setAttribute(Qt::WA_TransparentForMouseEvents);
        row->addWidget(label);
        row->addWidget(stars);
        // Takes up the spare width so that label and stars stay together on the left.
        row->addStretch(1);
        column->addLayout(row);
    }
    box->addRow(content);
    return box;
}

} // namespace dazz
