#include "mobile/wishlist/wishlist_header.h"

#include <cmath>

#include <QHBoxLayout>
#include <QRegularExpression>
#include <QToolButton>
#include <QVBoxLayout>

#include "l10n/app_localizations.h"
#include "mobile/projects/tab_search_field.h"
#include "services/canvas_sizes/canvas_picture.h"
#include "services/feature_flags.h"
#include "styles/icons.h"
#include "styles/style_properties.h"
#include "utils/feature_flag_source.h"

using namespace Qt::StringLiterals;

namespace dazz {

namespace {

constexpr int kSingleTileHeight = 56;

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

int WishlistActionRow::heightFor(const QList<WishlistAction> &actions, double textScale)
{
    if (actions.isEmpty())
        return 0;
    const int tile =
        actions.size() == 1 ? kSingleTileHeight : 66 + 2 * int(std::lround(16 * textScale));
    return 16 + tile;
}

QString WishlistActionRow::tileTitle(const QString &title)
{
    static const QRegularExpression blankBeforeSign(u" (?=[?!:;])"_s);
    QString out = title;
    return out.replace(blankBeforeSign, QString(QChar(0x00A0)));
}

WishlistActionRow::WishlistActionRow(const QList<WishlistAction> &actions,
                                     const AppLocalizations &l10n,
                                     QWidget *parent)
    : QWidget(parent)
    , m_actions(actions)
{
    setObjectName(u"wishlistActionRow"_s);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(12, 12, 12, 4);
    row->setSpacing(8);
    const bool single = actions.size() == 1;
    const int tileHeight = heightFor(actions, 1.0) - 16;
    for (const WishlistAction action : actions) {
        auto *tile = new QToolButton(this);
        tile->setObjectName(u"wishlistTile:"_s + toString(action));
        QString iconName = u"link"_s;
        QString title = l10n.canvasSizesAddFromLink();
        if (action == WishlistAction::kitCheck) {
            iconName = u"image_search"_s;
            title = l10n.kitCheckTitle();
        } else if (action == WishlistAction::canvasSizes) {
            iconName = u"photo_size_select_actual"_s;
            title = l10n.canvasSizesButton();
        }
        const int iconSize = single ? 24 : 28;
        tile->setIcon(icon(iconName, Tone::Primary, iconSize));
        tile->setIconSize(QSize(iconSize, iconSize));
        tile->setText(tileTitle(title));
        tile->setAccessibleName(title);
        tile->setToolButtonStyle(single ? Qt::ToolButtonTextBesideIcon
                                        : Qt::ToolButtonTextUnderIcon);
        tile->setFixedHeight(tileHeight);
        tile->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        setSurface(tile, u"actionTile"_s);
        connect(tile, &QToolButton::clicked, this, [this, action] { Q_EMIT triggered(action); });
        row->addWidget(tile, 1);
        m_tiles.append(tile);
    }
    setFixedHeight(heightFor(actions, 1.0));
}

QToolButton *WishlistActionRow::tile(WishlistAction action) const
{
    const auto at = m_actions.indexOf(action);
    return at >= 0 ? m_tiles.at(at) : nullptr;
}

int WishlistHeader::heightFor(const QList<WishlistAction> &actions, double textScale)
{
    return WishlistActionRow::heightFor(actions, textScale) + TabSearchField::kHeight;
}

WishlistHeader::WishlistHeader(const QList<WishlistAction> &actions,
                               bool kitCheckOn,
                               bool tagsOn,
                               const AppLocalizations &l10n,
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
        m_row = new WishlistActionRow(actions, l10n, this);
        layout->addWidget(m_row);
    }
    layout->addWidget(m_search);
    setFixedHeight(heightFor(actions, 1.0));
}

} // namespace dazz
