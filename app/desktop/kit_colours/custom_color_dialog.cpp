/*
 * Lets the user enter or change a custom colour: a code, a name and a shade. The dialog keeps the
 * chosen shade in m_color and shows it in the well; a click on the well opens the palette picker
 * as a second overlay, whose signals bring the shade back or just close it. Nothing reaches the
 * repository until save, which needs a code. Both widgets live in overlay routes and close by
 * popping their route. Most of the rest is keyboard handling, since tool buttons don't react to
 * Enter by themselves.
 */
#include "desktop/kit_colours/custom_color_dialog.h"

#include <algorithm>

#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "l10n/app_localizations.h"
#include "l10n/locale_service.h"
#include "overlays/desktop_overlays.h"
#include "overlays/overlay_layer.h"
#include "overlays/overlay_route.h"
#include "repos/custom_colors_repository.h"
#include "styles/color_contrast.h"
#include "styles/icons.h"
#include "styles/project_colors_palette.h"
#include "styles/style_properties.h"
#include "styles/theme_applier.h"
#include "utils/error.h"
#include "utils/logger.h"

using namespace Qt::StringLiterals;

namespace dazz {
namespace {

constexpr int kWell = 88;
constexpr int kSwatch = 26;
constexpr QSize kCustomColorMaxSize{440, 600};
constexpr QSize kPaletteSize{420, 720};

// The focus border is never thinner than the normal one: width 1 becomes 2 with focus, width 3
// stays 3.
QString swatchStyle(const QColor &fill, const QColor &border, int width, int radius)
{
    // the keyboard's place: the primary colour, at least 2 px wide
    return u"QToolButton { background: %1; border: %2px solid %3; border-radius: %4px; }"
           u" QToolButton:focus { border: %5px solid %6; }"_s.arg(
               fill.name(QColor::HexArgb),
               QString::number(width),
               border.name(QColor::HexArgb),
               QString::number(radius),
               QString::number(std::max(width, 2)),
               appliedTheme().colors.primary.name(QColor::HexArgb));
}

bool isPlainEnter(const QKeyEvent *event)
{
    // The or with KeypadModifier lets exactly two cases through: no modifier at all, or the
    // keypad's alone. Shift+Enter leaves the Shift bit set and fails.
    return (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
           && (event->modifiers() | Qt::KeypadModifier) == Qt::KeypadModifier;
}

QLabel *fieldLabel(const QString &text)
{
    auto *label = new QLabel(text);
    setTextRole(label, TextRole::LabelSmall);
    setTone(label, Tone::Muted);
    return label;
}

} // namespace

// `existing` decides the mode for good: empty adds a new colour, set edits that one. It is moved
// from here, so everything after reads m_existing.
CustomColorDialog::CustomColorDialog(CustomColorsRepository &repository,
                                     std::optional<ColorCodeItem> existing,
                                     LocaleService &locale,
                                     QWidget *parent)
    : QWidget(parent)
    , m_repository(repository)
    , m_existing(std::move(existing))
    , m_locale(locale)
    , m_color(m_existing ? m_existing->color : std::nullopt)
    , m_code(new QLineEdit(this))
    , m_name(new QLineEdit(this))
    , m_codeError(new QLabel(this))
    , m_well(new QToolButton(this))
{
    const AppLocalizations &l10n = m_locale.localizations();
    setObjectName(u"customColorDialog"_s);
    m_code->setObjectName(u"customColorCode"_s);
    m_name->setObjectName(u"customColorName"_s);
    m_codeError->setObjectName(u"customColorCodeError"_s);
    m_well->setObjectName(u"customColorWell"_s);
    if (m_existing) {
        m_code->setText(m_existing->colorCode.value_or(QString()));
        m_name->setText(m_existing->colorName.value_or(QString()));
    }
    m_code->setInputMethodHints(Qt::ImhUppercaseOnly);
    m_codeError->setText(l10n.pleaseEnterColorCode());
    setTone(m_codeError, Tone::Error);
    setTextRole(m_codeError, TextRole::BodySmall);
    // Hidden until save finds the code empty.
    m_codeError->hide();
    m_well->setFixedSize(kWell, kWell);
    setMinimumWidth(kCustomColorMaxSize.width() - 20);
    m_well->setToolTip(l10n.pickAColor());
    m_well->setAccessibleName(l10n.pickAColor());

    auto *title = new QLabel(m_existing ? l10n.editCustomColorTitle() : l10n.newCustomColor());
    setTextRole(title, TextRole::TitleMedium);
    setFontWeight(title, 600);
    auto *fields = new QVBoxLayout;
    fields->setSpacing(4);
    fields->addWidget(fieldLabel(l10n.colorCode()));
    fields->addWidget(m_code);
    fields->addWidget(m_codeError);
    fields->addSpacing(8);
    fields->addWidget(fieldLabel(l10n.colorName()));
    fields->addWidget(m_name);
    auto *row = new QHBoxLayout;
    row->setSpacing(16);
    row->addLayout(fields, 1);
    row->addWidget(m_well, 0, Qt::AlignTop);
    auto *cancel = new QPushButton(l10n.cancel());
    cancel->setObjectName(u"customColorCancel"_s);
    setButtonVariant(cancel, ButtonVariant::Text);
    auto *save = new QPushButton(m_existing ? l10n.save() : l10n.add());
    save->setObjectName(u"customColorSave"_s);
    setButtonVariant(save, ButtonVariant::Primary);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(cancel);
    buttons->addWidget(save);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(24, 22, 24, 20);
    column->setSpacing(16);
    column->addWidget(title);
    column->addLayout(row);
    column->addLayout(buttons);

    // textEdited fires for the user's typing only, not for setText, so the error goes as soon as
    // the user starts to mend the code.
    connect(m_code, &QLineEdit::textEdited, this, [this] { m_codeError->hide(); });
    // Enter in a field reaches keyPressEvent: the fields leave it to their parent
    connect(save, &QPushButton::clicked, this, &CustomColorDialog::save);
    connect(cancel, &QPushButton::clicked, this, &CustomColorDialog::close);
    connect(m_well, &QToolButton::clicked, this, [this] { pickSwatch(); });
    renderWell();
    m_code->setFocus();
}

// Gets the keys that the focused child left alone. The order matters: the well is asked before the
// general Enter, or Enter on the well would save instead of opening the palette. Enter with a
// modifier fails isPlainEnter and so saves even there.
void CustomColorDialog::keyPressEvent(QKeyEvent *event)
{
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (event->key() == Qt::Key_Escape)
        close();
    else if (m_well->hasFocus() && isPlainEnter(event))
        m_well->click(); // a tool button leaves Enter to its parent
    else if (enter)
        save();
    else
        QWidget::keyPressEvent(event);
}

// The way to change the shade after construction: it keeps m_color and the well in step. An empty
// value means a colour without a shade.
void CustomColorDialog::choose(std::optional<std::uint32_t> color)
{
    m_color = color;
    renderWell();
}

void CustomColorDialog::renderWell()
{
    const ColorScheme &scheme = appliedTheme().colors;
    // Without a shade the well takes a surface colour of the theme; this is only for show and
    // m_color stays empty.
    const QColor fill = m_color ? QColor::fromRgba(*m_color) : scheme.surfaceContainerHighest;
    m_well->setStyleSheet(swatchStyle(fill, scheme.outlineVariant, 1, 8));
    QColor pipette = scheme.onSurfaceVariant;
    // The icon has to stand out from any shade: dark on light fills, light on dark ones. White has
    // luminance 1 and gets the black icon at 138/255, about 54 % opaque; black has 0 and gets the
    // white one at about 70 %.
    if (m_color)
        pipette = relativeLuminance(fill) > 0.5 ? QColor(0, 0, 0, 138) : QColor(255, 255, 255, 178);
    m_well->setIcon(QIcon(iconPixmap(u"colorize"_s, pipette, 20, devicePixelRatioF())));
    m_well->setIconSize(QSize(20, 20));
}

void CustomColorDialog::save()
{
    // Trimmed first, so a code of spaces counts as empty and the dialog stays open with the error
    // shown. An empty name or a missing shade doesn't stop the save.
    const QString code = m_code->text().trimmed();
    if (code.isEmpty()) {
        m_codeError->show();
        m_code->setFocus();
        return;
    }
    const QString name = m_name->text().trimmed();
    if (!m_existing) {
        m_repository.addNewCustomColor(m_color, code, name);
    } else {
        try {
            // The id comes from the colour the dialog was opened with; code, name and shade are
            // all replaced by what the dialog holds now.
            m_repository.updateCustomColor(m_color, code, m_existing->colorId, name);
        } catch (const Error &e) {
            // deleted elsewhere meanwhile: nothing was stored, the dialog stays
            logger().warning(
                u"custom colour not updated: id=%1: %2"_s.arg(m_existing->colorId, e.message()));
            return;
        }
    }
    // Reached only once the repository call has returned without an error, so what was typed isn't
    // lost on a failed update.
    close();
}

void CustomColorDialog::close()
{
    // Closing means popping the route around the dialog; outside a route this does nothing.
    if (OverlayRoute *route = OverlayRoute::of(this))
        route->pop();
}

// Opens the palette over this dialog and returns its route, or null when there is no overlay layer
// to show it in.
OverlayRoute *CustomColorDialog::pickSwatch()
{
    OverlayLayer *layer = OverlayLayer::nearest(this);
    if (!layer)
        return nullptr;
    // The default is only the picker's starting mark. A cancel leaves m_color empty if it was
    // empty before.
    auto *picker = new MaterialPalettePicker(m_color.value_or(kDefaultPickedColor), m_locale);
    QFrame *frame = overlaySurface(u"materialPaletteDialog"_s, u"pageDialog"_s, picker);
    OverlayRoute *route =
        pushDialogOverlay(*layer, u"Pick Color"_s, BarrierRule::Dismiss, frame, kPaletteSize, 24);
    // The callbacks hold guarded pointers, so each checks whether the dialog and the route still
    // exist before using them.
    QPointer<CustomColorDialog> self(this);
    QPointer<OverlayRoute> shown(route);
    connect(picker, &MaterialPalettePicker::picked, this, [self, shown](std::uint32_t color) {
        // The shade is taken over first and the route popped after, since the pop ends the picker
        // that is sending this signal.
        if (self)
            self->choose(color);
        if (shown)
            shown->pop();
    });
    connect(picker, &MaterialPalettePicker::cancelled, this, [shown] {
        if (shown)
            shown->pop();
    });
    return route;
}

MaterialPalettePicker::MaterialPalettePicker(std::uint32_t current,
                                             LocaleService &locale,
                                             QWidget *parent)
    : QWidget(parent)
{
    const AppLocalizations &l10n = locale.localizations();
    const ColorScheme &scheme = appliedTheme().colors;
    setObjectName(u"materialPalette"_s);
    auto *title = new QLabel(l10n.pickAColor());
    setTextRole(title, TextRole::TitleMedium);
    setFontWeight(title, 600);
    // the colour the dialog holds now, marked, above the palette it may not be part of
    auto *currentSwatch = new QToolButton;
    currentSwatch->setObjectName(u"currentSwatch"_s);
    currentSwatch->setFixedSize(kSwatch * 2, kSwatch);
    currentSwatch->setCheckable(true);
    currentSwatch->setChecked(true);
    currentSwatch->setProperty("argb", QVariant::fromValue(current));
    currentSwatch->setStyleSheet(
        swatchStyle(QColor::fromRgba(current), scheme.onSurface, 3, kSwatch / 2));
    // Picks the colour already held, so the user can confirm it, also when it isn't part of the
    // palette below.
    connect(
        currentSwatch, &QToolButton::clicked, this, [this, current] { Q_EMIT picked(current); });
    // The filter makes Enter click this swatch too; it isn't in m_swatches, so arrows get no
    // special handling here.
    currentSwatch->installEventFilter(this);
    auto *grid = new QGridLayout;
    grid->setSpacing(4);
    const auto &rows = materialPalette();
    QToolButton *entry = nullptr;
    for (int r = 0; r < int(rows.size()); ++r) {
        // One list per hue, so m_swatches[hue][shade] matches the palette's own order; eventFilter
        // and moveFocus rely on it.
        m_swatches.append(QList<QToolButton *>());
        for (int s = 0; s < kMaterialShades; ++s) {
            const std::uint32_t argb = rows[std::size_t(r)][std::size_t(s)];
            auto *button = new QToolButton;
            // The colour as eight hex digits, padded with zeros: 0xff00000a gives
            // "swatch_ff00000a". swatch() builds the same name to find the button, so the two
            // formats must stay alike.
            button->setObjectName(u"swatch_%1"_s.arg(argb, 8, 16, QLatin1Char('0')));
            button->setFixedSize(kSwatch, kSwatch);
            const bool marked = argb == current;
            button->setStyleSheet(swatchStyle(QColor::fromRgba(argb),
                                              marked ? scheme.onSurface : scheme.outlineVariant,
                                              marked ? 3 : 1,
                                              kSwatch / 2));
            button->setCheckable(true);
            button->setChecked(marked);
            // All swatches start outside the Tab order, so Tab doesn't have to walk through the
            // whole palette; one is let back in after the loop.
            button->setFocusPolicy(Qt::NoFocus);
            button->installEventFilter(this);
            connect(button, &QToolButton::clicked, this, [this, argb] { Q_EMIT picked(argb); });
            // The grid takes row before column, so the shade comes first: hue 2, shade 5 lands in
            // row 5, column 2.
            grid->addWidget(button, s, r);
            m_swatches.last().append(button);
            // The first swatch is the fallback and a marked one replaces it, so Tab enters at the
            // current colour when the palette has it.
            if (marked || !entry)
                entry = button;
        }
    }
    // Needs at least one swatch in the palette, or `entry` would still be null.
    entry->setFocusPolicy(Qt::TabFocus);
    auto *cancel = new QPushButton(l10n.cancel());
    cancel->setObjectName(u"paletteCancel"_s);
    setButtonVariant(cancel, ButtonVariant::Text);
    connect(cancel, &QPushButton::clicked, this, &MaterialPalettePicker::cancelled);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(20, 18, 20, 16);
    column->setSpacing(12);
    auto *head = new QHBoxLayout;
    head->addWidget(title, 1);
    head->addWidget(currentSwatch);
    column->addLayout(head);
    column->addLayout(grid);
    column->addWidget(cancel, 0, Qt::AlignRight);
}

bool MaterialPalettePicker::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress)
        return QWidget::eventFilter(watched, event);
    // The cast holds because the constructor installs this filter on tool buttons only. Installing
    // it on another kind of widget would break it.
    auto *button = static_cast<QToolButton *>(watched);
    const auto *key = static_cast<QKeyEvent *>(event);
    if (isPlainEnter(key)) {
        button->click(); // tool buttons take Space only
        // Taken here, so Enter doesn't travel on to a parent.
        return true;
    }
    const bool arrow = key->key() == Qt::Key_Left || key->key() == Qt::Key_Right
                       || key->key() == Qt::Key_Up || key->key() == Qt::Key_Down;
    if (!arrow || key->modifiers() != Qt::NoModifier)
        return QWidget::eventFilter(watched, event);
    // Finds the button's place by searching the lists; a button that isn't in them keeps its usual
    // key handling.
    for (int hue = 0; hue < m_swatches.size(); ++hue) {
        if (const int shade = int(m_swatches[hue].indexOf(button)); shade >= 0) {
            moveFocus(hue, shade, key->key());
            // Also returned at the edge of the palette, where moveFocus does nothing, so the arrow
            // doesn't fall back to Qt's own focus movement.
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void MaterialPalettePicker::moveFocus(int hue, int shade, int key)
{
    // hues run across, shades down
    int toHue = hue;
    int toShade = shade;
    if (key == Qt::Key_Left)
        --toHue;
    else if (key == Qt::Key_Right)
        ++toHue;
    else if (key == Qt::Key_Up)
        --toShade;
    else if (key == Qt::Key_Down)
        ++toShade;
    // There is no wrapping: Left on hue 0 gives -1 and nothing moves. The hue is checked first
    // because m_swatches[toHue] is read for the shade's limit.
    if (toHue < 0 || toHue >= m_swatches.size() || toShade < 0
        || toShade >= m_swatches[toHue].size())
        return;
    QToolButton *from = m_swatches[hue][shade];
    QToolButton *to = m_swatches[toHue][toShade];
    // the one stop of Tab moves along
    to->setFocusPolicy(Qt::TabFocus);
    to->setFocus(Qt::TabFocusReason);
    // Last, so the old swatch leaves the Tab order only after the focus has moved on.
    from->setFocusPolicy(Qt::NoFocus);
}

// Null when the palette has no such colour.
QToolButton *MaterialPalettePicker::swatch(std::uint32_t color) const
{
    return findChild<QToolButton *>(u"swatch_%1"_s.arg(color, 8, 16, QLatin1Char('0')));
}

OverlayRoute *showDesktopCustomColorDialog(QWidget *from,
                                           CustomColorsRepository &repository,
                                           std::optional<ColorCodeItem> existing,
                                           LocaleService &locale)
{
    // Checked before the dialog is made, so without a layer no widget is created that nobody would
    // own.
    OverlayLayer *layer = from ? OverlayLayer::nearest(from) : nullptr;
    if (!layer)
        return nullptr;
    auto *dialog = new CustomColorDialog(repository, std::move(existing), locale);
    QFrame *frame = overlaySurface(u"customColorDialogFrame"_s, u"pageDialog"_s, dialog);
    OverlayRoute *route = pushDialogOverlay(*layer,
                                            u"Custom Color"_s,
                                            BarrierRule::Dismiss,
                                            frame,
                                            kCustomColorMaxSize,
                                            kPageDialogInset);
    // Found by the name the constructor gives the code field; the result is used without a check,
    // so the name must stay the same in both places.
    dialog->findChild<QLineEdit *>(u"customColorCode"_s)->setFocus();
    return route;
}

} // namespace dazz
