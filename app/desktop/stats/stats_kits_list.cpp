/*
 * Shows the kits behind one statistics hint in a sheet and opens the one chosen. The sheet's view
 * closes the route with a row number, and a coroutine waiting on the route's outcome uses that
 * number to pick from its own copy of the kits. The model must therefore keep its rows in the
 * order of the list it was given. Row texts are prepared once in the model, the delegate paints
 * them, and a small event filter on the sheet recolours everything when the palette changes.
 */
#include "desktop/stats/stats_kits_list.h"

#include <functional>

#include <QEvent>
#include <QKeyEvent>
#include <QListView>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>

#include "desktop/stats/stats_blocks.h"
#include "desktop/stats/stats_locale_formats.h"
#include "l10n/app_localizations.h"
#include "models/labels/status_localizations.h"
#include "overlays/desktop_overlays.h"
#include "services/analytics_manager.h"
#include "services/projects_flow.h"
#include "styles/icons.h"
#include "styles/stats_look.h"
#include "widgets/image_source.h"
#include "widgets/photo_thumbnail.h"

using namespace Qt::StringLiterals;

namespace dazz {

namespace {

constexpr QSize kSheetSize{520, 600};
constexpr int kRowMinHeight = 72;
constexpr int kPicture = 52;
constexpr int kSide = 20;

struct KindTexts
{
    QString title;
    QString explanation;
    QString action;
};

// The count goes into the title only. The action text is painted on each row by the delegate.
KindTexts textsOf(StatsHintKind kind, int count, const AppLocalizations &l10n)
{
    switch (kind) {
    case StatsHintKind::NoFinishDate:
        return {l10n.statsNoFinishDate(count), l10n.statsNoFinishDateText(), l10n.statsAddDate()};
    case StatsHintKind::NoPrice:
        return {l10n.statsNoPrice(count), l10n.statsNoPriceText(), l10n.statsAddPrice()};
    // Leaves the switch for the return below, so every path returns a value. With no default case,
    // compilers can warn when a new kind is not handled here.
    case StatsHintKind::LongSession:
        break;
    }
    return {l10n.statsLongSessionsTitle(count), l10n.statsLongSessionsText(), l10n.statsOpenKit()};
}

// Chooses on a click and on Enter; only the first choice counts.
class KitsView final : public QListView
{
public:
    explicit KitsView(QWidget *parent)
        : QListView(parent)
    {}

    // Must be set before the view takes input, since calling an empty std::function throws.
    // buildStatsKitsList sets it before handing out the sheet.
    std::function<void(int)> choose;

protected:
    // Takes both the main Enter key and the one on the number pad. With no current row the key
    // goes on to QListView like any other.
    void keyPressEvent(QKeyEvent *event) override
    {
        if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
            && currentIndex().isValid()) {
            choose(currentIndex().row());
            return;
        }
        QListView::keyPressEvent(event);
    }
};

} // namespace

// Texts are worked out here once, so rows do not follow later changes to a kit or the language. A
// kit without a picture gets an empty address, which the delegate reads as none.
StatsKitsModel::StatsKitsModel(QList<Project> kits, const AppLocalizations &l10n, QObject *parent)
    : QAbstractListModel(parent)
{
    for (const Project &kit : kits)
        m_rows.append(
            {statsKitName(kit, l10n), details(kit, l10n), kit.imageUrl().value_or(QString())});
}

int StatsKitsModel::rowCount(const QModelIndex &parent) const
{
    // The list is flat: a valid parent is a row, and rows have no children.
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant StatsKitsModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    const Row &row = m_rows[index.row()];
    switch (role) {
    case Qt::DisplayRole:
        return row.name;
    // Joins name and details, because the details are otherwise available only under a custom role
    // that accessibility tools do not ask for.
    case Qt::AccessibleTextRole:
        return QString(row.name + u", "_s + row.details);
    case DetailsRole:
        return row.details;
    case ImageRole:
        return row.image;
    default:
        return {};
    }
}

// A start date wins over the other dates. Without one, an ordered, received or finished date is
// enough for the plain status, and only a kit with none of the four gets the text about missing
// dates.
QString StatsKitsModel::details(const Project &kit, const AppLocalizations &l10n)
{
    const QString status = LocalizedProjectStatus::localizedTitle(kit.status(), l10n);
    if (kit.dateStarted()) {
        const QLocale locale(l10n.localeName());
        const LocalDateTime &started = *kit.dateStarted();
        const QString month = statsMonthYear(locale, started.year(), started.month());
        return l10n.statsKitStarted(status, month);
    }
    if (kit.dateOrdered() || kit.dateReceived() || kit.dateFinished())
        return status;
    return l10n.statsKitNoDates(status);
}

// The image source is kept in a QPointer, which turns null when the source is destroyed; paint
// then falls back to the placeholder.
StatsKitRowDelegate::StatsKitRowDelegate(StatsLook look,
                                         QString action,
                                         ImageSource *images,
                                         QObject *parent)
    : QStyledItemDelegate(parent)
    , m_look(std::move(look))
    , m_action(std::move(action))
    , m_images(images)
{}

// The same height for each row, which the view relies on when it sets uniform item sizes.
QSize StatsKitRowDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &) const
{
    return {option.rect.width(), kRowMinHeight};
}

// Works inwards from both edges: the picture on the left, the chevron and action on the right, and
// the name and details in the width that remains.
void StatsKitRowDelegate::paint(QPainter *painter,
                                const QStyleOptionViewItem &option,
                                const QModelIndex &index) const
{
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    const QRect row = option.rect;
    if (option.state & (QStyle::State_MouseOver | QStyle::State_HasFocus)) {
        // A faint tint of the text colour, so the highlight suits light and dark looks alike.
        QColor hover = m_look.text;
        hover.setAlphaF(0.05);
        painter->fillRect(row, hover);
    }
    painter->fillRect(QRect(row.left(), row.top(), row.width(), 1), m_look.line);
    const QRect content = row.adjusted(kSide, 0, -kSide, 0);

    // the kit's picture covering the square; the empty one while it loads, fails or is none
    const QRectF picture(content.left(), row.center().y() - kPicture / 2.0, kPicture, kPicture);
    const QPainterPath pictureShape = statsRoundedPath(picture, 8);
    // Pictures are requested for the device's pixel ratio, so they stay sharp on high-density
    // screens.
    const qreal ratio = painter->device()->devicePixelRatioF();
    const QString url = index.data(StatsKitsModel::ImageRole).toString();
    std::optional<QPixmap> pixmap;
    if (m_images && !url.isEmpty())
        pixmap = m_images->pixmap(url, QSize(kPicture, kPicture), ratio);
    if (pixmap && !pixmap->isNull()) {
        // The inner save and restore limit the rounded clip to the picture. Without them the
        // action and the texts would be clipped away.
        painter->save();
        painter->setClipPath(pictureShape);
        drawFittedPixmap(*painter, picture, *pixmap, ImageFit::Cover);
        painter->restore();
    } else {
        painter->fillPath(pictureShape, m_look.track);
        constexpr int kIcon = 22;
        painter->drawPixmap(
            QPointF(picture.center().x() - kIcon / 2.0, picture.center().y() - kIcon / 2.0),
            iconPixmap(u"image"_s, m_look.mutedText, kIcon, ratio));
    }

    const QFont actionFont = statsFont(option.font, 14, 500);
    const int actionWidth = QFontMetrics(actionFont).horizontalAdvance(m_action);
    constexpr int kChevron = 18;
    // For a row 520 wide starting at 0, content ends at 499 and this is 481, so the chevron covers
    // 482 to 499. An action 80 wide starts at 401, the text starts at 86, and 307 remains for it
    // after the gap of 8.
    const int right = content.right() - kChevron;
    painter->drawPixmap(QPoint(right + 1, row.center().y() - kChevron / 2),
                        iconPixmap(u"chevron_right"_s,
                                   m_look.mutedText,
                                   kChevron,
                                   painter->device()->devicePixelRatioF()));
    painter->setFont(actionFont);
    painter->setPen(m_look.link);
    const QRect actionBox(right - actionWidth, row.top(), actionWidth, row.height());
    painter->drawText(actionBox, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine, m_action);

    const int textLeft = int(picture.right()) + 14;
    // Never below zero, even when a long action text leaves no room in a narrow row.
    const int textWidth = std::max(0, actionBox.left() - 8 - textLeft);
    const QFont nameFont = statsFont(option.font, 16, 500);
    const QFont detailsFont = statsFont(option.font, 14, 400);
    const QFontMetrics nameMetrics(nameFont);
    const QFontMetrics detailsMetrics(detailsFont);
    // at most two lines of the name, the second cut with an ellipsis
    const QString name = index.data(Qt::DisplayRole).toString();
    QStringList lines;
    QString rest = name;
    for (int line = 0; line < 2 && !rest.isEmpty(); ++line) {
        // A name that fits is taken whole and ends the loop. The second line is always the last,
        // so it takes all the rest and is shortened if needed.
        if (line == 1 || nameMetrics.horizontalAdvance(rest) <= textWidth) {
            lines.append(nameMetrics.elidedText(rest, Qt::ElideRight, textWidth));
            break;
        }
        int cut = int(rest.size());
        // Shortens by one character at a time but keeps at least one, so the loop moves forward
        // even when the width is 0.
        while (cut > 1 && nameMetrics.horizontalAdvance(rest.left(cut)) > textWidth)
            --cut;
        // Goes back to the last blank so words stay whole. If "Autumn Fores" is what fits of
        // "Autumn Forest Path", the blank at 6 makes the first line "Autumn" and leaves "Forest
        // Path". A single long word has no blank and is split where the width ends.
        const int blank = int(rest.left(cut).lastIndexOf(u' '));
        if (blank > 0)
            cut = blank;
        lines.append(rest.left(cut));
        rest = rest.mid(cut).trimmed();
    }
    const int blockHeight = int(lines.size()) * nameMetrics.height() + 2 + detailsMetrics.height();
    int y = row.center().y() - blockHeight / 2;
    painter->setFont(nameFont);
    painter->setPen(m_look.text);
    for (const QString &line : lines) {
        painter->drawText(QRect(textLeft, y, textWidth, nameMetrics.height()),
                          Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                          line);
        y += nameMetrics.height();
    }
    y += 2;
    painter->setFont(detailsFont);
    painter->setPen(m_look.mutedText);
    painter->drawText(QRect(textLeft, y, textWidth, detailsMetrics.height()),
                      Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                      detailsMetrics.elidedText(index.data(StatsKitsModel::DetailsRole).toString(),
                                                Qt::ElideRight,
                                                textWidth));
    painter->restore();
}

namespace {

// The sheet's colours, set again from the applied theme at each palette change (a theme switch
// while the sheet is open).
class KitsListLook final : public QObject
{
public:
    // Being a child of the sheet, the filter lives as long as the sheet does. The parts hold plain
    // pointers, so they may refer only to objects the sheet owns.
    KitsListLook(QWidget *sheet, QList<std::function<void(const StatsLook &)>> parts)
        : QObject(sheet)
        , m_parts(std::move(parts))
    {
        sheet->installEventFilter(this);
    }

    void apply(const StatsLook &look) const
    {
        for (const auto &part : m_parts)
            part(look);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Reads the look afresh from the applied theme; the one given to buildStatsKitsList serves
        // only for the first drawing. The event is still passed on, so the sheet handles it as
        // usual.
        if (event->type() == QEvent::PaletteChange) {
            apply(StatsLook::computer());
            if (auto *widget = qobject_cast<QWidget *>(watched))
                widget->update();
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QList<std::function<void(const StatsLook &)>> m_parts;
};

} // namespace

// The sheet is returned without a parent, so the caller has to hand it to an owner. Everything
// created inside belongs to the sheet, directly or through a child.
QWidget *buildStatsKitsList(StatsHintKind kind,
                            int count,
                            const QList<Project> &kits,
                            const AppLocalizations &l10n,
                            const StatsLook &look,
                            ImageSource *images)
{
    const KindTexts texts = textsOf(kind, count, l10n);
    auto *sheet = new QWidget;
    sheet->setObjectName(u"statsKitsList"_s);
    auto *layout = new QVBoxLayout(sheet);
    layout->setContentsMargins(0, 4, 0, 0);
    layout->setSpacing(0);
    QLabel *title = statsLabel(u"kitsListTitle"_s, sheet);
    title->setText(texts.title);
    setStatsTextMargins(title, QMargins(kSide, 0, kSide, 0));
    QLabel *explanation = statsLabel(u"kitsListExplanation"_s, sheet);
    explanation->setText(texts.explanation);
    setStatsTextMargins(explanation, QMargins(kSide, 8, kSide, 14));

    auto *view = new KitsView(sheet);
    view->setObjectName(u"kitsListRows"_s);
    view->setFrameShape(QFrame::NoFrame);
    view->setUniformItemSizes(true);
    view->setMouseTracking(true);
    view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    view->viewport()->setAutoFillBackground(false);
    view->setStyleSheet(u"QListView { background: transparent; border: none; }"_s);
    // The view is passed as parent because neither setModel nor setItemDelegate takes ownership.
    view->setModel(new StatsKitsModel(kits, l10n, view));
    auto *rowsLook = new StatsKitRowDelegate(look, texts.action, images, view);
    view->setItemDelegate(rowsLook);
    // A finished picture may belong to any row, so the whole visible area is repainted and paint
    // asks the source again.
    if (images)
        QObject::connect(
            images, &ImageSource::ready, view->viewport(), [view] { view->viewport()->update(); });
    // Shared by the copies of the lambda. A second click or an Enter before the sheet has gone
    // would otherwise pop another route.
    auto chosen = std::make_shared<bool>(false);
    view->choose = [view, chosen](int row) {
        if (*chosen)
            return;
        *chosen = true;
        // The result must be an int, the type openChosenKit waits for.
        popRoute(view, row);
    };
    QObject::connect(view, &QListView::clicked, view, [view](const QModelIndex &index) {
        view->choose(index.row());
    });

    auto *footer = new QWidget(sheet);
    auto *footerLayout = new QVBoxLayout(footer);
    footerLayout->setContentsMargins(0, 0, 0, 0);
    footerLayout->setSpacing(0);
    auto *rule = new StatsRule(footer);
    footerLayout->addWidget(rule);
    auto *close = new QPushButton(l10n.close(), footer);
    close->setObjectName(u"kitsListClose"_s);
    close->setFlat(true);
    close->setMinimumHeight(48);
    close->setCursor(Qt::PointingHandCursor);
    // Closes without a row, so no kit is opened.
    QObject::connect(close, &QPushButton::clicked, close, [close] { popRoute(close); });
    footerLayout->addWidget(close);

    layout->addWidget(title);
    layout->addWidget(explanation);
    // The rows take all spare height and scroll, while the title and the footer keep their place.
    layout->addWidget(view, 1);
    layout->addWidget(footer);

    // Created after the widgets because the parts capture them. Each part must set every colour it
    // is responsible for, as the same functions serve the first drawing and later theme changes.
    const auto *colours = new KitsListLook(
        sheet,
        {[title](const StatsLook &l) { setStatsTextStyle(title, l.text, 20, 500); },
         [explanation](const StatsLook &l) { setStatsTextStyle(explanation, l.mutedText, 15); },
         [rowsLook, view](const StatsLook &l) {
             // The delegate is not a widget, so a new look shows only once the viewport is
             // repainted.
             rowsLook->setLook(l);
             view->viewport()->update();
         },
         [rule](const StatsLook &l) { rule->setColor(l.line); },
         [close](const StatsLook &l) {
             close->setStyleSheet(u"QPushButton { color: %1; font-size: 16px; font-weight: 500; "
                                  "background: transparent; border: none; }"_s.arg(l.link.name()));
         }});
    colours->apply(look);
    return sheet;
}

namespace {

// Parameters are taken by value because the coroutine outlives the call that starts it, and
// references could dangle while it waits. The flow is a plain pointer and must still exist when
// the sheet closes.
QCoro::Task<> openChosenKit(QPointer<QWidget> page,
                            std::shared_ptr<RouteOutcome> outcome,
                            StatsHintKind kind,
                            QList<Project> kits,
                            ProjectsFlow *flow)
{
    const std::optional<int> row = co_await routeResult<int>(std::move(outcome));
    // the page may have gone while the sheet was open: then nothing opens
    if (!row || !page || *row < 0 || *row >= kits.size() || !flow)
        co_return;
    if (kind == StatsHintKind::LongSession)
        flow->openProject(page, kits[*row]);
    else
        flow->editProject(page, kits[*row]);
}

} // namespace

// A plain function, not a coroutine: logging and opening happen during the call, and the analytics
// and localization references are not needed after it returns. Only the waiting is left to
// openChosenKit.
QCoro::Task<> showStatsKitsList(QPointer<QWidget> page,
                                int count,
                                StatsHintKind kind,
                                const QList<Project> &kits,
                                ProjectsFlow *flow,
                                AnalyticsManager &analytics,
                                const AppLocalizations &l10n,
                                ImageSource *images)
{
    analytics.statsHintOpened(analyticsName(kind));
    OverlayRoute *route = nullptr;
    if (page) {
        QWidget *sheet = buildStatsKitsList(kind, count, kits, l10n, StatsLook::computer(), images);
        route = openDesktopPageSheet(page, kSheetSize, sheet, u"Stats Kits List"_s);
    }
    // Without a page or a route an ended outcome is passed instead, so callers get a task in every
    // case.
    return openChosenKit(page, route ? route->outcome() : endedOutcome(), kind, kits, flow);
}

} // namespace dazz
