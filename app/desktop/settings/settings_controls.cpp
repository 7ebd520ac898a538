/*
 * Supplies the parts that settings pages are built from: tinted icons, cards with divided rows,
 * pressable rows, drop-down buttons and a plain tile. Painted parts read the applied theme on
 * every paint, while icons and accented titles hold a finished colour and must be redone in
 * changeEvent. A click on a row runs its stored action; a click on a menu control opens a menu
 * built from its current items, and the pick leaves as the chosen signal.
 */
#include "desktop/settings/settings_controls.h"

#include <QApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QStyleOption>
#include <QVBoxLayout>

#include "desktop/settings/brand_glyph.h"
#include "styles/app_theme.h"
#include "styles/icons.h"
#include "styles/settings_colors.h"
#include "styles/style_properties.h"
#include "styles/theme_applier.h"
#include "widgets/desktop_section_heading.h"

using namespace Qt::StringLiterals;

namespace dazz {

namespace {

bool isThemeChange(const QEvent *event)
{
    return event->type() == QEvent::StyleChange || event->type() == QEvent::PaletteChange;
}

// Renders in device pixels: size 20 at ratio 2 makes a 40 x 40 image. A glyph that comes back null
// is replaced by a transparent image, so the painter has a valid target and the icon is blank at
// the right size.
QPixmap svgPixmap(const QString &path, const QColor &color, int size, qreal ratio)
{
    QImage glyph = brandGlyph(path, QSize(size, size) * ratio);
    if (glyph.isNull()) {
        glyph = QImage(QSize(size, size) * ratio, QImage::Format_ARGB32_Premultiplied);
        glyph.fill(Qt::transparent);
    }
    // Set before the painter starts, so that the fill below, given in logical pixels, covers the
    // whole image.
    glyph.setDevicePixelRatio(ratio);
    QPainter painter(&glyph);
    // the glyph's shape in the wanted colour
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(QRectF(0, 0, size, size), color);
    painter.end();
    return QPixmap::fromImage(glyph);
}

} // namespace

// The theme's text colour at 5 % opacity for hover or 10 % for a press, so whatever lies below
// shows through.
QColor settingsWash(const AppTheme &theme, bool pressed)
{
    QColor wash = theme.colors.onSurface;
    wash.setAlphaF(pressed ? 0.10 : 0.05);
    return wash;
}

void PressableButton::keyPressEvent(QKeyEvent *event)
{
    // Enter presses a focused control as Space does
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        && event->modifiers() == Qt::NoModifier) {
        // click() goes through the usual press and release, so handlers connected to clicked need
        // no separate path for the keyboard.
        click();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}

// Takes the family from the application font and changes just size and weight. The controls use it
// both to measure and to paint, which keeps their size hints true to the drawn text.
QFont settingsFont(int pixelSize, int weight)
{
    QFont font = QApplication::font();
    font.setPixelSize(pixelSize);
    font.setWeight(static_cast<QFont::Weight>(weight));
    return font;
}

// The colour is a function of the theme rather than a fixed value, so each redraw can ask for it
// again. redraw() runs last because it needs all three members.
ThemedIcon::ThemedIcon(QString name, int size, ThemeColor color, QWidget *parent)
    : QLabel(parent)
    , m_name(std::move(name))
    , m_size(size)
    , m_color(std::move(color))
{
    setFixedSize(size, size);
    setFocusPolicy(Qt::NoFocus);
    redraw();
}

void ThemedIcon::setIconName(const QString &name)
{
    if (name == m_name)
        return;
    m_name = name;
    redraw();
}

void ThemedIcon::setColor(ThemeColor color)
{
    m_color = std::move(color);
    redraw();
}

QColor ThemedIcon::currentColor() const
{
    return m_color(appliedTheme());
}

void ThemedIcon::changeEvent(QEvent *event)
{
    QLabel::changeEvent(event);
    if (isThemeChange(event))
        redraw();
}

// A name starting with ":/" is a Qt resource path and is rendered as a glyph file; other names are
// looked up as app icons. The ratio is the application's, which is the highest among the screens.
void ThemedIcon::redraw()
{
    const qreal ratio = qGuiApp ? qGuiApp->devicePixelRatio() : 1.0;
    const QColor color = currentColor();
    setPixmap(m_name.startsWith(u":/"_s) ? svgPixmap(m_name, color, m_size, ratio)
                                         : iconPixmap(m_name, color, m_size, ratio));
}

SettingsCard::SettingsCard(QWidget *parent)
    : QFrame(parent)
    , m_layout(new QVBoxLayout(this))
{
    setObjectName(u"settingsCard"_s);
    // One pixel on each side keeps the rows from covering the card's outline.
    m_layout->setContentsMargins(1, 1, 1, 1);
    m_layout->setSpacing(0);
}

// Rebuilds the column but deletes just the dividers and the layout items, not the rows, so the
// same rows can be passed again in another order. A row left out remains a child of the card and
// is not hidden here.
void SettingsCard::setRows(const QList<QWidget *> &rows)
{
    for (QWidget *divider : std::as_const(m_dividers))
        delete divider;
    m_dividers.clear();
    // takeAt gives up ownership of the item, so it is deleted here; the row widget it refers to
    // lives on.
    while (QLayoutItem *item = m_layout->takeAt(0))
        delete item;
    for (qsizetype i = 0; i < rows.size(); ++i) {
        // Dividers go between rows only: three rows get two, and a single row none.
        if (i > 0) {
            auto *divider = new QWidget(this);
            divider->setObjectName(u"settingsDivider"_s);
            setSurface(divider, u"divider"_s);
            divider->setFixedHeight(1);
            m_layout->addWidget(divider);
            m_dividers.append(divider);
        }
        rows.at(i)->setParent(this);
        m_layout->addWidget(rows.at(i));
        // Changing the parent hides a widget, so the row must be shown again. This also shows a
        // row the caller had hidden.
        rows.at(i)->show();
    }
}

void SettingsCard::paintEvent(QPaintEvent *)
{
    const AppTheme &theme = appliedTheme();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // A theme may leave surfaceContainer unset; the card then uses the plain surface colour.
    const QColor fill = theme.colors.surfaceContainer.isValid() ? theme.colors.surfaceContainer
                                                                : theme.colors.surface;
    painter.setPen(QPen(outlineVariantOf(theme), 1));
    painter.setBrush(fill);
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
}

DesktopSectionHeading *settingsHeading(QWidget *parent)
{
    // the space above and below is the column's: the style sheet resets a label's margins
    return new DesktopSectionHeading(QMargins(2, 0, 2, 0), parent);
}

// The trailing widget may be null; otherwise the row becomes its parent and so its owner. The row
// starts without focus and reacts to nothing until setAction gives it something to do.
SettingRow::SettingRow(QString icon, QWidget *trailing, QWidget *parent)
    : PressableButton(parent)
    , m_icon(new ThemedIcon(std::move(icon), 20, mutedOf, this))
    , m_title(new QLabel(this))
    , m_subtitle(new QLabel(this))
    , m_trailing(trailing)
{
    setObjectName(u"settingRow"_s);
    m_title->setObjectName(u"rowTitle"_s);
    setTextRole(m_title, TextRole::BodyMedium);
    setFontWeight(m_title, 500);
    m_title->setWordWrap(true);
    m_subtitle->setObjectName(u"rowSubtitle"_s);
    setTextRole(m_subtitle, TextRole::BodySmall);
    setTone(m_subtitle, Tone::Muted);
    m_subtitle->setWordWrap(true);
    // A hidden label takes no room in the layout, so a row without a subtitle centres its title
    // alone.
    m_subtitle->hide();
    auto *texts = new QVBoxLayout;
    texts->setContentsMargins(0, 0, 0, 0);
    texts->setSpacing(2);
    texts->addWidget(m_title);
    texts->addWidget(m_subtitle);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(16, 12, 16, 12);
    layout->setSpacing(0);
    layout->addWidget(m_icon, 0, Qt::AlignVCenter);
    layout->addSpacing(14);
    layout->addLayout(texts, 1);
    layout->addSpacing(16);
    if (m_trailing) {
        m_trailing->setParent(this);
        layout->addWidget(m_trailing, 0, Qt::AlignVCenter);
    }
    setFocusPolicy(Qt::NoFocus);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
    // Connected once and reads m_action at the time of the click, so setAction can replace or
    // clear the action without reconnecting.
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (m_action)
            m_action();
    });
}

void SettingRow::setTitle(const QString &title)
{
    m_title->setText(title);
    setText(title);
    setAccessibleName(title);
}

// No value hides the line, while an empty string still counts as a subtitle and keeps an empty
// line visible.
void SettingRow::setSubtitle(const std::optional<QString> &subtitle)
{
    m_subtitle->setText(subtitle.value_or(QString()));
    m_subtitle->setVisible(subtitle.has_value());
}

// Tints icon and title alike. No value returns the icon to the muted colour and clears the title's
// sheet, so its text role decides its colour again.
void SettingRow::setAccent(std::optional<ThemeColor> color)
{
    m_accent = std::move(color);
    m_icon->setColor(m_accent ? *m_accent : ThemeColor(mutedOf));
    applyTitleColor();
}

void SettingRow::applyTitleColor()
{
    if (!m_accent) {
        m_title->setStyleSheet(QString());
        return;
    }
    // The sheet holds the colour as computed for the current theme, which is why changeEvent calls
    // this again. An equal sheet is left alone to avoid a needless restyle.
    const QString css = u"color: %1;"_s.arg((*m_accent)(appliedTheme()).name());
    if (m_title->styleSheet() != css)
        m_title->setStyleSheet(css);
}

// An action makes the row interactive as a whole: focus, hand cursor, hover repaints and, in
// paintEvent, the wash and focus ring. An empty function takes all of these away again.
void SettingRow::setAction(std::function<void()> action)
{
    m_action = std::move(action);
    setFocusPolicy(m_action ? Qt::StrongFocus : Qt::NoFocus);
    setCursor(m_action ? Qt::PointingHandCursor : Qt::ArrowCursor);
    setAttribute(Qt::WA_Hover, static_cast<bool>(m_action));
    update();
}

QSize SettingRow::sizeHint() const
{
    return layout()->sizeHint();
}

QSize SettingRow::minimumSizeHint() const
{
    return layout()->minimumSize();
}

void SettingRow::paintEvent(QPaintEvent *)
{
    if (!m_action)
        return;
    const AppTheme &theme = appliedTheme();
    QPainter painter(this);
    if (isDown() || underMouse())
        painter.fillRect(rect(), settingsWash(theme, isDown()));
    if (hasFocus()) {
        painter.setRenderHint(QPainter::Antialiasing);
        // A 2-px pen on a box inset by 2 draws the ring between 1 and 3 px from the edge, clear of
        // the row's border.
        painter.setPen(QPen(theme.colors.primary, 2));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(QRectF(rect()).adjusted(2, 2, -2, -2), 8, 8);
    }
}

// Only the accented title needs work here, since the icon follows theme changes by itself.
void SettingRow::changeEvent(QEvent *event)
{
    PressableButton::changeEvent(event);
    if (isThemeChange(event) && m_accent)
        applyTitleColor();
}

ControlFace::ControlFace(QWidget *parent)
    : PressableButton(parent)
{
    setObjectName(u"controlFace"_s);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_Hover);
    setFixedHeight(32);
}

void ControlFace::setLabel(const QString &label)
{
    setText(label);
    setAccessibleName(label);
    // The width hint depends on the label, so the surrounding layout must ask for it again.
    updateGeometry();
    update();
}

// Margin, label, gap, arrow and margin: a 60-px label gives 11 + 60 + 4 + 18 + 11 = 104.
// paintEvent repeats these numbers, so they must change together.
QSize ControlFace::sizeHint() const
{
    const QFont font = settingsFont(appliedTheme().text.bodySmall.pixelSize, 500);
    const int textWidth = QFontMetrics(font).horizontalAdvance(text());
    return {11 + textWidth + 4 + 18 + 11, 32};
}

void ControlFace::paintEvent(QPaintEvent *)
{
    const AppTheme &theme = appliedTheme();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setPen(QPen(hasFocus() ? theme.colors.primary : outlineVariantOf(theme), 1));
    painter.setBrush(underMouse() || isDown() ? settingsWash(theme, isDown())
                                              : QColor(Qt::transparent));
    painter.drawRoundedRect(box, 7, 7);
    painter.setFont(settingsFont(theme.text.bodySmall.pixelSize, 500));
    painter.setPen(theme.colors.onSurface);
    // Leaves out the left margin and, on the right, margin, arrow and gap: at width 104 this is
    // 104 - 11 - 33 = 60 px, just what sizeHint allowed for the label.
    const QRect textRect = rect().adjusted(11, 0, -(11 + 18 + 4), 0);
    painter.drawText(textRect, Qt::AlignVCenter | Qt::AlignLeft, text());
    const qreal ratio = devicePixelRatioF();
    painter.drawPixmap(width() - 11 - 18,
                       (height() - 18) / 2,
                       iconPixmap(u"arrow_drop_down"_s, mutedOf(theme), 18, ratio));
}

MenuControl::MenuControl(QWidget *parent)
    : ControlFace(parent)
{
    setObjectName(u"menuControl"_s);
    connect(this, &QAbstractButton::clicked, this, &MenuControl::openMenu);
}

// Takes effect at the next opening; a menu already on screen keeps its entries.
void MenuControl::setItems(const QList<QPair<QString, QString>> &items)
{
    m_items = items;
}

// Builds a new menu for each click, so it shows the latest items. One left from an earlier click
// is deleted first, and a menu that closes deletes itself.
void MenuControl::openMenu()
{
    delete m_menu;
    m_menu = new QMenu(this);
    m_menu->setObjectName(u"controlMenu"_s);
    m_menu->setAttribute(Qt::WA_DeleteOnClose);
    // 48-px items, as the app's other menus
    m_menu->setStyleSheet(u"QMenu::item { padding: 14px 24px 14px 16px; }"_s);
    for (const auto &[value, label] : std::as_const(m_items)) {
        QAction *action = m_menu->addAction(label);
        // Sends the value and not the translated label, so receivers do not depend on the
        // language. The lambda keeps its own copy because the loop variable is gone by then.
        // Dismissing the menu emits nothing.
        connect(action, &QAction::triggered, this, [this, value = value] { Q_EMIT chosen(value); });
    }
    // popup() returns at once, unlike exec(), so the pick arrives later through the signal. The
    // menu opens at the control's bottom left corner.
    m_menu->popup(mapToGlobal(QPoint(0, height())));
}

ThemedIcon *settingsChevron(bool external, QWidget *parent)
{
    return external ? new ThemedIcon(u"open_in_new"_s, 16, outlineOf, parent)
                    : new ThemedIcon(u"chevron_right"_s, 20, outlineOf, parent);
}

// Adding the content to the layout makes the tile its parent, so the tile deletes it. The content
// must not be null.
SettingsTile::SettingsTile(QWidget *content, QWidget *parent)
    : QFrame(parent)
{
    setObjectName(u"settingsTile"_s);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(content);
}

void SettingsTile::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), settingsTileColor(appliedTheme().colors.brightness));
}

} // namespace dazz
