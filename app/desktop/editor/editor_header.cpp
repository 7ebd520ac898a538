/*
 * Draws the editor's top bar, with titles, error texts and the cancel and save buttons, and its
 * bottom bar with the delete button. Neither bar decides anything: the owner passes in finished
 * texts through the setters. The two top buttons paint themselves, a label followed by a fainter
 * shortcut hint, and their sizeHint and paintEvent must measure with the same fonts and gaps or
 * the text won't fit.
 */
#include "desktop/editor/editor_header.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include "styles/app_theme.h"
#include "styles/icons.h"
#include "styles/style_properties.h"
#include "styles/theme_applier.h"
#include "widgets/desktop_shortcut.h"

using namespace Qt::StringLiterals;

namespace dazz {

namespace {

// Three pixels smaller than the base but never under 9: 14 gives 11, and 11 gives 9 rather than 8.
// A font sized in points reports a pixel size of -1, and then 10 is used.
QFont hintFont(const QFont &base)
{
    QFont font = base;
    font.setPixelSize(std::max(9, base.pixelSize() > 0 ? base.pixelSize() - 3 : 10));
    font.setWeight(QFont::Normal);
    return font;
}

// Shared by measuring and painting, so the bolder, wider text gets the room it needs.
QFont labelFontOf(const QFont &base)
{
    QFont font = base;
    font.setWeight(QFont::DemiBold);
    return font;
}

} // namespace

ShortcutButton::ShortcutButton(bool primary, QString hint, QWidget *parent)
    : QPushButton(parent)
    , m_hint(std::move(hint))
    , m_primary(primary)
{
    setButtonVariant(this, primary ? ButtonVariant::Primary : ButtonVariant::Outlined);
    setCursor(Qt::PointingHandCursor);
}

void ShortcutButton::setLabel(const QString &label)
{
    m_label = label;
    setText(label); // painted by us; kept for accessibility and lookups
    setAccessibleName(label);
    setToolTip(label + u"  "_s + m_hint);
    // The preferred width depends on the label, so the layout has to ask sizeHint again before the
    // repaint.
    updateGeometry();
    update();
}

// Side margins of 16 and a gap of 8 surround the two texts: a label 40 wide and a hint 20 wide
// give 16 + 40 + 8 + 20 + 16 = 100. The height is at least 34; a label 20 high gives 36.
QSize ShortcutButton::sizeHint() const
{
    const QFontMetrics label(labelFontOf(font()));
    const QFontMetrics hint(hintFont(font()));
    return {16 + label.horizontalAdvance(m_label) + 8 + hint.horizontalAdvance(m_hint) + 16,
            std::max(34, label.height() + 16)};
}

// Replaces QPushButton's painting entirely, so focus, hover, pressed and disabled looks exist only
// where they are drawn here.
void ShortcutButton::paintEvent(QPaintEvent *)
{
    const AppTheme &theme = appliedTheme();
    const ColorScheme &c = theme.colors;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The half-pixel inset centres a one-pixel outline on the pixel grid, which keeps it sharp and
    // inside the widget.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const qreal radius = theme.elevatedButton.cornerRadius;
    QColor ink = m_primary ? theme.elevatedButton.foreground : c.primary;
    if (m_primary) {
        // The filled button has no outline until it gains focus.
        painter.setPen(hasFocus() ? QPen(c.onSurface, 2) : Qt::NoPen);
        painter.setBrush(isEnabled() ? theme.elevatedButton.background
                                     : theme.elevatedButton.disabledBackground);
        if (!isEnabled())
            ink = theme.elevatedButton.disabledForeground;
    } else {
        painter.setPen(QPen(hasFocus() ? c.primary : theme.input.enabledBorder, 1));
        painter.setBrush(underMouse() || isDown() ? c.surfaceContainerHighest : Qt::transparent);
    }
    painter.drawRoundedRect(box, radius, radius);
    const QFont labelFont = labelFontOf(font());
    const QFontMetrics labelMetrics(labelFont);
    const QFont small = hintFont(font());
    const QFontMetrics hintMetrics(small);
    const int content =
        labelMetrics.horizontalAdvance(m_label) + 8 + hintMetrics.horizontalAdvance(m_hint);
    // Centres label, gap and hint as one block. At a width of 100 with texts of 40 and 20, the
    // content is 68, so the label starts at 16 and the hint at 64.
    int x = (width() - content) / 2;
    painter.setPen(ink);
    painter.setFont(labelFont);
    // The few extra pixels of width keep the last glyph from being clipped; they don't move the
    // hint.
    painter.drawText(QRect(x, 0, labelMetrics.horizontalAdvance(m_label) + 4, height()),
                     Qt::AlignVCenter | Qt::AlignLeft,
                     m_label);
    x += labelMetrics.horizontalAdvance(m_label) + 8;
    // Derived from the label's ink, so the hint follows the primary button's disabled colour as
    // well.
    QColor faint = ink;
    faint.setAlphaF(0.7F);
    painter.setPen(faint);
    painter.setFont(small);
    painter.drawText(QRect(x, 0, hintMetrics.horizontalAdvance(m_hint) + 2, height()),
                     Qt::AlignVCenter | Qt::AlignLeft,
                     m_hint);
}

EditorHeader::EditorHeader(QWidget *parent)
    : QWidget(parent)
    , m_title(new QLabel(this))
    , m_subtitle(new QLabel(this))
    , m_error(new QLabel(this))
    , m_reason(new QLabel(this))
    , m_cancel(new ShortcutButton(false, u"esc"_s, this))
    , m_save(new ShortcutButton(true, desktopShortcutHint(u'S'), this))
{
    setObjectName(u"editorHeader"_s);
    m_title->setObjectName(u"editorTitle"_s);
    m_subtitle->setObjectName(u"editorSubtitle"_s);
    m_error->setObjectName(u"editorError"_s);
    m_reason->setObjectName(u"editorErrorReason"_s);
    m_cancel->setObjectName(u"cancelButton"_s);
    m_save->setObjectName(u"saveButton"_s);
    setTextRole(m_title, TextRole::TitleMedium);
    setFontWeight(m_title, 600);
    setTone(m_subtitle, Tone::Muted);
    setTone(m_error, Tone::Error);
    setFontWeight(m_error, 600);
    setTone(m_reason, Tone::Muted);
    setTextRole(m_reason, TextRole::BodySmall);
    for (QLabel *label : {m_subtitle, m_error, m_reason})
        label->setTextInteractionFlags(Qt::NoTextInteraction);
    m_error->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_reason->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // A long reason wraps within 360 pixels and grows downwards instead of taking width from the
    // titles.
    m_reason->setWordWrap(true);
    m_reason->setMaximumWidth(360);

    auto *errors = new QVBoxLayout;
    errors->setSpacing(0);
    errors->addWidget(m_error);
    errors->addWidget(m_reason);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(24, 12, 20, 12);
    row->setSpacing(10);
    row->addWidget(m_title);
    row->addWidget(m_subtitle, 0, Qt::AlignVCenter);
    // The stretch takes the spare width, holding the titles at one end and the errors and buttons
    // at the other.
    row->addStretch(1);
    row->addLayout(errors);
    row->addSpacing(6);
    row->addWidget(m_cancel);
    row->addWidget(m_save);
    // Starts with both error labels hidden, through the same path that later clears an error.
    setError(std::nullopt, std::nullopt);
}

void EditorHeader::setTitles(const QString &title, const QString &subtitle)
{
    m_title->setText(title);
    m_subtitle->setText(subtitle);
    // A hidden label is left out of the layout, so an empty subtitle leaves no gap behind.
    m_subtitle->setVisible(!subtitle.isEmpty());
}

void EditorHeader::setError(const std::optional<QString> &error,
                            const std::optional<QString> &reason)
{
    m_error->setVisible(error.has_value());
    m_error->setText(error.value_or(QString()));
    // A reason appears only together with an error; given alone it stays hidden. Missing values
    // also empty the labels, so no old text lingers.
    m_reason->setVisible(error && reason);
    m_reason->setText(reason.value_or(QString()));
}

// The constructor sets no labels, so this has to be called before the buttons show more than their
// hints.
void EditorHeader::setButtonLabels(const QString &cancel, const QString &save)
{
    m_cancel->setLabel(cancel);
    m_save->setLabel(save);
}

EditorFooter::EditorFooter(QWidget *parent)
    : QWidget(parent)
    , m_delete(new QPushButton(this))
{
    setObjectName(u"editorFooter"_s);
    m_delete->setObjectName(u"deleteButton"_s);
    setButtonVariant(m_delete, ButtonVariant::Text);
    setTone(m_delete, Tone::Error);
    m_delete->setIcon(icon(u"delete"_s, Tone::Error, 18));
    m_delete->setCursor(Qt::PointingHandCursor);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(20, 8, 20, 8);
    row->addWidget(m_delete);
    row->addStretch(1);
}

void EditorFooter::setLabel(const QString &deleteLabel)
{
    // The ellipsis is the usual sign that a question follows before anything happens; the
    // accessible name leaves it out.
    m_delete->setText(deleteLabel + u"…"_s);
    m_delete->setAccessibleName(deleteLabel);
}

} // namespace dazz
