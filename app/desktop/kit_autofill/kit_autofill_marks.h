#pragma once

#include <QFrame>
#include <QLabel>
#include <QPointer>
#include <QWidget>

#include "services/kit_autofill/kit_autofill_types.h"

class QLineEdit;
class QPainter;
class QPushButton;

namespace dazz {

class KitAutofillController;
class LocaleService;

// The drill glyph: a rounded square whose diagonal gradient has a hard edge at 0.38, the
// faceted look of a drill.
void paintDrill(QPainter &painter, const QRectF &square, const QColor &color, qreal radius);

// The mark beside a form field whose value came from the link.
class KitAutofillMark final : public QWidget
{
    Q_OBJECT

public:
    explicit KitAutofillMark(int size, QWidget *parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int m_size;
};

// Puts a mark of `size` after `label`'s text while `field` is marked; nothing without a
// controller. The mark is the label's child and follows its text.
void markKitAutofillLabel(QLabel *label,
                          KitAutofillField field,
                          KitAutofillController *autofill,
                          int size = 9);

// A mark on a small plate over the bottom-right corner of `cover` while the cover is marked.
void markKitAutofillCover(QWidget *cover, KitAutofillController *autofill);

// The drill and "marks what came from the link".
class KitAutofillLegend final : public QWidget
{
    Q_OBJECT

public:
    KitAutofillLegend(LocaleService &locale, QWidget *parent = nullptr);
};

// "The shop's price is in …": shown while the price is marked and the kit's currency is not
// the default one.
class KitAutofillPriceNote final : public QLabel
{
    Q_OBJECT

public:
    KitAutofillPriceNote(KitAutofillController &autofill,
                         LocaleService &locale,
                         QWidget *parent = nullptr);

private:
    void render();

    KitAutofillController &m_autofill;
    LocaleService &m_locale;
};

// The offer under the shop link field to read the link it holds.
class KitAutofillLinkOffer final : public QFrame
{
    Q_OBJECT

public:
    KitAutofillLinkOffer(KitAutofillController &autofill,
                         LocaleService &locale,
                         QLineEdit *linkField,
                         bool compact,
                         QWidget *parent = nullptr);

    QPushButton *fillInButton() const { return m_fillIn; }

private:
    void render();

    KitAutofillController &m_autofill;
    QPointer<QLineEdit> m_linkField;
    QLabel *m_text;
    QPushButton *m_fillIn;
};

} // namespace dazz
