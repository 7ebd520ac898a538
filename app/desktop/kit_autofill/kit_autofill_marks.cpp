/*
 * Draws the drill glyph and builds the small widgets that tell the user which values came from a
 * link. The label and cover marks, the price note and the link offer keep no copy of the
 * controller's state: on its changed signal they ask it again and show, hide or move themselves.
 * Each of them also does this once while being set up, so that it is right before the first
 * signal. The controller is held by plain pointer or reference and has to outlive the widgets.
 */
#include "desktop/kit_autofill/kit_autofill_marks.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>

#include "blocs/kit_autofill_controller.h"
#include "blocs/project_editor_controller.h"
#include "l10n/app_localizations.h"
#include "l10n/locale_service.h"
#include "models/currency.h"
#include "styles/icons.h"
#include "styles/kit_autofill_colors.h"
#include "styles/style_properties.h"
#include "styles/theme_applier.h"

using namespace Qt::StringLiterals;

namespace dazz {
namespace {

constexpr int kMarkGap = 6;

// Keeps a label's mark after its text and shown only while its field is marked.
class LabelMarker final : public QObject
{
public:
    // Being the label's child, the marker is deleted with it, and so is the mark; that is why
    // nobody has to keep a pointer to either.
    LabelMarker(QLabel *label, KitAutofillField field, KitAutofillController *autofill, int size)
        : QObject(label)
        , m_label(label)
        , m_field(field)
        , m_autofill(autofill)
        , m_mark(new KitAutofillMark(size, label))
    {
        label->installEventFilter(this);
        connect(autofill, &KitAutofillController::changed, this, [this] { place(); });
        place();
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // These are the events after which the label's size or the width of its text may differ,
        // so the mark's position is worked out again.
        if (watched == m_label
            && (event->type() == QEvent::Resize || event->type() == QEvent::Show
                || event->type() == QEvent::FontChange || event->type() == QEvent::Polish)) {
            place();
        }
        // The event is watched and not consumed: returning true would keep the label from handling
        // its own resize or font change.
        return false;
    }

private:
    // Changing the margins can make a layout resize the label, which leads back here through the
    // event filter. The second pass sets the same margins, which Qt ignores, so this settles.
    void place()
    {
        const bool marked = m_autofill->markedFields().contains(m_field);
        m_mark->setVisible(marked);
        // room for the mark, so that the label's own width never hides it
        m_label->setContentsMargins(0, 0, marked ? m_mark->sizeHint().width() + kMarkGap : 0, 0);
        if (!marked)
            return;
        const int textWidth = m_label->fontMetrics().horizontalAdvance(m_label->text());
        const QRect inside = m_label->contentsRect();
        // Right after the text, but no further than the label's right edge. With a mark of 9 in a
        // label 100 wide and no left margin, a text of 60 puts it at min(66, 91) = 66, and a text
        // of 90 at min(96, 91) = 91, over the end of the text if need be.
        const int x = std::min(inside.left() + textWidth + kMarkGap,
                               m_label->width() - m_mark->sizeHint().width());
        const int y = (m_label->height() - m_mark->sizeHint().height()) / 2;
        // A label narrower than the mark gives a negative x, which would cut off the mark's left
        // side; 0 keeps its start in view.
        m_mark->setGeometry(QRect(QPoint(std::max(0, x), y), m_mark->sizeHint()));
        m_mark->raise();
    }

    QLabel *m_label;
    KitAutofillField m_field;
    KitAutofillController *m_autofill;
    KitAutofillMark *m_mark;
};

// The cover's mark on a plate in the surface colour, over the slot's bottom-right corner.
class CoverPlate final : public QWidget
{
public:
    explicit CoverPlate(QWidget *parent)
        : QWidget(parent)
    {
        // The plate lies over the cover, so clicks on that corner have to pass through to the slot
        // beneath.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        // A drill of 11 with a rim of 2 on each side, 15 in all; the rectangle in paintEvent uses
        // the same numbers and has to change with these.
        setFixedSize(11 + 4, 11 + 4);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(appliedTheme().colors.surface);
        painter.drawRoundedRect(rect(), 4, 4);
        paintDrill(painter, QRectF(2, 2, 11, 11), KitAutofillColors::current().mark, 2);
    }
};

} // namespace

void paintDrill(QPainter &painter, const QRectF &square, const QColor &color, qreal radius)
{
    QLinearGradient gradient(square.topLeft(), square.bottomRight());
    // Each channel goes 60 % of the way to white, so 0.5 becomes 0.5 + 0.5 * 0.6 = 0.8, and a
    // channel already at 1 stays there. Alpha is kept, so a translucent colour gives an equally
    // translucent light half.
    const QColor light = QColor::fromRgbF(color.redF() + (1 - color.redF()) * 0.6,
                                          color.greenF() + (1 - color.greenF()) * 0.6,
                                          color.blueF() + (1 - color.blueF()) * 0.6,
                                          color.alphaF());
    gradient.setColorAt(0, light);
    gradient.setColorAt(0.38, light);
    // A gradient blends between neighbouring stops, so the two colours sit 0.0001 apart to make
    // the change look like an edge. With the stops further apart the facet would turn into a soft
    // fade.
    gradient.setColorAt(0.3801, color);
    gradient.setColorAt(1, color);
    QPainterPath path;
    path.addRoundedRect(square, radius, radius);
    painter.fillPath(path, gradient);
}

KitAutofillMark::KitAutofillMark(int size, QWidget *parent)
    : QWidget(parent)
    , m_size(size)
{
    setFixedSize(size, size);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setObjectName(u"kitAutofillMark"_s);
}

QSize KitAutofillMark::sizeHint() const
{
    return {m_size, m_size};
}

void KitAutofillMark::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    paintDrill(painter, QRectF(rect()), KitAutofillColors::current().mark, 2);
}

void markKitAutofillLabel(QLabel *label,
                          KitAutofillField field,
                          KitAutofillController *autofill,
                          int size)
{
    // The marker attaches itself to the label, so the pointer is not kept. A second call for the
    // same label would add a second mark on top of the first.
    if (label && autofill)
        new LabelMarker(label, field, autofill, size);
}

void markKitAutofillCover(QWidget *cover, KitAutofillController *autofill)
{
    if (!cover || !autofill)
        return;
    auto *plate = new CoverPlate(cover);
    plate->setObjectName(u"kitAutofillCoverMark"_s);
    const auto place = [cover, plate, autofill] {
        const bool marked = autofill->markedFields().contains(KitAutofillField::Cover);
        // For a cover of 120 by 90 the plate of 15 lands at (105, 75), flush with both edges.
        plate->setVisible(marked);
        // inside the slot's own bounds: a child is clipped at its parent's edge
        plate->move(cover->width() - plate->width(), cover->height() - plate->height());
        plate->raise();
    };
    // The plate is the connection's context: when the cover deletes it, the connection ends as
    // well, and the captured cover pointer is not used afterwards.
    QObject::connect(autofill, &KitAutofillController::changed, plate, place);
    place();
}

KitAutofillLegend::KitAutofillLegend(LocaleService &locale, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(u"kitAutofillLegend"_s);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(7);
    row->addWidget(new KitAutofillMark(9, this), 0, Qt::AlignVCenter);
    auto *text = new QLabel(this);
    setTextRole(text, TextRole::BodySmall);
    QPalette colors = text->palette();
    colors.setColor(QPalette::WindowText, KitAutofillColors::current().secondaryText);
    text->setPalette(colors);
    text->setText(locale.localizations().kitAutofillMarkLegend());
    row->addWidget(text);
}

KitAutofillPriceNote::KitAutofillPriceNote(KitAutofillController &autofill,
                                           LocaleService &locale,
                                           QWidget *parent)
    : QLabel(parent)
    , m_autofill(autofill)
    , m_locale(locale)
{
    setObjectName(u"kitAutofillPriceNote"_s);
    setWordWrap(true);
    setTextRole(this, TextRole::BodySmall);
    setTone(this, Tone::Muted);
    setContentsMargins(0, 0, 0, 10);
    connect(&autofill, &KitAutofillController::changed, this, [this] { render(); });
    // The note contains translated words and currency names, so a change of language has to
    // rebuild it even though the controller's state is the same.
    connect(&locale, &LocaleService::changed, this, [this] { render(); });
    render();
}

void KitAutofillPriceNote::render()
{
    const Currency kit = currencyOf(m_autofill.editor().edited());
    const Currency fallback = defaultCurrency();
    // Both conditions are needed: a marked price in the default currency needs no explanation, and
    // a foreign currency without a marked price did not come with a price from the link. The
    // currencies are compared by code, not by their displayed names.
    const bool shown = m_autofill.markedFields().contains(KitAutofillField::Price)
                       && kit.code() != fallback.code();
    setVisible(shown);
    if (shown)
        setText(m_locale.localizations().kitAutofillPriceCurrencyNote(kit.name(), fallback.name()));
}

KitAutofillLinkOffer::KitAutofillLinkOffer(KitAutofillController &autofill,
                                           LocaleService &locale,
                                           QLineEdit *linkField,
                                           bool compact,
                                           QWidget *parent)
    : QFrame(parent)
    , m_autofill(autofill)
    , m_linkField(linkField)
    , m_text(new QLabel(this))
    , m_fillIn(new QPushButton(this))
{
    setObjectName(u"kitAutofillLinkOffer"_s);
    m_fillIn->setObjectName(u"kitAutofillOfferFillIn"_s);
    const KitAutofillColors &colors = KitAutofillColors::current();
    // The selectors match the object names set above, so renaming either widget means changing
    // them here too. Tying the frame's rule to its name keeps the border and background off the
    // child widgets.
    setStyleSheet(
        u"#kitAutofillLinkOffer { background: %1; border: 1px solid %2; border-radius: 10px; }"
        " #kitAutofillLinkOffer QLabel { color: %3; background: transparent; border: none; }"
        " #kitAutofillOfferFillIn { color: %4; font-weight: bold; background: transparent;"
        " border: none; padding: 2px 8px; }"_s.arg(
            colors.panel.name(), colors.border.name(), colors.text.name(), colors.accent.name()));
    auto *row = new QHBoxLayout(this);
    const int padding = compact ? 6 : 10;
    row->setContentsMargins(padding + 2, padding, padding, padding);
    row->setSpacing(8);
    auto *linkIcon = new QLabel(this);
    // The icon is rendered for the screen's pixel ratio, so that it stays sharp on high-density
    // displays.
    linkIcon->setPixmap(
        iconPixmap(u"link"_s, colors.accent, compact ? 16 : 20, devicePixelRatioF()));
    row->addWidget(linkIcon);
    setTextRole(m_text, compact ? TextRole::BodySmall : TextRole::BodyMedium);
    m_text->setWordWrap(true);
    row->addWidget(m_text, 1);
    row->addWidget(m_fillIn);
    m_fillIn->setCursor(Qt::PointingHandCursor);
    // Kept by the connection below after the constructor has returned; it refers to the locale
    // service itself, which therefore has to outlive this widget.
    const auto texts = [this, &locale] {
        m_text->setText(locale.localizations().kitAutofillOffer());
        m_fillIn->setText(locale.localizations().kitAutofillFillIn());
    };
    texts();
    connect(&locale, &LocaleService::changed, this, texts);
    // The link is read from the field at the moment of the click, so what is started is the text
    // as it stands then. m_linkField turns null by itself if the field is deleted first, and the
    // click then does nothing.
    connect(m_fillIn, &QPushButton::clicked, this, [this] {
        if (m_linkField)
            m_autofill.start(m_linkField->text(), KitAutofillSource::KitLinkField);
    });
    connect(&autofill, &KitAutofillController::changed, this, [this] { render(); });
    // textChanged also fires when code sets the text, so a link filled in by the program is
    // considered just like a typed one.
    if (linkField)
        connect(linkField, &QLineEdit::textChanged, this, [this] { render(); });
    render();
}

void KitAutofillLinkOffer::render()
{
    // Without a field, or once it has been deleted, the offer stays hidden. Otherwise the
    // controller decides from the current text, which is why both its signal and the field's lead
    // here.
    setVisible(m_linkField && m_autofill.offersToRead(m_linkField->text()));
}

} // namespace dazz
