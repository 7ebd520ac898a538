/*
 * Draws the searchable currency list and runs it as a popover. Each change of the search text or
 * the language makes the list compute its choices again and replace the whole body of rows, while
 * the search field and the scroll area stay. A click on a row or Enter in the field ends in the
 * same callback, which the popover uses to pop its route with the currency's code; the awaiting
 * coroutine turns that code back into a currency.
 */
#include "desktop/settings/currency_picker.h"

#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include "desktop/settings/currency_choices.h"
#include "desktop/settings/settings_controls.h"
#include "l10n/app_localizations.h"
#include "l10n/locale_service.h"
#include "overlays/desktop_overlays.h"
#include "styles/icons.h"
#include "styles/settings_colors.h"
#include "styles/style_properties.h"
#include "styles/theme_applier.h"

using namespace Qt::StringLiterals;

namespace dazz {

namespace {

constexpr int kPopoverWidth = 320;
constexpr int kListMaxHeight = 400;
// the search field and a few rows
constexpr int kListMinHeight = 160;
constexpr int kSearchMaxLength = 40;

QLabel *groupHeading(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(u"currencyGroupHeading"_s);
    setTextRole(label, TextRole::LabelSmall);
    setTone(label, Tone::Muted);
    setFontWeight(label, 600);
    label->setContentsMargins(12, 8, 12, 4);
    return label;
}

} // namespace

// The parameter is moved into m_currency, so the body reads only the member. The row paints itself
// entirely; the accessible name gives assistive tools the code together with the full name.
CurrencyRow::CurrencyRow(Currency currency, bool selected, bool isDefault, QWidget *parent)
    : PressableButton(parent)
    , m_currency(std::move(currency))
    , m_default(isDefault)
{
    setObjectName(u"currencyRow:"_s + m_currency.code());
    setCheckable(true);
    // Exclusive among the buttons of one parent, so the rows have to share a single list body.
    setAutoExclusive(true);
    setChecked(selected);
    setText(m_currency.code());
    setAccessibleName(m_currency.code() + u' ' + m_currency.name());
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_Hover);
    setMinimumHeight(32);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

QSize CurrencyRow::sizeHint() const
{
    return {kPopoverWidth - 2, 34};
}

// Works inwards from both ends: the radio mark and the code from the left, the symbol and the pill
// from the right. `x` and `right` hold the space still free between them, so the name, which takes
// what remains, has to come last.
void CurrencyRow::paintEvent(QPaintEvent *)
{
    const AppTheme &theme = appliedTheme();
    const QColor accent = currencyAccentOf(theme);
    const QColor muted = mutedOf(theme);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Hover and keyboard focus share one faint wash; a press deepens it from 0.06 to 0.10.
    if (underMouse() || hasFocus() || isDown()) {
        QColor wash = theme.colors.onSurface;
        wash.setAlphaF(isDown() ? 0.10 : 0.06);
        painter.setPen(Qt::NoPen);
        painter.setBrush(wash);
        painter.drawRoundedRect(QRectF(rect()).adjusted(4, 1, -4, -1), 6, 6);
    }
    // The 18 px mark and a 10 px gap put the code at 40; its fixed 38 px column and 8 px more put
    // the name at 86, so names line up whatever the width of the code.
    int x = 12;
    const qreal ratio = devicePixelRatioF();
    painter.drawPixmap(
        x,
        (height() - 18) / 2,
        iconPixmap(isChecked() ? u"radio_button_checked"_s : u"radio_button_unchecked"_s,
                   isChecked() ? accent : muted,
                   18,
                   ratio));
    x += 18 + 10;
    const QFont body = settingsFont(theme.text.bodyMedium.pixelSize, 400);
    painter.setFont(settingsFont(theme.text.bodyMedium.pixelSize, 700));
    painter.setPen(theme.colors.onSurface);
    painter.drawText(
        QRect(x, 0, 38, height()), Qt::AlignVCenter | Qt::AlignLeft, m_currency.code());
    x += 38 + 8;

    const QString symbol = m_currency.symbol();
    const QFont symbolFont = settingsFont(theme.text.bodySmall.pixelSize, 400);
    // At least 30 px, so that short symbols reserve the same column in each row; a wider one takes
    // its own width and leaves less for the name.
    const int symbolWidth = std::max(30, QFontMetrics(symbolFont).horizontalAdvance(symbol));
    int right = width() - 12 - symbolWidth;
    painter.setFont(symbolFont);
    painter.setPen(muted);
    painter.drawText(
        QRect(right, 0, symbolWidth, height()), Qt::AlignVCenter | Qt::AlignRight, symbol);
    right -= 8;

    if (m_default) {
        const QString mark = currentLocalizations().currencyDefaultMark();
        const QFont pillFont = settingsFont(theme.text.labelSmall.pixelSize, 600);
        // Leaves 6 px on each side of the text. The radius of 9 is half the pill's height of 18,
        // which makes its ends round.
        const int pillWidth = QFontMetrics(pillFont).horizontalAdvance(mark) + 12;
        const QRectF pill(right - pillWidth, (height() - 18) / 2.0, pillWidth, 18);
        QColor wash = accent;
        wash.setAlphaF(0.12);
        painter.setPen(Qt::NoPen);
        painter.setBrush(wash);
        painter.drawRoundedRect(pill, 9, 9);
        painter.setFont(pillFont);
        painter.setPen(accent);
        painter.drawText(pill, Qt::AlignCenter, mark);
        right -= pillWidth + 8;
    }

    painter.setFont(body);
    painter.setPen(theme.colors.onSurface);
    // In a row 318 px wide with a 30 px symbol and no pill, `right` is 318 - 12 - 30 - 8 = 268, so
    // the name gets 268 - 86 = 182 px. In a row too narrow for the fixed parts the width stops at
    // zero instead of turning negative.
    const int nameWidth = std::max(0, right - x);
    painter.drawText(QRect(x, 0, nameWidth, height()),
                     Qt::AlignVCenter | Qt::AlignLeft,
                     QFontMetrics(body).elidedText(m_currency.name(), Qt::ElideRight, nameWidth));
}

// m_selected stays as given here: a clicked row shows as checked through the button itself, but
// the next rebuild marks the original currency again. Reacting to a choice, such as closing the
// popover, is left to `onSelected`.
CurrencyPickerList::CurrencyPickerList(Currency selected,
                                       Currency defaultCurrency,
                                       QList<Currency> used,
                                       std::function<void(const Currency &)> onSelected,
                                       QWidget *parent)
    : QWidget(parent)
    , m_selected(std::move(selected))
    , m_default(std::move(defaultCurrency))
    , m_used(std::move(used))
    , m_onSelected(std::move(onSelected))
    , m_search(new QLineEdit(this))
    , m_empty(new QLabel(this))
    , m_scroll(new QScrollArea(this))
{
    setObjectName(u"currencyPickerList"_s);
    m_search->setObjectName(u"currencySearch"_s);
    m_search->setMaxLength(kSearchMaxLength);
    m_search->setClearButtonEnabled(true);
    m_search->addAction(icon(u"search"_s, Tone::Muted, 18), QLineEdit::LeadingPosition);
    m_empty->setObjectName(u"currencyNoneFound"_s);
    m_empty->setAlignment(Qt::AlignCenter);
    setTone(m_empty, Tone::Muted);
    m_empty->setContentsMargins(12, 24, 12, 24);
    m_scroll->setObjectName(u"currencyScroll"_s);
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->setSpacing(6);
    layout->addWidget(m_search);
    layout->addWidget(m_empty);
    layout->addWidget(m_scroll, 1);
    // at most its full height: lower where the window leaves less room above or below
    setMaximumHeight(kListMaxHeight);
    setMinimumHeight(kListMinHeight);

    connect(m_search, &QLineEdit::textChanged, this, [this] { rebuild(); });
    connect(m_search, &QLineEdit::returnPressed, this, [this] {
        // Computed from the same inputs as in rebuild(), so Enter picks the first row on screen.
        // With no match it does nothing.
        const auto first =
            CurrencyChoices::make(m_default, m_search->text(), m_selected, m_used).first();
        if (first)
            m_onSelected(*first);
    });
    connect(&currentLocaleService(), &LocaleService::changed, this, [this] { rebuild(true); });
    rebuild();
}

// Looks only at direct children, which come in the order rebuild() created them, the order of the
// layout too.
QList<CurrencyRow *> CurrencyPickerList::rows() const
{
    return m_listBody ? m_listBody->findChildren<CurrencyRow *>(Qt::FindDirectChildrenOnly)
                      : QList<CurrencyRow *>();
}

QList<QLabel *> CurrencyPickerList::headings() const
{
    return m_listBody ? m_listBody->findChildren<QLabel *>(Qt::FindDirectChildrenOnly)
                      : QList<QLabel *>();
}

// Asks for the full height however few rows match, so narrowing the search does not change the
// size wanted.
QSize CurrencyPickerList::sizeHint() const
{
    return {QWidget::sizeHint().width(), kListMaxHeight};
}

void CurrencyPickerList::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    m_search->setFocus(Qt::PopupFocusReason);
}

// Sets the translated texts as well, because a language change comes through here just as a new
// search does.
void CurrencyPickerList::rebuild(bool keepPlace)
{
    const AppLocalizations &l10n = currentLocalizations();
    m_search->setPlaceholderText(l10n.search());
    m_empty->setText(l10n.currencyNoneFound());
    const CurrencyChoices choices =
        CurrencyChoices::make(m_default, m_search->text(), m_selected, m_used);
    // a fresh body: the old rows go with it, so the exclusive group never spans two lists
    auto *body = new QWidget;
    body->setObjectName(u"currencyListBody"_s);
    auto *list = new QVBoxLayout(body);
    list->setContentsMargins(0, 0, 0, 0);
    list->setSpacing(0);
    // An empty group adds no heading either, so a search that matches only one group shows only
    // that one.
    const auto addGroup = [&](const QString &heading, const QList<Currency> &currencies) {
        if (currencies.isEmpty())
            return;
        list->addWidget(groupHeading(heading, body));
        for (const Currency &currency : currencies) {
            auto *row =
                new CurrencyRow(currency, currency == m_selected, currency == m_default, body);
            // `currency` is captured as a copy: the loop variable refers into `choices`, which is
            // gone when this call returns.
            connect(
                row, &QAbstractButton::clicked, this, [this, currency] { m_onSelected(currency); });
            list->addWidget(row);
        }
    };
    addGroup(l10n.currencyCommon(), choices.common);
    addGroup(l10n.currencyAll(), choices.rest);
    list->addStretch(1);
    // a language change keeps the place in the list; a new search starts at its top
    const int scrolled = keepPlace ? m_scroll->verticalScrollBar()->value() : 0;
    m_scroll->setWidget(body); // deletes the previous body
    m_scroll->verticalScrollBar()->setValue(scrolled);
    // rows() and headings() go through this pointer, and the body it held has just been deleted,
    // so it must not be left for later.
    m_listBody = body;
    m_empty->setVisible(choices.isEmpty());
    m_scroll->setVisible(!choices.isEmpty());
}

QCoro::Task<std::optional<Currency>> showCurrencyPopover(QWidget *anchor,
                                                         Currency defaultCurrency,
                                                         Currency selected,
                                                         QList<Currency> used,
                                                         bool alignLeft)
{
    // The values are captured as copies, so the builder does not depend on the coroutine's
    // parameters.
    const OverlayBuilder builder = [defaultCurrency, selected, used]() -> QWidget * {
        // the picker pops the route it stands on with the chosen code
        auto holder = std::make_shared<QPointer<QWidget>>();
        auto *picker = new CurrencyPickerList(
            selected, defaultCurrency, used, [holder](const Currency &currency) {
                if (*holder)
                    popRoute(*holder, currency.code());
            });
        *holder = picker;
        auto *card = new DesktopPopoverCard(kPopoverWidth, picker);
        card->setObjectName(u"currencyPopover"_s);
        return card;
    };
    const auto code = co_await showDesktopPopover<QString>(anchor, builder, alignLeft);
    // No code means that the popover closed without a choice.
    if (!code)
        co_return std::nullopt;
    co_return Currency::fromCode(*code);
}

} // namespace dazz
