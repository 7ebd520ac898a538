#pragma once

#include <optional>

#include <QWidget>

#include "models/color_code_item.h"
#include "services/kit_symbols.h"

class QPainter;

namespace dazz {

// A colour's rounded square (corner 0.23 of the side, hairline border); unfilled with a palette
// icon of 0.6 of the side when the colour has no RGB.
void paintColorSwatch(QPainter &painter, const QRectF &square, const ColorCodeItem &item);
// The swatch with the legend symbol over it in the colour's ink: the outline, else the
// characters (0.62 of the side for one, 0.44 for more), else the picture fitted inside and
// never enlarged. A blank symbol or none draws only the swatch; the number is never drawn.
void paintKitSymbolSwatch(QPainter &painter,
                          const QRectF &square,
                          const ColorCodeItem &item,
                          const std::optional<KitSymbol> &symbol);

// A colour swatch with its legend symbol, `side` px square. UI thread.
class KitSymbolSwatch final : public QWidget
{
    Q_OBJECT
public:
    KitSymbolSwatch(ColorCodeItem item,
                    std::optional<KitSymbol> symbol,
                    int side,
                    QWidget *parent = nullptr);

    void setItem(ColorCodeItem item, std::optional<KitSymbol> symbol);

    const std::optional<KitSymbol> &symbol() const { return m_symbol; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    ColorCodeItem m_item;
    std::optional<KitSymbol> m_symbol;
    int m_side;
};

} // namespace dazz
