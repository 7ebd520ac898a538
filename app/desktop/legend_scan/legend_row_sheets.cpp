/*
 * Builds the sheets in which the user settles one line of a scanned legend: the code it stands
 * for, a new colour for a code in no list, or its symbol. Shared helpers give a sheet its frame,
 * its strip of the photo, its buttons and its Tab order; the constructor fills them and render()
 * then follows what is typed. An answer takes the sheet's route away first and goes to the
 * callback afterwards, while the close button calls no callback. The callback has to be copied out
 * before that pop, and render() has to run before the buttons are measured.
 */
#include "desktop/legend_scan/legend_row_sheets.h"

#include <algorithm>

#include <QFontMetrics>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include "desktop/kit_colours/custom_color_dialog.h"
#include "desktop/legend_scan/legend_scan_parts.h"
#include "l10n/app_localizations.h"
#include "l10n/locale_service.h"
#include "overlays/desktop_overlays.h"
#include "overlays/overlay_layer.h"
#include "styles/icons.h"
#include "styles/project_colors_palette.h"
#include "styles/sheet_spacing.h"
#include "styles/style_properties.h"
#include "styles/theme_applier.h"
#include "styles/themed_icon.h"
#include "widgets/kit_symbol_swatch.h"
#include "widgets/theme_rebuild.h"

using namespace Qt::StringLiterals;

namespace dazz {
namespace {

// buttonPair reckons with the same 440 px width, so the two have to change together.
constexpr QSize kRowDialogMax{440, 760};
constexpr QSize kColorDialogMax{420, 720};

// A candidate option's look: selection is the primary border on the selected fill; the keyboard
// focus is a border in the text colour, so that a focused option that is also selected still
// shows where the focus is.
QString optionStyle(bool selected)
{
    const auto &kit = ProjectColorsPalette::current();
    const QColor &primary = appliedTheme().colors.primary;
    // The border is 2 px wide in both states, so choosing an option changes its colours and not
    // its size.
    return uR"(QPushButton { text-align: left; padding: 6px 14px; border-radius: 14px;
    border: 2px solid %1; background: %2; color: %3; }
QPushButton:focus { border-color: %3; })"_s.arg(cssColor(selected ? primary : kit.outline),
                                                selected ? cssColor(kit.highlight)
                                                         : u"transparent"_s,
                                                cssColor(kit.text));
}

// The frame of a sheet: title with a close button, the content, the buttons below.
QVBoxLayout *sheetFrame(QWidget *sheet, const QString &title, QWidget **buttonsOut)
{
    // Returns the empty column for the content and, through `buttonsOut`, a widget without a
    // layout, which buttonPair supplies once. Title and buttons stay outside the scroll area, so
    // they remain in view however long the content gets.
    const AppLocalizations &l10n = currentLocalizations();
    auto *outer = new QVBoxLayout(sheet);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    auto *head = new QHBoxLayout;
    // the close button's own room stands in for the margin on its side
    head->setContentsMargins(SheetSpacing::kSide, SheetSpacing::kTitleTop, 8, 0);
    auto *titleLabel = new QLabel(title, sheet);
    titleLabel->setObjectName(u"legendSheetTitle"_s);
    titleLabel->setWordWrap(true);
    setTextRole(titleLabel, TextRole::TitleLarge);
    setFontWeight(titleLabel, 700);
    head->addWidget(titleLabel, 1);
    auto *close = new QToolButton(sheet);
    close->setObjectName(u"legendSheetClose"_s);
    setThemedIcon(close, u"close"_s, Tone::Default, 20);
    close->setFixedSize(44, 44);
    close->setAutoRaise(true);
    close->setToolTip(l10n.close());
    close->setAccessibleName(l10n.close());
    // Closing gives no answer: the sheet's callback is not called.
    QObject::connect(close, &QToolButton::clicked, sheet, [sheet] { popRoute(sheet); });
    head->addWidget(close, 0, Qt::AlignTop);
    outer->addLayout(head);
    outer->addSpacing(SheetSpacing::kTitleBelow);
    auto *scroll = new QScrollArea(sheet);
    // the fields and options take the focus from Tab, not the area around them
    scroll->setFocusPolicy(Qt::NoFocus);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // the content wraps to the sheet's width; what does not fit is a fault, not a scroll
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Controls made as children of the sheet move under this widget when they join its column;
    // findChild on the sheet still reaches them, as it searches all levels.
    auto *content = new QWidget(scroll);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(SheetSpacing::kSide, 0, SheetSpacing::kSide, 0);
    column->setSpacing(SheetSpacing::kItemGap);
    scroll->setWidget(content);
    outer->addWidget(scroll, 1);
    auto *buttons = new QWidget(sheet);
    outer->addWidget(buttons);
    *buttonsOut = buttons;
    return column;
}

// Side by side when both labels fit half the width, else stacked with the primary on top;
// the two in their reading order.
std::pair<QPushButton *, QPushButton *>
buttonPair(QWidget *host, QPushButton *secondary, QPushButton *primary)
{
    auto *row = new QBoxLayout(QBoxLayout::LeftToRight, host);
    row->setContentsMargins(20, 16, 20, 16);
    row->setSpacing(12);
    QFont bold = primary->font();
    bold.setPixelSize(16);
    bold.setWeight(QFont::Bold);
    const QFontMetrics metrics(bold);
    // Half of 440 less the 20 px side margin and half the 12 px gap is 194. With 32 added to each
    // label, one of 162 px still fits; one of 163 px stacks both buttons.
    const int half = (host->parentWidget() ? 440 : 440) / 2 - 26;
    const bool fits = metrics.horizontalAdvance(secondary->text()) + 32 <= half
                      && metrics.horizontalAdvance(primary->text()) + 32 <= half;
    if (fits) {
        row->addWidget(secondary, 1);
        row->addWidget(primary, 1);
        return {secondary, primary};
    }
    row->setDirection(QBoxLayout::TopToBottom);
    row->setSpacing(10);
    row->addWidget(primary);
    row->addWidget(secondary);
    // Returned in the order shown, so that the Tab order built from the pair meets the primary
    // first when stacked.
    return {primary, secondary};
}

// Tab in reading order: the close button at the top, then `controls` as the sheet shows them.
void orderSheetTabs(const QWidget *sheet, QList<QWidget *> controls)
{
    // The close button is found by its name, so sheetFrame must have run on this sheet before.
    controls.prepend(sheet->findChild<QWidget *>(u"legendSheetClose"_s));
    for (qsizetype i = 1; i < controls.size(); ++i)
        QWidget::setTabOrder(controls[i - 1], controls[i]);
}

// A strip of the photo for the row, or null when the box is empty or there is no image; the
// callers then leave out the strip and its spacing. The box is in fractions of the picture. `wide`
// adds one box height above and below and marks the row itself as a band.
QWidget *rowPiece(const LegendPicture &picture, const LegendRow &row, bool wide, QWidget *parent)
{
    const QRectF box = row.box;
    // Written as a negation so that a box with NaN edges is turned away as well as an empty one.
    if (!(box.left() < box.right() && box.top() < box.bottom()) || !picture.image)
        return nullptr;
    QRectF shown = box;
    std::optional<std::pair<double, double>> band;
    if (wide) {
        const double h = box.height();
        // A box from 0.40 to 0.45 shows 0.35 to 0.50, with the band from 1/3 to 2/3 of that. At
        // the picture's top the clamp cuts the addition: 0.02 to 0.07 shows 0 to 0.12, with the
        // band from about 0.17 to 0.58.
        shown = QRectF(QPointF(box.left(), std::clamp(box.top() - h, 0.0, 1.0)),
                       QPointF(box.right(), std::clamp(box.bottom() + h, 0.0, 1.0)));
        band = std::pair((box.top() - shown.top()) / shown.height(),
                         (box.bottom() - shown.top()) / shown.height());
    }
    auto *part = new LegendPicturePart(
        picture, shown, PictureFit::Contain, Qt::AlignLeft | Qt::AlignVCenter, parent);
    part->setObjectName(u"legendRowPiece"_s);
    part->setBand(band);
    part->setHeightLimit(wide ? 132 : 48);
    return part;
}

// Label and note are escaped because the result is rich text: a less-than sign in a translation
// would otherwise be read as markup.
QLabel *fieldLabel(const QString &label, const std::optional<QString> &note, QWidget *parent)
{
    QString html = u"<span style=\"font-weight:600\">%1</span>"_s.arg(label.toHtmlEscaped());
    if (note)
        html += u" (%1)"_s.arg(note->toHtmlEscaped());
    auto *shown = new QLabel(html, parent);
    shown->setTextFormat(Qt::RichText);
    setTextRole(shown, TextRole::BodySmall);
    setTone(shown, Tone::Muted);
    return shown;
}

// The theme's colours are written into the HTML, so the line does not follow a theme change by
// itself; render() builds a new one instead. Without a colour name the code stands alone.
QWidget *colorLine(const ColorCodeItem &item,
                   const std::optional<KitSymbol> &symbol,
                   const QString &code,
                   int side,
                   QWidget *parent)
{
    auto *line = new QWidget(parent);
    auto *row = new QHBoxLayout(line);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    row->addWidget(new KitSymbolSwatch(item, symbol, side, line));
    const auto &kit = ProjectColorsPalette::current();
    QString html = u"<span style=\"font-weight:600;color:%1\">%2</span>"_s.arg(
        kit.text.name(), code.toHtmlEscaped());
    if (item.colorName && !item.colorName->isEmpty())
        html += u" <span style=\"color:%1\">%2</span>"_s.arg(kit.secondaryText.name(),
                                                             item.colorName->toHtmlEscaped());
    auto *label = new QLabel(html, line);
    label->setObjectName(u"legendColorLabel"_s);
    label->setTextFormat(Qt::RichText);
    setTextRole(label, TextRole::BodyLarge);
    row->addWidget(label, 1);
    return line;
}

void colourText(QLabel *label, const QColor &color)
{
    QPalette colors = label->palette();
    colors.setColor(QPalette::WindowText, color);
    label->setPalette(colors);
}

// A sheet's two answers: `primary` (its text set as the field changes) and the outlined `other`.
void sheetButtons(QPushButton *primary,
                  const QString &primaryName,
                  QPushButton *other,
                  const QString &otherName,
                  const QString &otherText)
{
    primary->setObjectName(primaryName);
    setButtonVariant(primary, ButtonVariant::Primary);
    other->setObjectName(otherName);
    other->setText(otherText);
    setButtonVariant(other, ButtonVariant::Outlined);
}

} // namespace

// Takes over `sheet`: with `from` null or no overlay layer near it, the sheet is deleted and
// nothing opens, so callers must not count on it afterwards.
void openLegendRowDialog(QWidget *from, const QString &name, QWidget *sheet)
{
    OverlayLayer *layer = from ? OverlayLayer::nearest(from) : nullptr;
    if (!layer) {
        delete sheet;
        return;
    }
    // as wide as the dialog may be: wrapped texts would narrow it to their guess of a width
    sheet->setMinimumWidth(std::min(kRowDialogMax.width(), layer->width() - 2 * kPageDialogInset));
    QFrame *frame = overlaySurface(u"legendRowDialog"_s, u"pageDialog"_s, sheet);
    pushDialogOverlay(*layer, name, BarrierRule::Dismiss, frame, kRowDialogMax, kPageDialogInset);
    // the code field: what the user types goes there, and Enter answers from it
    if (auto *field = sheet->findChild<QLineEdit *>())
        field->setFocus(Qt::PopupFocusReason);
    else
        sheet->setFocus();
}

LegendRowSheet::LegendRowSheet(LegendPicture picture,
                               LegendReviewRow row,
                               LegendReviewPtr review,
                               LegendRowChosen chosen,
                               QWidget *parent)
    : QWidget(parent)
    , m_row(std::move(row))
    , m_review(std::move(review))
    , m_chosen(std::move(chosen))
    , m_intro(new QLabel(this))
    , m_code(new QLineEdit(this))
    , m_options(new QVBoxLayout)
    , m_found(new QWidget(this))
    , m_notListed(new QLabel(this))
    , m_primary(new QPushButton(this))
    , m_leaveOut(new QPushButton(this))
{
    setObjectName(u"legendRowSheet"_s);
    const AppLocalizations &l10n = currentLocalizations();
    // The first candidate is chosen from the start, so the primary button can accept it at once.
    // Without candidates the button is disabled until something is typed.
    if (!m_row.row.candidates.isEmpty())
        m_selected = m_row.row.candidates.front();
    QWidget *buttons = nullptr;
    QVBoxLayout *column = sheetFrame(this, l10n.legendScanRowTitle(m_row.index + 1), &buttons);
    if (QWidget *piece = rowPiece(picture, m_row.row, true, this)) {
        column->addWidget(piece);
        column->addSpacing(SheetSpacing::kPictureBelow - SheetSpacing::kItemGap);
    }
    const QString intro = m_row.row.read ? l10n.legendScanRowReadsHere(*m_row.row.read)
                                         : l10n.legendScanRowNotReadHere();
    const QString hint = m_row.row.candidates.isEmpty() ? l10n.legendScanRowTypeHint()
                                                        : l10n.legendScanRowOrderHint();
    // Kept without the bold part, which render() adds anew in the current theme's colour.
    m_introText = intro + u" "_s + hint;
    m_intro->setObjectName(u"legendRowIntro"_s);
    m_intro->setTextFormat(Qt::RichText);
    m_intro->setWordWrap(true);
    setTextRole(m_intro, TextRole::BodyMedium);
    setTone(m_intro, Tone::Muted);
    column->addWidget(m_intro);
    m_options->setSpacing(8);
    column->addLayout(m_options);
    // made once, so that an option chosen with the keyboard keeps the focus
    for (const QString &candidate : m_row.row.candidates) {
        auto *option = new QPushButton(this);
        option->setObjectName(u"legendOption_"_s + candidate);
        option->setCheckable(true);
        option->setMinimumHeight(56);
        setSurface(option, u"legendOption"_s);
        if (const auto color = m_review->colorOfTyped(candidate)) {
            QImage dot(36, 36, QImage::Format_ARGB32_Premultiplied);
            dot.fill(Qt::transparent);
            QPainter painter(&dot);
            paintColorSwatch(painter, QRectF(0, 0, 36, 36), *color);
            painter.end();
            option->setIcon(QIcon(QPixmap::fromImage(dot)));
            option->setIconSize(QSize(28, 28));
        }
        connect(option, &QPushButton::clicked, this, [this, candidate] {
            // m_selected is set before the field is cleared, because clearing typed text calls
            // render() through textChanged. The second render() is for a field that was already
            // empty, which emits nothing. It also covers a click on the chosen option: the button
            // has then unchecked itself, and setChecked puts the mark back.
            m_code->clearFocus();
            m_selected = candidate;
            m_code->clear(); // renders
            render();
        });
        m_options->addWidget(option);
        // Button i belongs to candidate i; render() pairs them by index, so neither list may
        // change on its own.
        m_optionButtons.append(option);
    }
    column->addWidget(fieldLabel(l10n.legendScanAnotherCode(), std::nullopt, this));
    m_code->setObjectName(u"legendRowCode"_s);
    m_code->setPlaceholderText(l10n.legendScanTypeCode());
    column->addWidget(m_code);
    column->addWidget(m_found);
    m_notListed->setObjectName(u"legendRowNotListed"_s);
    m_notListed->setWordWrap(true);
    column->addWidget(m_notListed);
    column->addStretch(1);

    sheetButtons(m_primary,
                 u"legendRowPrimary"_s,
                 m_leaveOut,
                 u"legendRowLeaveOut"_s,
                 l10n.legendScanLeaveOut());
    connect(m_leaveOut, &QPushButton::clicked, this, [this] { choose(LegendRowLeaveOut{}); });
    // Typed text goes before a chosen option. A listed code is answered with its colorCode, or its
    // colorId when it has none; an unlisted one is passed on as typed. render() decides by the
    // same rules, and the two must agree or the button would not do what its label says.
    connect(m_primary, &QPushButton::clicked, this, [this] {
        const QString typed = m_code->text().trimmed();
        if (!typed.isEmpty()) {
            if (const auto found = m_review->colorOfTyped(typed))
                choose(LegendRowUseCode{found->colorCode.value_or(found->colorId)});
            else
                choose(LegendRowAskCustom{typed});
        } else if (m_selected) {
            choose(LegendRowUseCode{*m_selected});
        }
    });
    connect(m_code, &QLineEdit::textChanged, this, [this] { render(); });
    // click() does nothing on a disabled button, so Enter with no code and no option gives no
    // answer.
    connect(m_code, &QLineEdit::returnPressed, m_primary, &QPushButton::click);
    // Before buttonPair, which measures the primary's label: that text is first set here. Later
    // labels are not measured again, so the arrangement stays as it was on opening.
    render();
    const auto [first, second] = buttonPair(buttons, m_leaveOut, m_primary);
    QList<QWidget *> controls(m_optionButtons.begin(), m_optionButtons.end());
    controls << m_code << first << second;
    orderSheetTabs(this, controls);
}

// The callback is copied because popRoute may destroy the sheet and its members. Nothing after the
// pop may use the sheet, and `choice` must not refer to one of its members; the callers pass
// temporaries.
void LegendRowSheet::choose(const LegendRowChoice &choice)
{
    const LegendRowChosen chosen = m_chosen;
    popRoute(this);
    chosen(choice);
}

void LegendRowSheet::changeEvent(QEvent *event)
{
    // the options and the bold code take their colours from the theme
    rebuildOnPaletteChange(this, event, m_themeRebuild, [this] { render(); });
    QWidget::changeEvent(event);
}

// Derives the whole display from the field and m_selected, so it can run again at any time: on
// typing, on an option click and on a theme change.
void LegendRowSheet::render()
{
    const AppLocalizations &l10n = currentLocalizations();
    const auto &kit = ProjectColorsPalette::current();
    m_intro->setText(legendBoldPart(m_introText, m_row.row.read.value_or(QString()), kit.text));
    colourText(m_notListed, kit.issue);
    const QString typed = m_code->text().trimmed();
    const auto found = typed.isEmpty() ? std::nullopt : m_review->colorOfTyped(typed);
    const bool notListed = !typed.isEmpty() && !found;
    // With 310 chosen among the candidates, an empty field gives 310, a listed 321 typed over it
    // gives the code of that colour, and an unlisted text gives none, which notListed covers.
    std::optional<QString> chosenCode;
    if (!typed.isEmpty() && found)
        chosenCode = found->colorCode.value_or(found->colorId);
    else if (typed.isEmpty())
        chosenCode = m_selected;

    for (qsizetype i = 0; i < m_optionButtons.size(); ++i) {
        const QString &candidate = m_row.row.candidates.at(i);
        const auto color = m_review->colorOfTyped(candidate);
        // Typing only hides the selection: m_selected is kept, so emptying the field shows the
        // same option as chosen again.
        const bool selected = typed.isEmpty() && m_selected == candidate;
        QPushButton *option = m_optionButtons.at(i);
        // Set only when it differs, as render() runs at each change of the text and a new style
        // sheet makes Qt style the button afresh.
        if (const QString style = optionStyle(selected); option->styleSheet() != style)
            option->setStyleSheet(style);
        option->setChecked(selected);
        QString label = (selected ? u"◉  "_s : u"○  "_s) + candidate;
        if (color && color->colorName && !color->colorName->isEmpty())
            label += u"  "_s + *color->colorName;
        option->setText(label);
    }

    // A widget takes no second layout, so the old one goes first. Deleting a layout leaves its
    // widgets, hence the separate delete. Only direct children are listed, because each takes its
    // own children along and a full list would delete those twice.
    delete m_found->layout();
    qDeleteAll(m_found->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly));
    auto *foundLayout = new QVBoxLayout(m_found);
    foundLayout->setContentsMargins(0, 0, 0, 0);
    if (found)
        foundLayout->addWidget(colorLine(
            *found, m_row.symbol(), found->colorCode.value_or(found->colorId), 36, m_found));
    m_found->setVisible(found.has_value());
    m_notListed->setVisible(notListed);
    m_notListed->setText(notListed ? l10n.legendScanCodeNotInLists(typed) : QString());

    // An unlisted code keeps the button enabled, since it leads on to a custom colour. Only with
    // nothing typed and nothing chosen is it disabled, and its label then asks for a code.
    if (notListed) {
        m_primary->setText(l10n.legendScanAddAsCustom());
        m_primary->setEnabled(true);
    } else if (chosenCode) {
        m_primary->setText(l10n.legendScanUseCode(*chosenCode));
        m_primary->setEnabled(true);
    } else {
        m_primary->setText(l10n.legendScanTypeCode());
        m_primary->setEnabled(false);
    }
}

// `code` only fills the field and the title; it stays editable, and render() looks it up anew at
// each change, swapping the fields for a new colour against a note once the code is listed.
// `picture` and `row` serve the strip alone and are not kept.
LegendCustomColorSheet::LegendCustomColorSheet(LegendPicture picture,
                                               LegendReviewRow row,
                                               LegendReviewPtr review,
                                               QString code,
                                               LocaleService &locale,
                                               LegendRowChosen chosen,
                                               QWidget *parent)
    : QWidget(parent)
    , m_review(std::move(review))
    , m_locale(locale)
    , m_chosen(std::move(chosen))
    , m_code(new QLineEdit(code, this))
    , m_name(new QLineEdit(this))
    , m_newFields(new QWidget(this))
    , m_swatch(nullptr)
    , m_known(new QWidget(this))
    , m_knownLabel(new QLabel(this))
    , m_primary(new QPushButton(this))
{
    setObjectName(u"legendCustomColorSheet"_s);
    const AppLocalizations &l10n = currentLocalizations();
    QWidget *buttons = nullptr;
    QVBoxLayout *column = sheetFrame(this, l10n.legendScanCodeNotInListsTitle(code), &buttons);
    if (QWidget *piece = rowPiece(picture, row.row, false, this)) {
        column->addWidget(piece);
        column->addSpacing(SheetSpacing::kPictureBelow - SheetSpacing::kItemGap);
    }
    auto *text = new QLabel(l10n.legendScanCustomText(), this);
    text->setWordWrap(true);
    setTextRole(text, TextRole::BodyMedium);
    setTone(text, Tone::Muted);
    column->addWidget(text);
    column->addWidget(fieldLabel(l10n.colorCode(), std::nullopt, this));
    m_code->setObjectName(u"legendCustomCode"_s);
    column->addWidget(m_code);

    auto *fields = new QVBoxLayout(m_newFields);
    fields->setContentsMargins(0, 0, 0, 0);
    fields->setSpacing(8);
    fields->addWidget(fieldLabel(l10n.colorName(), l10n.legendScanOptional(), m_newFields));
    m_name->setObjectName(u"legendCustomName"_s);
    m_name->setPlaceholderText(l10n.legendScanNameExample());
    fields->addWidget(m_name);
    auto *swatchLine = new QHBoxLayout;
    swatchLine->setSpacing(12);
    m_swatch = new QLabel(m_newFields);
    m_swatch->setObjectName(u"legendCustomSwatch"_s);
    m_swatch->setFixedSize(44, 44);
    swatchLine->addWidget(m_swatch);
    auto *swatchText = new QVBoxLayout;
    auto *swatchTitle = new QLabel(l10n.legendScanSwatchTitle(), m_newFields);
    setTextRole(swatchTitle, TextRole::BodyLarge);
    setFontWeight(swatchTitle, 600);
    swatchText->addWidget(swatchTitle);
    auto *swatchHint = new QLabel(l10n.legendScanSwatchHint(), m_newFields);
    swatchHint->setWordWrap(true); // German needs two lines beside the button
    setTextRole(swatchHint, TextRole::BodySmall);
    setTone(swatchHint, Tone::Muted);
    swatchText->addWidget(swatchHint);
    swatchLine->addLayout(swatchText, 1);
    auto *choose = new QPushButton(l10n.legendScanChoose(), m_newFields);
    choose->setObjectName(u"legendCustomChoose"_s);
    choose->setMinimumHeight(44);
    setButtonVariant(choose, ButtonVariant::Outlined);
    connect(choose, &QPushButton::clicked, this, &LegendCustomColorSheet::pickColor);
    swatchLine->addWidget(choose);
    fields->addLayout(swatchLine);
    column->addWidget(m_newFields);

    auto *known = new QVBoxLayout(m_known);
    known->setContentsMargins(0, 0, 0, 0);
    m_knownLabel->setObjectName(u"legendCustomKnown"_s);
    setTextRole(m_knownLabel, TextRole::BodySmall);
    known->addWidget(m_knownLabel);
    column->addWidget(m_known);
    column->addStretch(1);

    auto *leaveOut = new QPushButton(this);
    sheetButtons(m_primary,
                 u"legendCustomPrimary"_s,
                 leaveOut,
                 u"legendCustomLeaveOut"_s,
                 l10n.legendScanLeaveOut());
    connect(leaveOut, &QPushButton::clicked, this, [this] {
        const LegendRowChosen chosenNow = m_chosen;
        popRoute(this);
        chosenNow(LegendRowLeaveOut{});
    });
    connect(m_primary, &QPushButton::clicked, this, [this] {
        const QString typed = m_code->text().trimmed();
        if (typed.isEmpty())
            return;
        LegendRowChoice choice;
        // A listed code wins over the new fields, so a name or colour set earlier is dropped. For
        // an unlisted one a blank name becomes none, and m_color is empty when no colour was
        // picked: the callback must expect both to be missing.
        if (const auto found = m_review->colorOfTyped(typed)) {
            choice = LegendRowUseCode{found->colorCode.value_or(found->colorId)};
        } else {
            const QString name = m_name->text().trimmed();
            choice = LegendRowUseNewColor{
                {typed, name.isEmpty() ? std::nullopt : std::optional(name), m_color}};
        }
        // Copied before the pop for the same reason as in LegendRowSheet::choose; `choice` is a
        // local and outlives the sheet.
        const LegendRowChosen chosenNow = m_chosen;
        popRoute(this);
        chosenNow(choice);
    });
    connect(m_code, &QLineEdit::textChanged, this, [this] { render(); });
    connect(m_name, &QLineEdit::textChanged, this, [this] { render(); });
    // Enter in the code moves on, to the name while the code is new; it chooses nothing
    connect(m_code, &QLineEdit::returnPressed, this, [this] { focusNextPrevChild(true); });
    render();
    const auto [first, second] = buttonPair(buttons, leaveOut, m_primary);
    // The name and the colour button stay in the chain while a listed code hides them; Qt passes
    // over hidden widgets.
    orderSheetTabs(this, {m_code, m_name, choose, first, second});
}

void LegendCustomColorSheet::chooseColor(std::uint32_t color)
{
    m_color = color;
    render();
}

// Opens the palette over this sheet, which stays open beneath. Cancelling or dismissing it leaves
// m_color as it was.
void LegendCustomColorSheet::pickColor()
{
    m_code->clearFocus();
    m_name->clearFocus();
    OverlayLayer *layer = OverlayLayer::nearest(this);
    if (!layer)
        return;
    // Made only once the layer is known, as it has no owner until it goes into the frame.
    auto *picker = new MaterialPalettePicker(m_color.value_or(kDefaultPickedColor), m_locale);
    QFrame *frame = overlaySurface(u"legendPaletteDialog"_s, u"pageDialog"_s, picker);
    OverlayRoute *route = pushDialogOverlay(
        *layer, u"Pick Color"_s, BarrierRule::Dismiss, frame, kColorDialogMax, 24);
    // The lambdas run later, when the sheet or the route may be gone, so both are held weakly. The
    // colour is handed over before the pop, which may take the picker away.
    const QPointer<LegendCustomColorSheet> self(this);
    const QPointer<OverlayRoute> shown(route);
    connect(picker, &MaterialPalettePicker::picked, picker, [self, shown](std::uint32_t color) {
        if (self)
            self->chooseColor(color);
        if (shown)
            shown->pop();
    });
    connect(picker, &MaterialPalettePicker::cancelled, picker, [shown] {
        if (shown)
            shown->pop();
    });
}

// Shows exactly one of m_newFields and m_known. An empty code counts as new, so the fields appear
// but the button stays disabled.
void LegendCustomColorSheet::render()
{
    const AppLocalizations &l10n = currentLocalizations();
    const auto &kit = ProjectColorsPalette::current();
    const QString typed = m_code->text().trimmed();
    const auto found = typed.isEmpty() ? std::nullopt : m_review->colorOfTyped(typed);
    m_newFields->setVisible(!found);
    m_known->setVisible(found.has_value());
    if (found) {
        const QString known = found->colorCode.value_or(found->colorId);
        m_knownLabel->setText(l10n.legendScanCodeInLists(known));
        m_primary->setText(l10n.legendScanUseCode(known));
        m_primary->setEnabled(true);
    } else {
        m_primary->setText(l10n.legendScanAddCustomColor());
        m_primary->setEnabled(!typed.isEmpty());
    }
    // 88 pixels at ratio 2 make 44 by 44 in painter coordinates, the size of the label. The ratio
    // has to be set before the painter opens.
    QImage swatch(88, 88, QImage::Format_ARGB32_Premultiplied);
    swatch.setDevicePixelRatio(2);
    swatch.fill(Qt::transparent);
    {
        QPainter painter(&swatch);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(kit.swatchBorder, 1));
        // fromRgba keeps the alpha, so m_color needs its top byte: 0xFF336699 paints opaque,
        // 0x00336699 paints nothing.
        painter.setBrush(m_color ? QColor::fromRgba(*m_color) : kit.fill);
        // Half a pixel in on each side: the 1 px border then covers 0 to 44 and is not cut off.
        painter.drawRoundedRect(QRectF(0.5, 0.5, 43, 43), 10, 10);
        if (!m_color) {
            // Centred: a 22 px icon in 44 px leaves 11 on each side.
            painter.drawPixmap(11, 11, iconPixmap(u"palette"_s, kit.secondaryText, 22, 2));
        }
    }
    static_cast<QLabel *>(m_swatch)->setPixmap(QPixmap::fromImage(swatch));
}

// Answers with the symbol as text, where the empty string stands for no symbol.
LegendSymbolSheet::LegendSymbolSheet(LegendPicture picture,
                                     LegendReviewRow row,
                                     std::function<void(const QString &)> chosen,
                                     QWidget *parent)
    : QWidget(parent)
    , m_chosen(std::move(chosen))
    , m_symbol(new QLineEdit(this))
    , m_primary(new QPushButton(this))
    , m_none(new QPushButton(this))
{
    setObjectName(u"legendSymbolSheet"_s);
    const AppLocalizations &l10n = currentLocalizations();
    QWidget *buttons = nullptr;
    QVBoxLayout *column = sheetFrame(this, l10n.legendScanSymbolTitle(row.index + 1), &buttons);
    // the whole line up to its code: the symbol stands left of it
    LegendRow line = row.row;
    // setLeft keeps the right edge: a box from 0.30 to 0.40 becomes 0 to 0.40. It works on a copy,
    // so the row keeps its own box.
    line.box.setLeft(0);
    if (QWidget *piece = rowPiece(picture, line, true, this)) {
        column->addWidget(piece);
        column->addSpacing(SheetSpacing::kPictureBelow - SheetSpacing::kItemGap);
    }
    // Takes the first there is: the code or id of the row's colour, the new colour's code, the
    // code as read, else nothing.
    const QString code =
        row.color ? row.color->colorCode.value_or(row.color->colorId)
                  : (row.newColor ? row.newColor->code : row.row.code.value_or(QString()));
    auto *text = new QLabel(l10n.legendScanSymbolText(code), this);
    text->setObjectName(u"legendSymbolText"_s);
    text->setWordWrap(true);
    setTextRole(text, TextRole::BodyMedium);
    setTone(text, Tone::Muted);
    column->addWidget(text);
    column->addWidget(fieldLabel(l10n.legendScanSymbol(), std::nullopt, this));
    m_symbol->setObjectName(u"legendSymbolField"_s);
    m_symbol->setPlaceholderText(l10n.legendScanTypeSymbol());
    // a symbol is a glyph or two; more is a code typed into the wrong field
    m_symbol->setMaxLength(3);
    // A symbol without a character leaves the field empty, and the primary is then disabled by
    // render().
    if (row.row.symbol && row.row.symbol->character)
        m_symbol->setText(*row.row.symbol->character);
    column->addWidget(m_symbol);
    column->addStretch(1);

    sheetButtons(
        m_primary, u"legendSymbolUse"_s, m_none, u"legendSymbolNone"_s, l10n.legendScanNoSymbol());
    // Only this button sends the empty string; the primary skips blank text, so a blank field
    // cannot pass for this answer.
    connect(m_none, &QPushButton::clicked, this, [this] { choose(QString()); });
    connect(m_primary, &QPushButton::clicked, this, [this] {
        const QString typed = m_symbol->text().trimmed();
        if (!typed.isEmpty())
            choose(typed);
    });
    connect(m_symbol, &QLineEdit::textChanged, this, [this] { render(); });
    connect(m_symbol, &QLineEdit::returnPressed, m_primary, &QPushButton::click);
    render();
    const auto [first, second] = buttonPair(buttons, m_none, m_primary);
    orderSheetTabs(this, {m_symbol, first, second});
}

void LegendSymbolSheet::render()
{
    const AppLocalizations &l10n = currentLocalizations();
    const QString typed = m_symbol->text().trimmed();
    // The label repeats the trimmed text, the same that the button sends.
    m_primary->setText(typed.isEmpty() ? l10n.legendScanTypeSymbol()
                                       : l10n.legendScanUseCode(typed));
    m_primary->setEnabled(!typed.isEmpty());
}

// Copy, pop, then call, as in LegendRowSheet::choose. `symbol` must not refer into the sheet; here
// it is a local of the lambda or a temporary.
void LegendSymbolSheet::choose(const QString &symbol)
{
    const auto chosen = m_chosen;
    popRoute(this);
    chosen(symbol);
}

} // namespace dazz
