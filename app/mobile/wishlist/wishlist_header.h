#pragma once

#include <QAbstractButton>
#include <QList>
#include <QWidget>

namespace dazz {

class AppLocalizations;
class FeatureFlagSource;
class TabSearchField;

// The wishlist's actions, in the order the row shows them.
enum class WishlistAction
{
    kitCheck,
    canvasSizes,
    shopLink,
};

// "WishlistAction.kitCheck".
QString toString(WishlistAction action);

// None without canvas sizes; else the kit check (when on), canvas sizes, and the shop link
// (with kit autofill on).
QList<WishlistAction> wishlistActions(const FeatureFlagSource *flags);

// One action tile: the icon beside a one-line title (a single tile) or above a title of at
// most two lines, on the kit-check colours; the title's size follows the text scale.
class WishlistActionTile final : public QAbstractButton
{
    Q_OBJECT
public:
    WishlistActionTile(const QString &iconName,
                       bool single,
                       double textScale,
                       QWidget *parent = nullptr);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_iconName;
    bool m_single;
    double m_textScale;
};

// The tiles of the wishlist header: one row of equal tiles, 8 apart, padded 12 left, above
// and right and 4 below; a single tile is a 56-high row of icon and title, two or three stack
// the icon over a title of up to two lines.
class WishlistActionRow final : public QWidget
{
    Q_OBJECT
public:
    WishlistActionRow(const QList<WishlistAction> &actions,
                      const AppLocalizations &l10n,
                      double textScale = 1.0,
                      QWidget *parent = nullptr);

    // 0 without actions, else 16 plus the tile height (56 alone, 66 + 2 x 16 scaled else).
    static int heightFor(const QList<WishlistAction> &actions, double textScale);
    // Puts a no-break space before "?", "!", ":" and ";" so the sign keeps to its word.
    static QString tileTitle(const QString &title);

    WishlistActionTile *tile(WishlistAction action) const;

    void retranslate(const AppLocalizations &l10n);

Q_SIGNALS:
    void triggered(WishlistAction action);

private:
    QList<WishlistAction> m_actions;
    QList<WishlistActionTile *> m_tiles;
};

// The header over the wishlist: the action row (if any) above the search field, as high as
// heightFor gives at its text scale.
class WishlistHeader final : public QWidget
{
    Q_OBJECT
public:
    // `kitCheckOn`: the kit check is enabled; the field offers its own button only when the
    // actions do not hold the kit check.
    WishlistHeader(const QList<WishlistAction> &actions,
                   bool kitCheckOn,
                   bool tagsOn,
                   const AppLocalizations &l10n,
                   double textScale = 1.0,
                   QWidget *parent = nullptr);

    static int heightFor(const QList<WishlistAction> &actions, double textScale);

    WishlistActionRow *actionRow() const { return m_row; }

    TabSearchField &searchField() const { return *m_search; }

    void retranslate(const AppLocalizations &l10n, bool tagsOn);

private:
    WishlistActionRow *m_row = nullptr;
    TabSearchField *m_search;
};

} // namespace dazz
