/*
 * Draws the colour block at the top of the inspector and supplies the kit rows beneath it. The
 * swatch keeps one colour and a list of buttons; a new colour or a new button repaints the icons,
 * because their tint follows the fill's luminance. The model turns projects into finished row
 * values up front, and the delegate fetches a row through kitAt instead of through data roles, so
 * it paints nothing for an index of another model type.
 */
#include "desktop/colors/color_panel_parts.h"

#include <QPainter>
#include <QToolButton>

#include "desktop/projects/kit_painting.h"
#include "l10n/app_localizations.h"
#include "styles/color_contrast.h"
#include "styles/icons.h"
#include "styles/theme_applier.h"
#include "widgets/image_source.h"

using namespace Qt::StringLiterals;

namespace dazz {

namespace {
constexpr int kButtonInset = 6;
constexpr int kButtonSize = 18;
} // namespace

InspectorSwatch::InspectorSwatch(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(u"inspectorSwatch"_s);
    setFixedHeight(kHeight);
}

// The icons are pixmaps with the text colour painted in, so they are rebuilt here; update() alone
// would leave them in the tint of the previous fill.
void InspectorSwatch::setColor(const ColorCodeItem &color)
{
    m_color = color;
    refreshIcons();
    update();
}

QColor InspectorSwatch::textColor() const
{
    if (!m_color.color)
        return appliedTheme().colors.onSurfaceVariant;
    const QColor fill = QColor::fromRgba(*m_color.color);
    // Luminance runs from 0 for black to 1 for white, so a white fill gets the dark text and a
    // black one gets white.
    return relativeLuminance(fill) > 0.5 ? QColor(0, 0, 0, 0xDD) : QColor(Qt::white);
}

void InspectorSwatch::refreshIcons()
{
    for (const auto &[button, name] : m_buttons)
        button->setIcon(QIcon(iconPixmap(name, textColor(), kButtonSize, devicePixelRatioF())));
}

void InspectorSwatch::addButton(QToolButton *button, const QString &iconName)
{
    button->setParent(this);
    button->setAutoRaise(true);
    button->setFixedSize(kButtonSize + 8, kButtonSize + 8);
    button->setIconSize(QSize(kButtonSize, kButtonSize));
    button->setCursor(Qt::PointingHandCursor);
    m_buttons.append(std::pair(button, iconName));
    refreshIcons();
    // A new button doesn't change the swatch's size, so Qt sends no resize event and the row is
    // laid out by hand. The handler ignores its argument, which is why null will do.
    resizeEvent(nullptr);
}

void InspectorSwatch::resizeEvent(QResizeEvent *)
{
    int right = width() - kButtonInset;
    // Runs from the last button to the first, so the newest sits at the far right. At a width of
    // 300 the last 26 px button lands at x 268 and the one before it at 240.
    for (auto it = m_buttons.crbegin(); it != m_buttons.crend(); ++it) {
        QToolButton *button = it->first;
        button->move(right - button->width(), kButtonInset);
        right -= button->width() + 2;
    }
}

void InspectorSwatch::paintEvent(QPaintEvent *)
{
    const ColorScheme &scheme = appliedTheme().colors;
    QPainter painter(this);
    painter.fillRect(
        rect(), m_color.color ? QColor::fromRgba(*m_color.color) : scheme.surfaceContainerHighest);
    const QColor text = textColor();
    QFont font = this->font();
    font.setPointSize(22);
    font.setBold(true);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 0.3);
    font.setStyleHint(QFont::Monospace); // figures of equal width where the family has none
    painter.setFont(font);
    painter.setPen(text);
    const QRect area = rect().adjusted(18, 0, -18, -14);
    painter.drawText(area,
                     Qt::AlignLeft | Qt::AlignBottom,
                     QFontMetrics(font).elidedText(m_color.colorCode.value_or(m_color.colorId),
                                                   Qt::ElideRight,
                                                   area.width()));
}

std::optional<QString>
ColorKitsModel::needsLine(const Project &kit, const QString &colorId, const AppLocalizations &l10n)
{
    // The first record of the colour decides: if it needs 0 bags the answer is none, even when a
    // later record of the same colour needs more.
    for (const BagsRequiredRecord &record : kit.bagsRequired()) {
        if (record.colorId() != colorId)
            continue;
        if (record.bagsRequired() > 0)
            return l10n.needsBagsCount(record.bagsRequired());
        return std::nullopt;
    }
    return std::nullopt;
}

void ColorKitsModel::setKits(const QList<Project> &kits,
                             const QString &colorId,
                             const AppLocalizations &l10n)
{
    std::vector<KitRowValues> rows;
    rows.reserve(std::size_t(kits.size()));
    for (const Project &kit : kits) {
        KitRowValues values = KitSectionsModel::rowValues(kit, l10n);
        // Without a needs line the row keeps the second line that rowValues made.
        if (const auto needs = needsLine(kit, colorId, l10n))
            values.listLine = *needs;
        rows.push_back(std::move(values));
    }
    // Equal rows end here without a reset, so a render caused by something else, such as a stock
    // edit, leaves the list's scroll position alone.
    if (rows == m_rows)
        return;
    beginResetModel();
    m_rows = std::move(rows);
    endResetModel();
}

const KitRowValues *ColorKitsModel::kitAt(const QModelIndex &index) const
{
    if (!index.isValid() || index.row() >= int(m_rows.size()))
        return nullptr;
    // Points into m_rows, so it holds only until setKits replaces the rows.
    return &m_rows[std::size_t(index.row())];
}

int ColorKitsModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant ColorKitsModel::data(const QModelIndex &index, int role) const
{
    const KitRowValues *kit = kitAt(index);
    if (!kit)
        return {};
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        return kit->name;
    case Qt::UserRole:
        return kit->listLine;
    default:
        return {};
    }
}

void ColorKitsDelegate::paint(QPainter *painter,
                              const QStyleOptionViewItem &option,
                              const QModelIndex &index) const
{
    const auto *model = qobject_cast<const ColorKitsModel *>(index.model());
    const KitRowValues *kit = model ? model->kitAt(index) : nullptr;
    if (!kit)
        return;
    KitPainting::Picture picture;
    // The source is a QPointer and turns null once the source is destroyed; the row is then
    // painted with an empty picture, as it is for a kit without an image.
    if (m_images && kit->imageUrl)
        picture =
            m_images->pixmap(*kit->imageUrl, {52, 40}, painter->device()->devicePixelRatioF());
    KitPainting::paintListRow(*painter, option.rect, *kit, false, picture);
}

QSize ColorKitsDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &) const
{
    return {option.rect.width(), KitPainting::kListRowHeight};
}

} // namespace dazz
