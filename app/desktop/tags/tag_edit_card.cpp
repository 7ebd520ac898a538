/*
 * Builds a scrolling card for editing one tag, with the colour lines it lists and the length
 * limits of its two text fields. Data comes in through render(), and what the person does goes out
 * as signals; the card itself saves nothing. The fields are filled once and then belong to the
 * person typing, while the error, the kit count and the marked colour are set again at each render
 * with a tag. A chosen colour therefore shows as current only after the owner renders the changed
 * tag.
 */
#include "desktop/tags/tag_edit_card.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTextBlock>
#include <QVBoxLayout>

#include "blocs/tags_manager_state.h"
#include "l10n/app_localizations.h"
#include "l10n/locale_service.h"
#include "overlays/desktop_overlays.h"
#include "styles/icons.h"
#include "styles/style_properties.h"
#include "styles/tag_tones.h"
#include "styles/theme_applier.h"
#include "widgets/elided_label.h"
#include "widgets/tag_chips.h"

using namespace Qt::StringLiterals;

namespace dazz {

namespace {

constexpr int kCardWidth = 224;
constexpr int kLineHeight = 28;

bool isDark()
{
    return appliedTheme().colors.brightness == Brightness::Dark;
}

// Plain text format keeps Qt from reading markup in a text as rich text.
QLabel *smallLabel(QWidget *parent, int pixels = 11)
{
    auto *label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setFont(sizedFont(label->font(), pixels));
    setTone(label, Tone::Muted);
    return label;
}

// Sets both roles because labels draw their text with WindowText and buttons with ButtonText.
void setInk(QWidget *widget, const QColor &color)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, color);
    palette.setColor(QPalette::ButtonText, color);
    widget->setPalette(palette);
}

} // namespace

// The limit is held by reference, so it must outlive the field. The field is also the connection's
// context, so the handler ends with it.
void limitTagInput(QLineEdit *field, const TextInputLimit &limit)
{
    QObject::connect(field, &QLineEdit::textChanged, field, [field, &limit](const QString &text) {
        const QString kept = limit.limited(text);
        if (kept != text) {
            const QSignalBlocker quiet(field);
            field->setText(kept);
            field->setCursorPosition(int(kept.size()));
            Q_EMIT field->textEdited(kept);
        }
    });
}

// As with the line edit, the limit must outlive the field. The handler is tied to the document the
// field has now; a document set later would not be limited.
void limitTagInput(QPlainTextEdit *field, const TextInputLimit &limit)
{
    // a plain text edit takes no validator: the text is cut after each change instead
    QObject::connect(
        field->document(), &QTextDocument::contentsChange, field, [field, &limit](int, int, int) {
            const QString text = field->toPlainText();
            // The setPlainText() below changes the document and so runs this handler again. That
            // pass must find nothing to cut, which ends the recursion, so limited() has to leave
            // its own result unchanged.
            const QString kept = limit.limited(text);
            if (kept == text)
                return;
            // Replaces the whole text, which also clears the field's undo history.
            field->setPlainText(kept);
            // a replaced text puts the caret first once the change that led here ends
            QMetaObject::invokeMethod(
                field,
                [field] {
                    // Runs from the event loop, after the change is over. With the field as
                    // context, the call is dropped if the field is gone by then.
                    QTextCursor end = field->textCursor();
                    end.movePosition(QTextCursor::End);
                    field->setTextCursor(end);
                },
                Qt::QueuedConnection);
        });
}

TagColorLine::TagColorLine(TagColor color, QWidget *parent)
    : QWidget(parent)
    , m_color(color)
{
    setObjectName(u"tagColor_"_s + storedName(color));
    // Makes Qt repaint the line when the pointer enters or leaves, which the underMouse() tint in
    // paintEvent() relies on.
    setAttribute(Qt::WA_Hover);
    setCursor(Qt::PointingHandCursor);
    setFixedHeight(kLineHeight);
}

void TagColorLine::setName(const QString &name)
{
    // The name is painted by hand, so assistive tools learn it only through the accessible name,
    // and a change needs its own repaint.
    m_name = name;
    setAccessibleName(name);
    update();
}

void TagColorLine::setCurrent(bool current)
{
    m_current = current;
    update();
}

QSize TagColorLine::sizeHint() const
{
    // The card's width less the body's side margins of 8 each: 224 - 16 = 208.
    return {kCardWidth - 16, kLineHeight};
}

void TagColorLine::paintEvent(QPaintEvent *)
{
    const AppTheme &theme = appliedTheme();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (m_current || underMouse()) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(theme.colors.surfaceContainerLow);
        painter.drawRoundedRect(QRectF(rect()), 5, 5);
    }
    const TagTones tones = TagTones::of(m_color, theme.colors.brightness);
    painter.setPen(QPen(tagSwatchBorderColor(theme.colors.brightness), 1));
    painter.setBrush(tones.background);
    const QRectF swatch(6.5, (height() - 18) / 2.0 + 0.5, 17, 17);
    painter.drawRoundedRect(swatch, 4, 4);
    // The name starts at 6 + 18 + 9 = 33, past the swatch. At a width of 208 it gets 208 - 33 - 6
    // = 169 pixels, or 149 when the check takes its 20; a longer name is elided.
    const int textLeft = 6 + 18 + 9;
    const int checkWidth = m_current ? 14 + 6 : 0;
    const QFont font = sizedFont(this->font(), 12);
    painter.setFont(font);
    painter.setPen(theme.colors.onSurface);
    const QRect text(textLeft, 0, width() - textLeft - checkWidth - 6, height());
    painter.drawText(text,
                     Qt::AlignLeft | Qt::AlignVCenter,
                     QFontMetrics(font).elidedText(m_name, Qt::ElideRight, text.width()));
    // At a width of 208 the check starts at 188, 6 pixels after the end of the name's space at
    // 182.
    if (m_current)
        painter.drawPixmap(QPoint(width() - 6 - 14, (height() - 14) / 2),
                           iconPixmap(u"check"_s, theme.colors.onSurface, 14, devicePixelRatioF()));
}

void TagColorLine::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
        Q_EMIT clicked();
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

// The order matters: TagEditCard::colorLine() uses a colour's enum value as an index into this
// list. The lines get a parent but no layout, which is left to the caller.
QList<TagColorLine *> addTagColorLines(QWidget *parent, const AppLocalizations &l10n)
{
    QList<TagColorLine *> lines;
    for (const TagColor color : allTagColors()) {
        auto *line = new TagColorLine(color, parent);
        line->setName(tagColorName(l10n, color));
        lines.append(line);
    }
    return lines;
}

TagEditCard::TagEditCard(LocaleService &locale, QWidget *parent)
    : QWidget(parent)
    , m_locale(locale)
    , m_body(new QWidget)
    , m_name(new QLineEdit(m_body))
    , m_error(smallLabel(m_body))
    , m_note(new QPlainTextEdit(m_body))
    , m_delete(new QPushButton(m_body))
    , m_kits(new ElidedLabel(m_delete))
{
    setObjectName(u"tagEditCard"_s);
    const AppLocalizations &l10n = m_locale.localizations();
    setSurface(m_body, u"tagEditCard"_s);
    auto *column = new QVBoxLayout(m_body);
    column->setContentsMargins(8, 10, 8, 8);
    column->setSpacing(0);

    QLabel *nameLabel = smallLabel(m_body);
    nameLabel->setText(l10n.tagNameLabel());
    column->addWidget(nameLabel);
    column->addSpacing(4);
    m_name->setObjectName(u"tagName"_s);
    m_name->setAccessibleName(l10n.tagNameLabel());
    limitTagInput(m_name, tagLabelInputLimit());
    column->addWidget(m_name);
    m_error->setObjectName(u"tagNameError"_s);
    m_error->setText(l10n.tagNameTaken());
    m_error->setWordWrap(true);
    // Room for two wrapped lines and 2 pixels more: a line spacing of 14 gives 30.
    m_error->setMaximumHeight(2 * m_error->fontMetrics().lineSpacing() + 2);
    setTone(m_error, Tone::Error);
    m_error->hide();
    column->addWidget(m_error);
    column->addSpacing(8);
    QLabel *noteLabel = smallLabel(m_body);
    noteLabel->setText(l10n.tagNoteLabel());
    noteLabel->setWordWrap(true);
    column->addWidget(noteLabel);
    column->addSpacing(4);
    m_note->setObjectName(u"tagNote"_s);
    m_note->setAccessibleName(l10n.tagNoteLabel());
    // Tab moves on to the next control instead of typing a tab into the note.
    m_note->setTabChangesFocus(true);
    const int line = QFontMetrics(sizedFont(m_note->font(), 12)).lineSpacing();
    // Two lines of 12-pixel text plus 12 pixels: a line spacing of 15 gives 30 + 8 + 4 = 42.
    m_note->setFixedHeight(2 * line + 2 * 4 + 2 * 2);
    limitTagInput(m_note, tagNoteInputLimit());
    column->addWidget(m_note);
    column->addSpacing(6);

    const QColor danger = QColor::fromRgba(tagDangerColor(isDark()));
    m_delete->setObjectName(u"tagDelete"_s);
    m_delete->setProperty("tagLine", true);
    m_delete->setCursor(Qt::PointingHandCursor);
    m_delete->setFixedHeight(kLineHeight);
    m_delete->setAccessibleName(l10n.deleteText());
    // The button has no text of its own; its icon, word and kit count are children in this row,
    // which is why the accessible name is set by hand.
    auto *deleteRow = new QHBoxLayout(m_delete);
    deleteRow->setContentsMargins(6, 0, 6, 0);
    deleteRow->setSpacing(0);
    auto *bin = new QLabel(m_delete);
    bin->setPixmap(iconPixmap(u"delete_outline"_s, danger, 15, devicePixelRatioF()));
    deleteRow->addWidget(bin);
    deleteRow->addSpacing(9);
    auto *word = new QLabel(l10n.deleteText(), m_delete);
    word->setFont(sizedFont(word->font(), 12));
    setInk(word, danger);
    deleteRow->addWidget(word);
    deleteRow->addSpacing(8);
    m_kits->setObjectName(u"tagKits"_s);
    m_kits->setFont(sizedFont(m_kits->font(), 11));
    m_kits->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    setTone(m_kits, Tone::Muted);
    deleteRow->addWidget(m_kits, 1);
    // Without this the children would take the mouse, and clicks on the icon or the words might
    // not reach the button.
    for (QWidget *part : {static_cast<QWidget *>(bin),
                          static_cast<QWidget *>(word),
                          static_cast<QWidget *>(m_kits)})
        part->setAttribute(Qt::WA_TransparentForMouseEvents);
    column->addWidget(m_delete);

    column->addSpacing(6);
    auto *divider = new QWidget(m_body);
    setSurface(divider, u"divider"_s);
    divider->setAttribute(Qt::WA_StyledBackground);
    divider->setFixedHeight(1);
    column->addWidget(divider);
    column->addSpacing(4);
    QLabel *colourLabel = smallLabel(m_body);
    colourLabel->setText(l10n.tagColorLabel());
    colourLabel->setContentsMargins(0, 4, 0, 4);
    column->addWidget(colourLabel);
    m_colors = addTagColorLines(m_body, l10n);
    // Each line reports its own colour and does not mark itself; the mark moves in render().
    for (TagColorLine *colour : m_colors) {
        column->addWidget(colour);
        connect(colour, &TagColorLine::clicked, this, [this, colour] {
            Q_EMIT colourChosen(colour->color());
        });
    }

    // The body was made without a parent and passes to the scroll area here, once its layout is
    // filled.
    auto *scroll = new QScrollArea;
    scroll->setWidget(m_body);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *card = new DesktopPopoverCard(kCardWidth, scroll, this);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(card);
    // the whole content while the window has room for it
    scroll->setMinimumHeight(std::min(m_body->sizeHint().height(), 640));

    // textChanged also fires for text set by code, so render() has to block signals while it fills
    // the fields. Return in the name field asks for the card to close; in the note it starts a new
    // line.
    connect(m_name, &QLineEdit::textChanged, this, &TagEditCard::nameEdited);
    connect(m_name, &QLineEdit::returnPressed, this, &TagEditCard::closeRequested);
    connect(m_note, &QPlainTextEdit::textChanged, this, [this] {
        Q_EMIT noteEdited(m_note->toPlainText());
    });
    connect(m_delete, &QPushButton::clicked, this, &TagEditCard::deleteClicked);
}

// Defined here because turning a QPushButton into a QWidget needs the full class, which the header
// only declares.
QWidget *TagEditCard::deleteLine() const
{
    return m_delete;
}

// Without a tag the body is hidden and the rest stays as it was. Such a call does not count as the
// fill: the fields take their texts at the first call that has a tag.
void TagEditCard::render(const std::optional<Tag> &tag,
                         const QString &name,
                         const QString &note,
                         bool nameTaken,
                         std::optional<int> kits)
{
    m_body->setVisible(tag.has_value());
    if (!tag)
        return;
    if (!m_filled) {
        m_filled = true;
        // Keeps the fill from being reported as an edit through nameEdited and noteEdited.
        const QSignalBlocker quietName(m_name);
        const QSignalBlocker quietNote(m_note);
        m_name->setText(name);
        m_note->setPlainText(note);
    }
    m_error->setVisible(nameTaken);
    setInputError(m_name, nameTaken);
    const AppLocalizations &l10n = m_locale.localizations();
    // An unknown count is treated as 0, so both show the text for an unused tag.
    const int count = kits.value_or(0);
    m_kits->setText(count > 0 ? l10n.tagOnKitsCount(count) : l10n.tagNotUsed());
    for (TagColorLine *colour : m_colors) {
        colour->setCurrent(colour->color() == tag->color);
        // The check is only painted, so the description tells assistive tools which line is
        // current; it is cleared on the others.
        colour->setAccessibleDescription(colour->isCurrent() ? l10n.tagColorLabel() : QString());
    }
}

} // namespace dazz
