/*
 * Shows kit autofill above the editor as one of three bodies: a link box while idle, an animated
 * row while a link is read, and the result with its versions once filled. Every change of the
 * controller or the language makes render() throw the body away and build the one for the current
 * state. Nothing worth keeping may therefore live in the widgets; the typed link is stored in the
 * controller. The buttons only call the controller, and the bar follows when it signals a change.
 * The drills animation runs on its own clock timer beside this.
 */
#include "desktop/kit_autofill/desktop_kit_autofill_bar.h"

#include <cmath>

#include <QHBoxLayout>
#include <QImageReader>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "blocs/kit_autofill_controller.h"
#include "blocs/project_editor_controller.h"
#include "desktop/kit_autofill/kit_autofill_marks.h"
#include "desktop/kit_autofill/kit_autofill_texts.h"
#include "l10n/app_localizations.h"
#include "l10n/locale_service.h"
#include "styles/icons.h"
#include "styles/kit_autofill_colors.h"
#include "styles/style_properties.h"
#include "utils/clock.h"
#include "widgets/desktop_shortcut.h"

using namespace Qt::StringLiterals;

namespace dazz {
namespace {

constexpr int kCellSide = 18;
constexpr int kCellGap = 5;
// One frame every 40 ms, so 25 a second.
constexpr std::chrono::milliseconds kFrame{40};
// The compact version list: rows close together, each as low as its texts allow.
constexpr int kVersionListWidth = 420;
constexpr int kVersionGap = 4;
constexpr int kVersionMinHeight = 34;

struct Cell
{
    QRgb color;
    const char16_t *symbol;
};

// Painted from left to right in this order. The list needs one row per cell: more rows do not
// compile, while fewer would leave the last cells transparent and without a symbol.
constexpr Cell kCellsShown[KitAutofillReadingDrills::kCells] = {
    {0xFFF29BB7, u"T"},
    {0xFF86B36F, u"7"},
    {0xFFF0D9A8, u"#"},
    {0xFF7A4B3A, u"Z"},
    {0xFFE8779C, u"+"},
    {0xFF5F9A8E, u"K"},
    {0xFFF6C66B, u"4"},
    {0xFFB28BD0, u"S"},
    {0xFFD9553F, u"M"},
    {0xFF4F6FA8, u"2"},
    {0xFFC9B79A, u"X"},
};

QLabel *linkIcon(QWidget *parent, int size = 20)
{
    auto *icon = new QLabel(parent);
    // The parent's pixel ratio is used because the label itself has not been placed on a screen
    // yet.
    icon->setPixmap(iconPixmap(
        u"link"_s, KitAutofillColors::current().accent, size, parent->devicePixelRatioF()));
    return icon;
}

QLabel *textLabel(QWidget *parent, const QString &text, bool title)
{
    auto *label = new QLabel(text, parent);
    setTextRole(label, title ? TextRole::TitleSmall : TextRole::BodySmall);
    if (title)
        setFontWeight(label, 600);
    // The colour goes in through the label's own palette, in the autofill colours and not the
    // theme's usual ones. Wrapping is on for both kinds of text; callers that need a single line
    // turn it off again.
    QPalette colors = label->palette();
    const KitAutofillColors &autofill = KitAutofillColors::current();
    colors.setColor(QPalette::WindowText, title ? autofill.text : autofill.secondaryText);
    label->setPalette(colors);
    label->setWordWrap(true);
    return label;
}

// The bar's buttons: the primary one filled in the accent, the others text in the accent.
QPushButton *barButton(QWidget *parent, const QString &text, bool primary, const QString &name)
{
    auto *button = new QPushButton(text, parent);
    button->setObjectName(name);
    button->setCursor(Qt::PointingHandCursor);
    const KitAutofillColors &colors = KitAutofillColors::current();
    // The colours are written into the sheet as they are now, so a button keeps them until
    // render() builds a new one.
    button->setStyleSheet(
        primary ? u"QPushButton { background: %1; color: %2; border: none; border-radius: 6px;"
                  " padding: 5px 14px; font-weight: 600; }"_s.arg(colors.accent.name(),
                                                                  colors.onAccent.name())
                : u"QPushButton { background: transparent; color: %1; border: none;"
                  " border-radius: 6px; padding: 5px 10px; font-weight: 600; }"_s.arg(
                      colors.accent.name()));
    return button;
}

// Enter in the link box reads it; the rest is a plain line edit.
class LinkBox final : public QLineEdit
{
public:
    LinkBox(QWidget *parent, bool withKeyCap)
        : QLineEdit(parent)
        , m_keyCap(withKeyCap ? new QLabel(desktopShortcutHint(u'V'), this) : nullptr)
    {
        setObjectName(u"kitAutofillLinkBox"_s);
        setInputMethodHints(Qt::ImhUrlCharactersOnly | Qt::ImhNoAutoUppercase
                            | Qt::ImhNoPredictiveText);
        const KitAutofillColors &colors = KitAutofillColors::current();
        // The first arg() call fills %1 to %3 and the second takes the lowest one left, %4. That
        // is the right padding: 64 keeps the text clear of the key cap, 8 is enough without it.
        setStyleSheet(u"QLineEdit { background: %1; color: %2; border: 1px solid %3;"
                      " border-radius: 6px; padding: 5px %4px 5px 8px; }"_s
                          .arg(colors.fill.name(), colors.text.name(), colors.outline.name())
                          .arg(m_keyCap ? 64 : 8));
        if (!m_keyCap)
            return;
        m_keyCap->setObjectName(u"kitAutofillKeyCap"_s);
        m_keyCap->setStyleSheet(u"QLabel { color: %1; border: 1px solid %2; border-radius: 4px;"
                                " padding: 0px 4px; background: transparent; }"_s.arg(
                                    colors.secondaryText.name(), colors.outline.name()));
        setTextRole(m_keyCap, TextRole::LabelSmall);
    }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        QLineEdit::resizeEvent(event);
        if (!m_keyCap)
            return;
        // The cap is no part of a layout and has to be placed again at each resize. In a box of
        // 300 x 32 a cap of 44 x 18 goes to (248, 7), while the text ends at 236.
        m_keyCap->adjustSize();
        m_keyCap->move(width() - m_keyCap->width() - 8, (height() - m_keyCap->height()) / 2);
    }

private:
    // Null when no key cap was asked for; otherwise a child of this box and deleted with it.
    QLabel *m_keyCap;
};

// The shop's picture of the kit, small and rounded; the link icon on the field fill while it
// is on its way, without one and when it cannot be had.
class Thumb final : public QWidget
{
public:
    Thumb(KitAutofillController &autofill, std::optional<QString> coverUrl, QWidget *parent)
        : QWidget(parent)
        , m_url(std::move(coverUrl))
    {
        setObjectName(u"kitAutofillThumb"_s);
        setFixedSize(kThumbSide, kThumbSide);
        if (!m_url)
            return;
        const QPointer<KitAutofillController> from(&autofill);
        // The signal reports every finished thumbnail, so the url is compared before the file is
        // taken. The connection is made before the first look-up below, so a picture that arrives
        // in between is not missed.
        connect(&autofill,
                &KitAutofillController::thumbnailReady,
                this,
                [this, from](const QString &url) {
                    if (from && url == m_url)
                        show(from->thumbnailFile(url));
                });
        show(autofill.thumbnailFile(*m_url));
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        const KitAutofillColors &colors = KitAutofillColors::current();
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()), 6, 6);
        // The fill lies under the picture too and shows through where that is transparent.
        painter.fillPath(path, colors.fill);
        if (!m_picture.isNull()) {
            painter.setClipPath(path);
            // filled like a cover: the middle of the picture, cut to the square
            const QSizeF shown =
                QSizeF(m_picture.size()).scaled(QSizeF(size()), Qt::KeepAspectRatioByExpanding);
            // A 600 x 400 picture grows to 54 x 36 for the 36 square and starts at x = -9, so the
            // clip takes 9 off the left and right.
            painter.drawImage(
                QRectF(QPointF((width() - shown.width()) / 2, (height() - shown.height()) / 2),
                       shown),
                m_picture);
            return;
        }
        // 40% of the width, cut to a whole number: 14 of 36, set 11 in from each edge.
        const int side = int(width() * 0.4);
        painter.drawPixmap((width() - side) / 2,
                           (height() - side) / 2,
                           iconPixmap(u"link"_s, colors.accent, side, devicePixelRatioF()));
    }

private:
    // Takes the file if there is one and otherwise leaves what is shown. The name hides
    // QWidget::show() within this class; the thumb becomes visible together with its parent.
    void show(const std::optional<QString> &file)
    {
        if (!file)
            return;
        QImageReader reader(*file);
        reader.setAutoTransform(true);
        reader.setAllocationLimit(256);
        const QSize full = reader.size();
        // Twice the pixels the square covers, so the smooth scaling in paintEvent() has detail to
        // work with: 72 at pixel ratio 1, 90 at 1.25.
        const int side = int(std::ceil(kThumbSide * devicePixelRatioF() * 2));
        // Lets the reader shrink while it decodes, so 3000 x 2000 arrives as 108 x 72. Only a
        // picture larger both ways is scaled, so none is blown up; an unknown size is read in
        // full. As the target is square, a picture that is turned afterwards still covers it.
        if (full.isValid() && full.width() > side && full.height() > side)
            reader.setScaledSize(full.scaled(side, side, Qt::KeepAspectRatioByExpanding));
        m_picture = reader.read();
        // False when the file could not be read, in which case the link icon stays.
        setProperty("showsPicture", !m_picture.isNull());
        update();
    }

    static constexpr int kThumbSide = 36;

    std::optional<QString> m_url;
    QImage m_picture;
};

} // namespace

KitAutofillReadingDrills::KitAutofillReadingDrills(Clock &clock, QWidget *parent)
    : QWidget(parent)
    , m_clock(clock)
    , m_start(clock.elapsed())
{
    setObjectName(u"kitAutofillReadingDrills"_s);
    setFixedSize(sizeHint());
    // Starts the chain of ticks. The start time is already taken from the same clock, so the row
    // begins with no drill placed.
    tick();
}

KitAutofillReadingDrills::~KitAutofillReadingDrills() = default;

QSize KitAutofillReadingDrills::sizeHint() const
{
    // The last cell has no gap after it: 11 cells give 11 * 23 - 5 = 248 by 18.
    return {kCells * (kCellSide + kCellGap) - kCellGap, kCellSide};
}

// How many cells are filled at the part t of a run, from 0 up to 1. Each twelfth places one more:
// t = 0.5 gives 6. With 11 cells the row is full from 11/12 on and rests that way for the last
// twelfth before it starts over.
int KitAutofillReadingDrills::placedAt(double t)
{
    return std::min(kCells, int(std::floor(12 * t)));
}

// Asks for a repaint and sets the timer for the next tick, which keeps the animation going while
// the widget lives. Ticks are not counted: paintEvent() works out the progress from the clock, so
// late frames do not slow the run down.
void KitAutofillReadingDrills::tick()
{
    update();
    m_timer = m_clock.startTimer(kFrame, [this] { tick(); });
}

void KitAutofillReadingDrills::paintEvent(QPaintEvent *)
{
    const auto run = std::chrono::duration_cast<std::chrono::nanoseconds>(kRun).count();
    // count() drops the unit, so the clock's time has to be in nanoseconds like run. The remainder
    // makes the animation repeat.
    const auto since = (m_clock.elapsed() - m_start).count() % run;
    const int placed = placedAt(double(since) / double(run));
    const KitAutofillColors &colors = KitAutofillColors::current();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QFont symbols = sizedFont(font(), 10, QFont::DemiBold);
    painter.setFont(symbols);
    for (int i = 0; i < kCells; ++i) {
        const QRectF cell(i * (kCellSide + kCellGap), 0, kCellSide, kCellSide);
        if (i < placed) {
            paintDrill(painter, cell, QColor::fromRgba(kCellsShown[i].color), 3);
            continue;
        }
        // The first cell still open gets a thicker border in the mark colour. Once all are placed
        // no index matches and none stands out.
        const bool next = i == placed;
        const qreal pen = next ? 2 : 1;
        painter.setPen(QPen(next ? colors.mark : colors.border, pen));
        painter.setBrush(colors.fill);
        // Drawn in by half the pen so the border stays inside the cell: a pen of 2 leaves a
        // rectangle 16 wide within the 18.
        painter.drawRoundedRect(cell.adjusted(pen / 2, pen / 2, -pen / 2, -pen / 2), 3, 3);
        painter.setPen(colors.secondaryText);
        painter.drawText(cell, Qt::AlignCenter, QString::fromUtf16(kCellsShown[i].symbol));
    }
}

DesktopKitAutofillBar::DesktopKitAutofillBar(KitAutofillController &autofill,
                                             LocaleService &locale,
                                             Clock &clock,
                                             QWidget *parent)
    : QFrame(parent)
    , m_autofill(autofill)
    , m_locale(locale)
    , m_clock(clock)
{
    setObjectName(u"desktopKitAutofillBar"_s);
    const KitAutofillColors &colors = KitAutofillColors::current();
    // Bound to the object name, so the border does not spread to the widgets inside the bar.
    setStyleSheet(
        u"#desktopKitAutofillBar { background: %1; border: none;"
        " border-bottom: 1px solid %2; }"_s.arg(colors.panel.name(), colors.border.name()));
    // Has to exist before the first render(), which adds the body to layout().
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(20, 10, 20, 10);
    connect(&autofill, &KitAutofillController::changed, this, [this] { render(); });
    connect(&locale, &LocaleService::changed, this, [this] { render(); });
    render();
}

// Only idleBody() uses the flag, so in another state the key cap shows or goes when the bar is
// idle again. The early return spares a needless rebuild.
void DesktopKitAutofillBar::setPasteKeyShown(bool shown)
{
    if (shown == m_pasteKeyShown)
        return;
    m_pasteKeyShown = shown;
    render();
}

void DesktopKitAutofillBar::render()
{
    // the focus stays in the link box when the notice changes under it
    const bool boxFocused =
        m_body && m_body->findChild<QLineEdit *>() && m_body->findChild<QLineEdit *>()->hasFocus();
    if (m_body) {
        // Hidden now and deleted later, because render() can run from a click on a button inside
        // this very body, and deleting it here would destroy the button during its own signal.
        // Hiding also stops the old body from taking room beside the new one, but it drops the
        // focus, so boxFocused has to be read first.
        m_body->hide();
        m_body->deleteLater();
    }
    const KitAutofillState &state = m_autofill.state();
    // Each builder takes its own state out of the variant with std::get, which throws on another
    // one, so branch and builder must match. Whatever is neither reading nor filled is taken for
    // idle.
    if (std::holds_alternative<KitAutofillReading>(state))
        m_body = readingBody();
    else if (std::holds_alternative<KitAutofillFilled>(state))
        m_body = filledBody();
    else
        m_body = idleBody();
    layout()->addWidget(m_body);
    if (boxFocused) {
        // The search finds nothing when the new body has no link box, and the focus is then left
        // alone.
        if (auto *box = m_body->findChild<QLineEdit *>())
            box->setFocus();
    }
}

QWidget *DesktopKitAutofillBar::idleBody()
{
    const AppLocalizations &l10n = m_locale.localizations();
    const auto &idle = std::get<KitAutofillIdle>(m_autofill.state());
    auto *body = new QWidget(this);
    body->setObjectName(u"kitAutofillIdle"_s);
    auto *row = new QHBoxLayout(body);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    row->addWidget(linkIcon(body), 0, Qt::AlignVCenter);
    auto *notice = new QWidget(body);
    notice->setObjectName(u"kitAutofillNotice"_s);
    auto *texts = new QVBoxLayout(notice);
    texts->setContentsMargins(0, 0, 0, 0);
    texts->setSpacing(2);
    // A notice takes the place of the usual title, with its body as a second line if it has one.
    if (idle.notice) {
        const KitAutofillNoticeText text = kitAutofillNoticeText(l10n, idle);
        QLabel *title = textLabel(notice, text.title, true);
        title->setObjectName(u"kitAutofillNoticeTitle"_s);
        texts->addWidget(title);
        if (text.body) {
            QLabel *line = textLabel(notice, *text.body, false);
            line->setObjectName(u"kitAutofillNoticeBody"_s);
            texts->addWidget(line);
        }
        // Gives a screen reader the title and the body as one phrase, joined by a space.
        notice->setAccessibleName(text.title + (text.body ? u' ' + *text.body : QString()));
    } else {
        QLabel *title = textLabel(notice, l10n.kitAutofillTitle(), true);
        title->setObjectName(u"kitAutofillTitle"_s);
        texts->addWidget(title);
    }
    row->addWidget(notice, 2);
    auto *box = new LinkBox(body, m_pasteKeyShown);
    box->setPlaceholderText(l10n.kitAutofillDesktopHint());
    // Brings back what was typed before the rebuild. textEdited is emitted for the user's edits
    // only, so this does not go back to the controller.
    box->setText(m_autofill.linkText());
    connect(box, &QLineEdit::textEdited, this, [this](const QString &text) {
        m_autofill.setLinkText(text);
    });
    // Shared by Enter and the button. The link is stored before start(), as a change of state
    // rebuilds the bar from the stored text. The box can still be read between the two calls,
    // since render() puts off its deletion.
    const auto read = [this, box] {
        m_autofill.setLinkText(box->text());
        m_autofill.start(box->text(), KitAutofillSource::LinkField);
    };
    connect(box, &QLineEdit::returnPressed, this, read);
    // Notice and box share the spare width 2 to 3, so 500 would be split into about 200 and 300.
    row->addWidget(box, 3, Qt::AlignVCenter);
    QPushButton *fillIn = barButton(body, l10n.kitAutofillFillIn(), true, u"kitAutofillFillIn"_s);
    connect(fillIn, &QPushButton::clicked, this, read);
    row->addWidget(fillIn, 0, Qt::AlignVCenter);
    return body;
}

QWidget *DesktopKitAutofillBar::readingBody()
{
    const AppLocalizations &l10n = m_locale.localizations();
    const auto &reading = std::get<KitAutofillReading>(m_autofill.state());
    auto *body = new QWidget(this);
    body->setObjectName(u"kitAutofillReading"_s);
    auto *row = new QHBoxLayout(body);
    row->setContentsMargins(0, 4, 0, 4);
    row->setSpacing(12);
    row->addWidget(linkIcon(body), 0, Qt::AlignVCenter);
    QLabel *text = textLabel(body, l10n.kitAutofillReading(), true);
    text->setWordWrap(false);
    text->setObjectName(u"kitAutofillReadingText"_s);
    row->addWidget(text, 0, Qt::AlignVCenter);
    row->addWidget(new KitAutofillReadingDrills(m_clock, body), 0, Qt::AlignVCenter);
    auto *link = textLabel(body, QString(), false);
    link->setWordWrap(false);
    link->setObjectName(u"kitAutofillReadingLink"_s);
    // With the Ignored policy a long link cannot widen the bar: the label takes the room that is
    // left, down to 40. The text is cut to 420 pixels once, when the body is built, and the
    // tooltip carries the whole link.
    link->setMinimumWidth(40);
    link->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    link->setText(link->fontMetrics().elidedText(reading.link, Qt::ElideRight, 420));
    link->setToolTip(reading.link);
    row->addWidget(link, 1, Qt::AlignVCenter);
    QPushButton *cancel = barButton(body, l10n.cancel(), false, u"kitAutofillCancel"_s);
    connect(cancel, &QPushButton::clicked, this, [this] { m_autofill.cancel(); });
    row->addWidget(cancel, 0, Qt::AlignVCenter);
    return body;
}

// Builds the result row and, only when the shop offers versions, a list to choose from under it.
// With versions the row has a skip button where the legend of the marks would be.
QWidget *DesktopKitAutofillBar::filledBody()
{
    const AppLocalizations &l10n = m_locale.localizations();
    const auto &filled = std::get<KitAutofillFilled>(m_autofill.state());
    auto *body = new QWidget(this);
    body->setObjectName(u"kitAutofillFilled"_s);
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    auto *row = new QHBoxLayout;
    row->setSpacing(12);
    auto *thumb = new Thumb(m_autofill, filled.coverUrl, body);
    thumb->setAccessibleName(l10n.kitAutofillCoverPicture());
    row->addWidget(thumb, 0, Qt::AlignVCenter);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    QLabel *title = textLabel(body, kitAutofillFilledTitle(l10n, filled), true);
    title->setObjectName(u"kitAutofillFilledTitle"_s);
    QLabel *line = textLabel(body, kitAutofillFilledBody(l10n, filled), false);
    line->setObjectName(u"kitAutofillFilledBody"_s);
    texts->addWidget(title);
    texts->addWidget(line);
    row->addLayout(texts, 1);
    if (filled.versions.isEmpty()) {
        row->addWidget(new KitAutofillLegend(m_locale, body), 0, Qt::AlignVCenter);
    } else {
        QPushButton *skip =
            barButton(body, l10n.kitAutofillSkipVersions(), false, u"kitAutofillSkipVersions"_s);
        connect(skip, &QPushButton::clicked, this, [this] { m_autofill.skipVersions(); });
        row->addWidget(skip, 0, Qt::AlignVCenter);
    }
    QPushButton *undo = barButton(body, l10n.undo(), false, u"kitAutofillUndo"_s);
    connect(undo, &QPushButton::clicked, this, [this] { m_autofill.undo(); });
    row->addWidget(undo, 0, Qt::AlignVCenter);
    column->addLayout(row);
    // Without versions the row is the whole body.
    if (filled.versions.isEmpty())
        return body;

    const auto &dimensions = m_autofill.editor().edited().dimensions();
    // Sizes are shown in the edited kit's unit, or in centimetres while the kit has no dimensions.
    const SizeMeasureUnit unit = dimensions ? dimensions->measureUnit() : SizeMeasureUnit::Cm;
    const KitAutofillColors &colors = KitAutofillColors::current();
    // Made without a parent, as setWidget() below hands it to the scroll area.
    auto *list = new QWidget;
    list->setObjectName(u"kitAutofillVersionList"_s);
    list->setAccessibleName(l10n.kitAutofillVersionsLabel());
    auto *rows = new QVBoxLayout(list);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(kVersionGap);
    for (int i = 0; i < filled.versions.size(); ++i) {
        const KitAutofillVersionText text = kitAutofillVersionText(l10n, filled.versions[i], unit);
        auto *version = new QPushButton(list);
        version->setObjectName(u"kitAutofillVersion%1"_s.arg(i));
        version->setCursor(Qt::PointingHandCursor);
        version->setAccessibleName(text.title);
        version->setStyleSheet(u"QPushButton { background: %1; border: 1px solid %2;"
                               " border-radius: 8px; text-align: left; }"_s.arg(
                                   colors.fill.name(), colors.outline.name()));
        auto *inside = new QHBoxLayout(version);
        inside->setContentsMargins(10, 3, 10, 3);
        inside->setSpacing(8);
        auto *radio = new QLabel(version);
        radio->setFixedSize(14, 14);
        // A radius of half the side turns the square label into a ring. It has no checked state,
        // because a click on the row picks the version right away.
        radio->setStyleSheet(u"QLabel { border: 2px solid %1; border-radius: 7px; }"_s.arg(
            colors.secondaryText.name()));
        inside->addWidget(radio, 0, Qt::AlignVCenter);
        auto *words = new QVBoxLayout;
        words->setSpacing(0);
        QLabel *versionTitle = textLabel(version, text.title, true);
        // The labels cover much of the button; letting the mouse through makes hover and clicks
        // land on the button itself.
        versionTitle->setAttribute(Qt::WA_TransparentForMouseEvents);
        words->addWidget(versionTitle);
        if (text.second) {
            QLabel *second = textLabel(version, *text.second, false);
            second->setAttribute(Qt::WA_TransparentForMouseEvents);
            words->addWidget(second);
        }
        inside->addLayout(words, 1);
        if (text.price) {
            QLabel *price = textLabel(version, *text.price, true);
            price->setWordWrap(false);
            price->setAttribute(Qt::WA_TransparentForMouseEvents);
            inside->addWidget(price, 0, Qt::AlignVCenter);
        }
        radio->setAttribute(Qt::WA_TransparentForMouseEvents);
        // a button's own size hint ignores the layout inside it; the texts wrap at the list's
        // width, not at the width their own hint would take
        const int needed = inside->hasHeightForWidth()
                               ? inside->totalHeightForWidth(kVersionListWidth)
                               : inside->sizeHint().height();
        // Fixed, so the rows keep this height whatever room the list gets: 28 needed gives 34, 46
        // stays 46.
        version->setFixedHeight(std::max(kVersionMinHeight, needed));
        // The position is captured by value, and it counts in the order of filled.versions from
        // which these rows were built.
        connect(version, &QPushButton::clicked, this, [this, i] { m_autofill.pickVersion(i); });
        rows->addWidget(version);
    }
    // Takes up spare height, so the rows stay together at the top.
    rows->addStretch();
    auto *scroll = new QScrollArea(body);
    scroll->setObjectName(u"kitAutofillVersions"_s);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setWidget(list);
    scroll->setFixedWidth(kVersionListWidth);
    // As high as the rows up to 180, then it scrolls: three rows of 46 with gaps of 4 take 146,
    // five would take 246 and are held to 180. The rows must all be added before this is measured.
    scroll->setFixedHeight(std::min(180, rows->totalSizeHint().height()));
    scroll->setStyleSheet(
        u"QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"_s);
    column->addWidget(scroll, 0, Qt::AlignLeft);
    return body;
}

} // namespace dazz
