/*
 * Decides from the feature flags which wishlist actions are offered, and lays them out as a row of
 * painted tiles above the search field. Heights are computed from the actions and the text scale
 * by static functions, so an owner can reserve the space before building a header, and the
 * constructors fix their widgets to the same numbers. A click on a tile leaves the row as
 * triggered() with its action. Actions and scale are fixed at construction; a language change only
 * replaces texts through retranslate().
 */
#include "mobile/wishlist/wishlist_header.h"

#include <cmath>

#include <QHBoxLayout>
#include <QPainter>
#include <QRegularExpression>
#include <QVBoxLayout>

#include "l10n/app_localizations.h"
#include "mobile/projects/tab_search_field.h"
#include "services/canvas_sizes/canvas_picture.h"
#include "services/feature_flags.h"
#include "styles/icons.h"
#include "styles/kit_check_palette.h"
#include "styles/style_properties.h"
#include "utils/feature_flag_source.h"

using namespace Qt::StringLiterals;

namespace dazz {

namespace {

// Does not grow with the text scale, unlike the height of stacked tiles.
constexpr int kSingleTileHeight = 56;

int tileTextPixels(int size, double textScale)
{
    // Rounds to the nearest whole pixel: 13 at a scale of 1.5 is 19.5 and becomes 20.
    return int(std::lround(size * textScale));
}

// Room for the icon and two lines of title at the text scale: 98 at 1.
int stackedTileHeight(double textScale)
{
    // The 66 covers what paintEvent needs besides text: 12 of margins, the icon's 28 and a gap of
    // 8, with 18 to spare. At a scale of 1.5 the tile is 66 + 2 * 24 = 114 high. The line height
    // of 16 has to match the one used there.
    return 66 + 2 * tileTextPixels(16, textScale);
}

} // namespace

QString toString(WishlistAction action)
{
    switch (action) {
    case WishlistAction::kitCheck:
        return u"WishlistAction.kitCheck"_s;
    case WishlistAction::canvasSizes:
        return u"WishlistAction.canvasSizes"_s;
    case WishlistAction::shopLink:
        break;
    }
    return u"WishlistAction.shopLink"_s;
}

// Canvas sizes is the gate for the whole row: with it off the list is empty even if the kit check
// is on. With it on, its own action is always there, so a single tile can only be canvas sizes.
// The order here is the order of the tiles.
QList<WishlistAction> wishlistActions(const FeatureFlagSource *flags)
{
    const auto isOn = [flags](const QString &key) { return flags && flags->isOn(key); };
    if (!canvasSizesEnabled(isOn))
        return {};
    QList<WishlistAction> actions;
    if (isOn(kKitCheckFlag.toString()))
        actions.append(WishlistAction::kitCheck);
    actions.append(WishlistAction::canvasSizes);
    if (isOn(kKitAutofillFlag.toString()))
        actions.append(WishlistAction::shopLink);
    return actions;
}

WishlistActionTile::WishlistActionTile(const QString &iconName,
                                       bool single,
                                       double textScale,
                                       QWidget *parent)
    : QAbstractButton(parent)
    , m_iconName(iconName)
    , m_single(single)
    , m_textScale(textScale)
{
    setCursor(Qt::PointingHandCursor);
}

QSize WishlistActionTile::sizeHint() const
{
    return {100, m_single ? kSingleTileHeight : stackedTileHeight(m_textScale)};
}

// A single tile puts the icon beside one line of title; a tile among several puts it above up to
// two lines. The palette is fetched at each paint, so no colours are stored in the tile.
void WishlistActionTile::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const KitCheckPalette &palette = KitCheckPalette::current();
    painter.setPen(Qt::NoPen);
    painter.setBrush(palette.accentTint);
    painter.drawRoundedRect(QRectF(rect()), 12, 12);
    const int iconSize = m_single ? 24 : 28;
    const QPixmap glyph = iconPixmap(m_iconName, palette.accent, iconSize, devicePixelRatioF());
    painter.setPen(palette.text);
    const QRect inner = rect().adjusted(8, 6, -8, -6);
    if (m_single) {
        const QFont font = sizedFont(this->font(), tileTextPixels(15, m_textScale), QFont::Medium);
        const QFontMetrics metrics(font);
        // Icon, gap and title are centred as one block. In a tile 300 wide, inner is 284 and the
        // title gets at most 284 - 24 - 12 = 248; a title of 100 makes a block of 136, starting 68
        // left of the centre.
        const int textWidth =
            std::min(metrics.horizontalAdvance(text()), inner.width() - iconSize - 12);
        const int left = inner.center().x() - (iconSize + 12 + textWidth) / 2;
        painter.drawPixmap(left, inner.center().y() - iconSize / 2, glyph);
        painter.setFont(font);
        painter.drawText(QRect(left + iconSize + 12, inner.top(), textWidth, inner.height()),
                         Qt::AlignLeft | Qt::AlignVCenter,
                         metrics.elidedText(text(), Qt::ElideRight, textWidth));
        return;
    }
    const QFont font = sizedFont(this->font(), tileTextPixels(13, m_textScale), QFont::Medium);
    const QFontMetrics metrics(font);
    const int lineHeight = tileTextPixels(16, m_textScale);
    // Reserves two lines even for a title of one, so the icons of neighbouring tiles stand at the
    // same height. At scale 1 the block is 28 + 8 + 32 = 68 high within 86.
    const int top = inner.center().y() - (iconSize + 8 + 2 * lineHeight) / 2;
    painter.drawPixmap(inner.center().x() - iconSize / 2, top, glyph);
    painter.setFont(font);
    // at most two lines; the second ends in an ellipsis when the title goes on
    const QStringList words = text().split(u' ');
    QString first;
    int used = 0;
    // Takes words while they fit. The first word is taken whatever its width and shortened when
    // drawn, so the loop moves on even in a very narrow tile. Only plain spaces split the title; a
    // no-break space from tileTitle() keeps its two sides together.
    for (; used < words.size(); ++used) {
        const QString next = first.isEmpty() ? words.at(used) : first + u' ' + words.at(used);
        if (!first.isEmpty() && metrics.horizontalAdvance(next) > inner.width())
            break;
        first = next;
    }
    const QString rest = words.mid(used).join(u' ');
    const int y = top + iconSize + 8;
    painter.drawText(QRect(inner.left(), y, inner.width(), lineHeight),
                     Qt::AlignCenter,
                     metrics.elidedText(first, Qt::ElideRight, inner.width()));
    if (!rest.isEmpty())
        painter.drawText(QRect(inner.left(), y + lineHeight, inner.width(), lineHeight),
                         Qt::AlignCenter,
                         metrics.elidedText(rest, Qt::ElideRight, inner.width()));
}

// The 16 is the row's top margin of 12 plus its bottom margin of 4, so both places must change
// together. At scale 1 a single tile gives 72 and several give 114; no actions take no height.
int WishlistActionRow::heightFor(const QList<WishlistAction> &actions, double textScale)
{
    if (actions.isEmpty())
        return 0;
    return 16 + (actions.size() == 1 ? kSingleTileHeight : stackedTileHeight(textScale));
}

// Keeps a closing sign from starting the second line: in "Un kit ?" the blank before the question
// mark becomes a no-break space. The lookahead leaves the sign itself out of the match, so it is
// not replaced.
QString WishlistActionRow::tileTitle(const QString &title)
{
    static const QRegularExpression blankBeforeSign(u" (?=[?!:;])"_s);
    QString out = title;
    return out.replace(blankBeforeSign, QString(QChar(0x00A0)));
}

WishlistActionRow::WishlistActionRow(const QList<WishlistAction> &actions,
                                     const AppLocalizations &l10n,
                                     double textScale,
                                     QWidget *parent)
    : QWidget(parent)
    , m_actions(actions)
{
    setObjectName(u"wishlistActionRow"_s);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(12, 12, 12, 4);
    row->setSpacing(8);
    const bool single = actions.size() == 1;
    const int tileHeight = heightFor(actions, textScale) - 16;
    for (const WishlistAction action : actions) {
        QString iconName = u"link"_s;
        if (action == WishlistAction::kitCheck)
            iconName = u"image_search"_s;
        else if (action == WishlistAction::canvasSizes)
            iconName = u"photo_size_select_actual"_s;
        auto *tile = new WishlistActionTile(iconName, single, textScale, this);
        tile->setObjectName(u"wishlistTile:"_s + toString(action));
        tile->setFixedHeight(tileHeight);
        tile->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        connect(
            tile, &QAbstractButton::clicked, this, [this, action] { Q_EMIT triggered(action); });
        // Equal stretch shares the width evenly among the tiles.
        row->addWidget(tile, 1);
        // m_tiles runs parallel to m_actions; retranslate() and tile() find a tile by the index of
        // its action.
        m_tiles.append(tile);
    }
    setFixedHeight(heightFor(actions, textScale));
    // The tiles are made without text and get their first titles here.
    retranslate(l10n);
}

void WishlistActionRow::retranslate(const AppLocalizations &l10n)
{
    for (qsizetype i = 0; i < m_actions.size(); ++i) {
        QString title = l10n.canvasSizesAddFromLink();
        if (m_actions.at(i) == WishlistAction::kitCheck)
            title = l10n.kitCheckTitle();
        else if (m_actions.at(i) == WishlistAction::canvasSizes)
            title = l10n.canvasSizesButton();
        m_tiles.at(i)->setText(tileTitle(title));
        // Accessibility tools get the title as translated, without the no-break spaces meant for
        // line breaking.
        m_tiles.at(i)->setAccessibleName(title);
    }
}

// Null when the row was built without this action.
WishlistActionTile *WishlistActionRow::tile(WishlistAction action) const
{
    const auto at = m_actions.indexOf(action);
    return at >= 0 ? m_tiles.at(at) : nullptr;
}

int WishlistHeader::heightFor(const QList<WishlistAction> &actions, double textScale)
{
    return WishlistActionRow::heightFor(actions, textScale) + TabSearchField::kHeight;
}

// The search field offers the kit check only when it is on and has no tile of its own. With canvas
// sizes off and the kit check on there is no row, so the button in the field is the way to it.
WishlistHeader::WishlistHeader(const QList<WishlistAction> &actions,
                               bool kitCheckOn,
                               bool tagsOn,
                               const AppLocalizations &l10n,
                               double textScale,
                               QWidget *parent)
    : QWidget(parent)
    , m_search(new TabSearchField(l10n,
                                  tagsOn ? l10n.tagsSearchWishlist() : QString(),
                                  kitCheckOn && !actions.contains(WishlistAction::kitCheck),
                                  this))
{
    setObjectName(u"wishlistHeader"_s);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    if (!actions.isEmpty()) {
        // Made only when there are actions, so m_row needs a null check wherever it is used.
        m_row = new WishlistActionRow(actions, l10n, textScale, this);
        layout->addWidget(m_row);
    }
    layout->addWidget(m_search);
    setFixedHeight(heightFor(actions, textScale));
}

// The height stays as built: a longer translation is shortened in its tile instead of making the
// header grow.
void WishlistHeader::retranslate(const AppLocalizations &l10n, bool tagsOn)
{
    if (m_row)
        m_row->retranslate(l10n);
    m_search->retranslate(l10n, tagsOn ? l10n.tagsSearchWishlist() : QString());
}

} // namespace dazz
