/*
 * Shows the state of a kit check as a column of fixed width: a header, a body for a running check,
 * a failure or an answer, and a footer under an answer. A new cubit state, a language change and a
 * palette change all lead to render(), which builds the whole content anew from m_cubit.state()
 * and drops the old one. Because widgets do not survive a render, the focus is carried over by
 * name: focusedControl() makes a key, control() finds its match in the new content, and
 * takeFocus() falls back to another control when there is none. The views keep no state of their
 * own, and their buttons only call into m_actions.
 */
#include "desktop/kit_check/kit_check_panel.h"

#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "desktop/kit_check/kit_check_parts.h"
#include "l10n/app_localizations.h"
#include "l10n/locale_service.h"
#include "services/kit_check/kit_texts.h"
#include "styles/icons.h"
#include "styles/kit_check_palette.h"
#include "styles/style_properties.h"
#include "widgets/desktop_button_spinner.h"
#include "widgets/flow_layout.h"
#include "widgets/focus_chain.h"
#include "widgets/photo_image_cache.h"

using namespace Qt::StringLiterals;

namespace dazz {
namespace {

// A rounded surface card with its own object name, for tests and style.
QWidget *card(const QString &name, int radius, QWidget *parent)
{
    auto *box = new QWidget(parent);
    box->setObjectName(name);
    box->setAttribute(Qt::WA_StyledBackground);
    // The #name selector keeps the rule on the card; a bare declaration would be inherited by the
    // labels and buttons inside it.
    box->setStyleSheet(u"#%1 { background: %2; border-radius: %3px; }"_s.arg(name)
                           .arg(cssColor(KitCheckPalette::current().surface))
                           .arg(radius));
    return box;
}

// The nearest kits' covers: three tiles and their gaps fit the panel with a scroll bar.
constexpr int kTileCover = 80;

QString nameOf(const Project &kit)
{
    // A kit without a name gives an empty string, so its label stays blank.
    return kit.projectName().value_or(QString());
}

// A kit's name may hold a word longer than its column (German): it must not widen the card past
// the panel, so the word is cut at the card's edge instead.
void keepsToItsColumn(QLabel *label)
{
    // Ignored takes the text's width out of the layout's reckoning, both as a wish and as a
    // minimum. A fresh policy has height-for-width off, and a wrapped label needs it to grow
    // taller as its column gets narrower, so it is switched on again below.
    QSizePolicy policy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    label->setSizePolicy(policy);
}

// A scroll area keeps content whose layout wraps text at least as wide as the content's
// preferred width, and wrapped labels prefer long lines: the answer list came out wider than
// the panel. Preferring only the least width keeps the list as wide as the viewport.
class ViewportWideColumn final : public QWidget
{
public:
    using QWidget::QWidget;

    QSize sizeHint() const override
    {
        return {minimumSizeHint().width(), QWidget::sizeHint().height()};
    }
};

} // namespace

KitCheckPanel::KitCheckPanel(KitCheckCubit &cubit,
                             LocaleService &locale,
                             PhotoImageCache *images,
                             KitCheckPanelActions actions,
                             QWidget *parent)
    : QWidget(parent)
    , m_cubit(cubit)
    , m_locale(locale)
    , m_images(images)
    , m_actions(std::move(actions))
    , m_layout(new QVBoxLayout(this))
{
    setObjectName(u"kitCheckPanel"_s);
    setAttribute(Qt::WA_StyledBackground);
    setFixedWidth(kWidth);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);
    // The state passed in is ignored because render() asks the cubit itself; that way the language
    // and palette changes, which bring no state, can use the same method.
    m_subscription = m_cubit.listen([this](const KitCheckState &) { render(); });
    connect(&m_locale, &LocaleService::changed, this, &KitCheckPanel::render);
    render();
}

bool KitCheckPanel::event(QEvent *event)
{
    // Esc inside the panel is the panel's, also where the panel lies inside the page, whose own
    // Esc shortcut would take it first
    if (event->type() == QEvent::ShortcutOverride) {
        const auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Escape && key->modifiers() == Qt::NoModifier) {
            // An accepted override makes Qt deliver Esc as an ordinary key press, which
            // keyPressEvent() then turns into a close. Esc with a modifier is left to the
            // shortcuts.
            event->accept();
            return true;
        }
    }
    return QWidget::event(event);
}

void KitCheckPanel::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        event->accept();
        m_actions.close();
        return;
    }
    QWidget::keyPressEvent(event);
}

KitCheckPanel::~KitCheckPanel() = default;

void KitCheckPanel::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // Colours are written into style sheets and icon pixmaps when the content is built, so a new
    // palette needs a new build. Setting style sheets within render() can itself bring a palette
    // change, and m_rendering keeps that from starting a second render inside the first.
    if (event->type() == QEvent::PaletteChange && !m_rendering)
        render();
}

// Builds the new content beside the old one, moves the focus across and only then retires the old.
// The order matters: the focus key must be read while m_content is still the old content, and the
// old content must not hide before the new one can take the focus.
void KitCheckPanel::render()
{
    m_rendering = true;
    const KitCheckPalette &palette = KitCheckPalette::current();
    const AppLocalizations &l10n = m_locale.localizations();
    setStyleSheet(u"#kitCheckPanel { background: %1; }"_s.arg(cssColor(palette.background)));
    // the control with the focus goes with the old content: its namesake in the new one takes
    // it over, so that a key that changed the state leaves the focus where it was
    QWidget *const old = m_content;
    const QString focused = focusedControl();
    const bool hadFocus = !focused.isEmpty();
    if (hadFocus && window()->focusWidget() != m_placed)
        m_wanted = focused;
    m_content = new QWidget(this);
    auto *column = new QVBoxLayout(m_content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto *header = card(u"kitCheckHeader"_s, 0, m_content);
    // This replaces the sheet that card() has set, so the background has to be named again here.
    header->setStyleSheet(u"#kitCheckHeader { background: %1; border-bottom: 1px solid %2; }"_s.arg(
        cssColor(palette.surface), cssColor(palette.border)));
    header->setFixedHeight(56);
    auto *headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(16, 0, 8, 0);
    QLabel *title = kitcheck::label(l10n.kitCheckTitle(), 16, QFont::Bold, palette.text, header);
    title->setWordWrap(false);
    title->setObjectName(u"kitCheckTitle"_s);
    headerRow->addWidget(title, 1);
    auto *close = new QToolButton(header);
    close->setObjectName(u"kitCheckClose"_s);
    close->setToolTip(l10n.close());
    close->setAccessibleName(l10n.close());
    close->setIcon(QIcon(iconPixmap(u"close"_s, palette.secondaryText, 20, devicePixelRatioF())));
    close->setAutoRaise(true);
    close->setCursor(Qt::PointingHandCursor);
    connect(close, &QToolButton::clicked, this, [this] { m_actions.close(); });
    headerRow->addWidget(close);
    column->addWidget(header);
    // Kept as the last resort of takeFocus(): the header, and so this button, is built in every
    // state.
    m_close = close;

    const KitCheckState &state = m_cubit.state();
    // Cleared first because it still points into the old content. A state that no branch below
    // handles shows the header alone and leaves this null.
    m_body = nullptr;
    if (const auto *progress = std::get_if<KitCheckInProgress>(&state)) {
        m_body = progressView(*progress);
        column->addWidget(m_body, 1);
    } else if (const auto *error = std::get_if<KitCheckError>(&state)) {
        m_body = errorView(*error);
        column->addWidget(m_body, 1);
    } else if (const auto *done = std::get_if<KitCheckDone>(&state)) {
        m_body = answerView(*done);
        column->addWidget(m_body, 1);
        // The footer goes below the scroll area and not into it, so its buttons stay in sight
        // while the answer scrolls.
        column->addWidget(footer(*done));
    }
    m_layout->addWidget(m_content);
    // shown before the old content hides: hiding the focused control hands the focus on
    if (isVisible())
        m_content->show();
    // Only a focus that was inside the panel is moved; a render while the user works elsewhere in
    // the window takes nothing from them.
    if (hadFocus)
        takeFocus(m_wanted);
    // the click that changed the state may still be running in the old content
    if (old) {
        // A hidden widget takes no room in m_layout, so the new content has the panel to itself
        // until the event loop deletes the old.
        old->hide();
        old->deleteLater();
    }
    m_rendering = false;
}

QString KitCheckPanel::focusedControl() const
{
    // The window's own focus widget is asked, not the application's: it stays known while the
    // window is inactive, so a state that changes in the background keeps the focus place too.
    QWidget *focus = window()->focusWidget();
    if (!m_content || !focus || !m_content->isAncestorOf(focus))
        return {};
    // by name, and by place among its namesakes (each match card has a Compare)
    const QList<QWidget *> namesakes = m_content->findChildren<QWidget *>(focus->objectName());
    // The key is name, '#' and place: the Compare button of the second match card gives
    // "kitCheckCompare#1". An empty key means that the focus is outside the content.
    return focus->objectName() + u'#' + QString::number(namesakes.indexOf(focus));
}

// Takes a key from focusedControl() apart and looks it up in the present content.
// "kitCheckCompare#1" finds the second Compare; if the new answer has one match card only, index 1
// is past the end and the result is null.
QWidget *KitCheckPanel::control(const QString &key) const
{
    const qsizetype mark = key.lastIndexOf(u'#');
    if (mark < 0)
        return nullptr;
    const QList<QWidget *> namesakes = m_content->findChildren<QWidget *>(key.left(mark));
    const qsizetype index = key.mid(mark + 1).toInt();
    QWidget *found = index < namesakes.size() ? namesakes[index] : nullptr;
    // A control that is hidden within the panel or disabled could not take the focus, so it counts
    // as missing and the caller falls back.
    return found && found->isVisibleTo(this) && found->isEnabled() ? found : nullptr;
}

QWidget *KitCheckPanel::firstBodyControl() const
{
    // Null as well when the state built no body; takeFocus() then turns to the close button.
    return m_body ? tabStopAfter(m_body, m_body) : nullptr;
}

void KitCheckPanel::takeFocus(const QString &control)
{
    // Stored even if the lookup below fails, so that a later render can still honour it. render()
    // passes m_wanted itself, so `control` may be the same string: changing m_wanted before the
    // lookup would change the name that is looked for.
    m_wanted = control;
    QWidget *target = this->control(control);
    m_placed = nullptr;
    if (!target) {
        target = firstBodyControl();
        if (!target)
            target = m_close;
        m_placed = target;
    }
    if (!target)
        return;
    target->setFocus(Qt::OtherFocusReason);
    // new content scrolls from its top: the focused control comes into view once it is laid out
    auto *area = qobject_cast<QScrollArea *>(m_body);
    // Only the answer is a scroll area, and the close button lies outside it; in the other cases
    // there is nothing to scroll.
    if (area && area->isAncestorOf(target)) {
        // Waits for the next turn of the event loop, when the new content has its geometry. The
        // area as context cancels the call if it is deleted first, and the QPointer covers a
        // target that goes before the area.
        QTimer::singleShot(0, area, [area, shown = QPointer<QWidget>(target)] {
            if (shown)
                area->ensureWidgetVisible(shown);
        });
    }
}

// Offers no button of its own: while a check runs, the header's close button is the control the
// panel adds. The column's alignment keeps picture, spinner and text together in the middle of the
// free height.
QWidget *KitCheckPanel::progressView(const KitCheckInProgress &state)
{
    const KitCheckPalette &palette = KitCheckPalette::current();
    auto *view = new QWidget(m_content);
    view->setObjectName(u"kitCheckProgress"_s);
    auto *column = new QVBoxLayout(view);
    column->setAlignment(Qt::AlignCenter);
    column->setSpacing(16);
    column->addWidget(
        new CheckedPictureThumbnail(state.picture, QSize(96, 132), view), 0, Qt::AlignHCenter);
    auto *spinner = new DesktopButtonSpinner(view, 28);
    spinner->setObjectName(u"kitCheckSpinner"_s);
    spinner->setColor(palette.accent);
    column->addWidget(spinner, 0, Qt::AlignHCenter);
    QLabel *text = kitcheck::label(m_locale.localizations().kitCheckChecking(),
                                   15,
                                   QFont::Normal,
                                   palette.secondaryText,
                                   view);
    text->setAlignment(Qt::AlignCenter);
    column->addWidget(text);
    return view;
}

QWidget *KitCheckPanel::errorView(const KitCheckError &state)
{
    const KitCheckPalette &palette = KitCheckPalette::current();
    const AppLocalizations &l10n = m_locale.localizations();
    QString iconName;
    QString text;
    // There is no default branch, so a new failure needs its own case here; without one the view
    // would come up with an empty icon name and an empty text.
    switch (state.failure) {
    case KitCheckFailure::Offline:
        iconName = u"wifi_off"_s;
        text = l10n.kitCheckOffline();
        break;
    case KitCheckFailure::TooMany:
        iconName = u"hourglass_empty"_s;
        text = l10n.kitCheckTooMany();
        break;
    case KitCheckFailure::Unavailable:
        iconName = u"cloud_off"_s;
        text = l10n.kitCheckUnavailable();
        break;
    case KitCheckFailure::BadImage:
        iconName = u"broken_image"_s;
        text = l10n.kitCheckBadImage();
        break;
    }
    auto *view = new QWidget(m_content);
    view->setObjectName(u"kitCheckError"_s);
    auto *column = new QVBoxLayout(view);
    column->setContentsMargins(32, 32, 32, 32);
    column->setAlignment(Qt::AlignCenter);
    column->setSpacing(16);
    column->addWidget(
        kitcheck::iconLabel(iconName, palette.secondaryText, 48, view), 0, Qt::AlignHCenter);
    QLabel *message = kitcheck::label(text, 16, QFont::Normal, palette.text, view);
    message->setObjectName(u"kitCheckErrorText"_s);
    message->setAlignment(Qt::AlignCenter);
    column->addWidget(message);
    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(10);
    buttons->addStretch();
    // A bad image leaves New image as the only choice; the other three failures offer Retry beside
    // it.
    if (state.failure != KitCheckFailure::BadImage) {
        QPushButton *retry = kitcheck::pillButton(l10n.retry(), true, 48, view);
        retry->setObjectName(u"kitCheckRetry"_s);
        connect(retry, &QPushButton::clicked, this, [this] { m_actions.retry(); });
        buttons->addWidget(retry);
    }
    QPushButton *newImage = kitcheck::pillButton(l10n.kitCheckNewImage(), false, 48, view);
    // The summary's button has the same name, so a focus on this one passes to that one when the
    // next check brings an answer.
    newImage->setObjectName(u"kitCheckNewImage"_s);
    connect(newImage, &QPushButton::clicked, this, [this] { m_actions.answer.newImage(); });
    buttons->addWidget(newImage);
    buttons->addStretch();
    column->addLayout(buttons);
    return view;
}

QWidget *KitCheckPanel::answerView(const KitCheckDone &state)
{
    auto *scroll = new QScrollArea(m_content);
    scroll->setObjectName(u"kitCheckAnswer"_s);
    // The list is resized with the viewport, and with the horizontal bar off anything wider would
    // be cut; ViewportWideColumn is what keeps it from getting wider.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The selector walks from the area through its viewport to the list, so both let the panel's
    // background show between the cards.
    scroll->setStyleSheet(u"QScrollArea, QScrollArea > QWidget > QWidget { background: "
                          "transparent; }"_s);
    // Tab goes to its controls, and it scrolls each into view: the list is no stop of its own
    scroll->setFocusPolicy(Qt::NoFocus);
    auto *list = new ViewportWideColumn(scroll);
    auto *column = new QVBoxLayout(list);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(12);
    // The cards are created under m_content, and the column moves them under the list as they are
    // added.
    column->addWidget(summary(state));
    const bool strong = state.level() == KitCheckLevel::Strong;
    // Only the first match of a strong answer gets the large card. With three matches, a strong
    // answer shows one large and two compact cards, a possible one three compact cards.
    for (int i = 0; i < state.matches.size(); ++i)
        column->addWidget(matchCard(state, state.matches[i], i == 0 && strong));
    if (!state.weakMatches.isEmpty()) {
        column->addSpacing(4);
        column->addWidget(nearestKits(state));
    }
    // Takes up the spare height, so a short answer stays at the top with its cards unstretched.
    column->addStretch();
    scroll->setWidget(list);
    return scroll;
}

QWidget *KitCheckPanel::summary(const KitCheckDone &state)
{
    const KitCheckPalette &palette = KitCheckPalette::current();
    const AppLocalizations &l10n = m_locale.localizations();
    const auto level = state.level();
    // These first values are the answer without a level; the two branches below replace them for a
    // strong or a possible match. A strong match clears the note, and the note row is then left
    // out at the end.
    QColor band = palette.neutralTint;
    QColor iconColor = palette.secondaryText;
    QString iconName = u"search_off"_s;
    QString title = l10n.kitCheckNoneTitle();
    QString noteText = l10n.kitCheckSamePictureNote();
    if (level == KitCheckLevel::Strong) {
        band = palette.accentTint;
        iconColor = palette.accent;
        iconName = u"check_circle"_s;
        title = l10n.kitCheckStrongTitle();
        noteText.clear();
    } else if (level == KitCheckLevel::Possible) {
        band = palette.cautionTint;
        iconColor = palette.caution;
        iconName = u"help"_s;
        title = l10n.kitCheckPossibleTitle();
        noteText = l10n.kitCheckSeriesNote();
    }
    QWidget *box = card(u"kitCheckSummary"_s, 14, m_content);
    auto *column = new QVBoxLayout(box);
    // No margin at the top and sides lets the coloured band reach the card's edges; the rows below
    // bring their own side margins.
    column->setContentsMargins(0, 0, 0, 12);
    column->setSpacing(10);
    auto *bandBox = new QWidget(box);
    bandBox->setObjectName(u"summaryBand"_s);
    bandBox->setAttribute(Qt::WA_StyledBackground);
    // The band's upper corners repeat the card's radius of 14, since a square band would paint
    // over the card's rounded corners.
    bandBox->setStyleSheet(u"#summaryBand { background: %1; border-top-left-radius: 14px; "
                           "border-top-right-radius: 14px; }"_s.arg(cssColor(band)));
    auto *bandRow = new QHBoxLayout(bandBox);
    bandRow->setContentsMargins(14, 12, 14, 12);
    bandRow->setSpacing(10);
    bandRow->addWidget(kitcheck::iconLabel(iconName, iconColor, 24, bandBox));
    QLabel *heading = kitcheck::label(title, 18, QFont::Bold, palette.text, bandBox);
    heading->setObjectName(u"kitCheckSummaryTitle"_s);
    bandRow->addWidget(heading, 1);
    column->addWidget(bandBox);

    auto *row = new QHBoxLayout;
    row->setContentsMargins(14, 0, 14, 0);
    row->setSpacing(12);
    row->addWidget(new CheckedPictureThumbnail(state.picture, QSize(64, 88), box), 0, Qt::AlignTop);
    auto *lines = new QVBoxLayout;
    lines->setSpacing(6);
    QLabel *count =
        kitcheck::label(l10n.kitCheckCheckedCount(static_cast<int>(state.answer.checked)),
                        14,
                        QFont::Normal,
                        palette.secondaryText,
                        box);
    count->setObjectName(u"kitCheckCheckedCount"_s);
    lines->addWidget(count);
    // A count of zero shows no line, and the link to the list of those kits goes with it.
    if (state.answer.withoutPhoto > 0) {
        QLabel *without =
            kitcheck::label(l10n.kitCheckWithoutPhoto(static_cast<int>(state.answer.withoutPhoto)),
                            14,
                            QFont::Normal,
                            palette.secondaryText,
                            box);
        without->setObjectName(u"kitCheckWithoutPhoto"_s);
        lines->addWidget(without);
        auto *link = new QPushButton(l10n.kitCheckSeeThem(), box);
        link->setObjectName(u"kitCheckSeeThem"_s);
        link->setCursor(Qt::PointingHandCursor);
        // Lets Enter press the button as Space does; a QPushButton without it answers to Space
        // alone.
        link->setAutoDefault(true);
        QFont font = link->font();
        font.setPixelSize(14);
        font.setWeight(QFont::Medium);
        font.setUnderline(true);
        link->setFont(font);
        link->setStyleSheet(u"QPushButton { color: %1; background: transparent; border: none; "
                            "text-align: left; padding: 0; }"_s.arg(cssColor(palette.accent)));
        connect(
            link, &QPushButton::clicked, this, [this] { m_actions.answer.seeKitsWithoutPhoto(); });
        // Aligned left, the link is only as wide as its text, so a click in the empty rest of the
        // line does nothing.
        lines->addWidget(link, 0, Qt::AlignLeft);
    }
    if (state.answer.preparing > 0) {
        QLabel *preparing =
            kitcheck::label(l10n.kitCheckPreparing(static_cast<int>(state.answer.preparing)),
                            14,
                            QFont::Normal,
                            palette.secondaryText,
                            box);
        preparing->setObjectName(u"kitCheckPreparing"_s);
        lines->addWidget(preparing);
    }
    // side by side where they fit, else one under the other (German)
    auto *buttons = new FlowLayout(4, 0);
    QPushButton *crop = kitcheck::quietButton(l10n.kitCheckCrop(), u"crop"_s, box);
    crop->setObjectName(u"kitCheckCrop"_s);
    connect(crop, &QPushButton::clicked, this, [this] { m_actions.answer.crop(); });
    QPushButton *newImage = kitcheck::quietButton(l10n.kitCheckNewImage(), u"photo_camera"_s, box);
    newImage->setObjectName(u"kitCheckNewImage"_s);
    connect(newImage, &QPushButton::clicked, this, [this] { m_actions.answer.newImage(); });
    buttons->addWidget(crop);
    buttons->addWidget(newImage);
    lines->addLayout(buttons);
    row->addLayout(lines, 1);
    column->addLayout(row);
    if (!noteText.isEmpty()) {
        auto *noteRow = new QHBoxLayout;
        noteRow->setContentsMargins(12, 0, 12, 0);
        QWidget *shown = kitcheck::note(noteText, box);
        shown->setObjectName(u"kitCheckLevelNote"_s);
        noteRow->addWidget(shown);
        column->addLayout(noteRow);
    }
    return box;
}

// Builds one match in one of two shapes: the lead card has a wide cover above its texts and a pill
// Compare button, the others a square cover beside smaller texts. Both shapes set `compare` and
// share `open`, so the object names, tab order, connections and the question below are written
// once for the two.
QWidget *KitCheckPanel::matchCard(const KitCheckDone &state, const KitMatch &match, bool lead)
{
    const KitCheckPalette &palette = KitCheckPalette::current();
    const AppLocalizations &l10n = m_locale.localizations();
    QWidget *box = card(lead ? u"kitCheckLeadCard"_s : u"kitCheckMatchCard"_s, 14, m_content);
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(8);
    const QString sentence = kitStatusSentence(l10n, match.project, QDate::currentDate());
    const auto details = kitDetailsLine(l10n, match.project);
    QPushButton *compare = nullptr;
    QPushButton *open = kitcheck::quietButton(l10n.kitCheckOpenProject(), QString(), box);
    open->setObjectName(u"kitCheckOpen"_s);
    if (lead) {
        auto *cover = new KitCover(m_images, match.project, 10, true, box);
        cover->setFixedHeight(172);
        column->addWidget(cover);
        QLabel *name = kitcheck::label(nameOf(match.project), 20, QFont::Bold, palette.text, box);
        name->setObjectName(u"kitCheckMatchName"_s);
        keepsToItsColumn(name);
        column->addWidget(name);
        column->addWidget(kitcheck::label(sentence, 15, QFont::Medium, palette.text, box));
        // A kit without details gets no line at all, which saves the gap an empty label would
        // leave.
        if (details)
            column->addWidget(
                kitcheck::label(*details, 14, QFont::Normal, palette.secondaryText, box));
        compare = kitcheck::pillButton(l10n.kitCheckCompare(), false, 44, box);
        auto *buttons = new FlowLayout(6, 6);
        buttons->setLineAlignment(Qt::AlignVCenter);
        buttons->addWidget(compare);
        buttons->addWidget(open);
        column->addLayout(buttons);
    } else {
        auto *row = new QHBoxLayout;
        row->setSpacing(12);
        auto *cover = new KitCover(m_images, match.project, 10, false, box);
        cover->setFixedSize(112, 112);
        row->addWidget(cover, 0, Qt::AlignTop);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(4);
        QLabel *name = kitcheck::label(nameOf(match.project), 17, QFont::Bold, palette.text, box);
        name->setObjectName(u"kitCheckMatchName"_s);
        keepsToItsColumn(name);
        texts->addWidget(name);
        texts->addWidget(kitcheck::label(sentence, 14, QFont::Medium, palette.text, box));
        if (details)
            texts->addWidget(
                kitcheck::label(*details, 13, QFont::Normal, palette.secondaryText, box));
        compare = kitcheck::quietButton(l10n.kitCheckCompare(), QString(), box);
        auto *buttons = new FlowLayout(0, 0);
        buttons->addWidget(compare);
        buttons->addWidget(open);
        texts->addLayout(buttons);
        texts->addStretch();
        row->addLayout(texts, 1);
        column->addLayout(row);
    }
    compare->setObjectName(u"kitCheckCompare"_s);
    // made first for the lead card's layout, but read after Compare
    QWidget::setTabOrder(compare, open);
    // The match is captured by value: the click comes long after this method has returned, when
    // the state it was read from may have been replaced.
    connect(
        compare, &QPushButton::clicked, this, [this, match] { m_actions.answer.compare(match); });
    connect(
        open, &QPushButton::clicked, this, [this, match] { m_actions.answer.open(match.project); });

    column->addWidget(kitcheck::divider(box));
    auto *question = new FlowLayout(8, 6);
    question->setLineAlignment(Qt::AlignVCenter);
    QLabel *asked =
        kitcheck::label(l10n.kitCheckSameQuestion(), 14, QFont::Normal, palette.secondaryText, box);
    asked->setWordWrap(false);
    question->addWidget(asked);
    const QString id = match.project.documentID().value_or(QString());
    const auto answered = state.sameAnswers.constFind(id);
    // Three cases are kept apart: a kit not found in sameAnswers gives none and neither chip is
    // chosen, true marks the Same chip, false marks the other.
    const std::optional<bool> chosen =
        answered == state.sameAnswers.constEnd() ? std::nullopt : std::optional<bool>(*answered);
    QPushButton *same = kitcheck::answerChip(l10n.kitCheckSame(), chosen == true, box);
    same->setObjectName(u"kitCheckSame"_s);
    // Comparing with false matters here: an empty optional does not equal false, whereas !chosen
    // would be true for a kit that has no answer yet.
    QPushButton *notSame = kitcheck::answerChip(l10n.kitCheckNotSame(), chosen == false, box);
    notSame->setObjectName(u"kitCheckNotSame"_s);
    // The click only reports the answer; which chip looks chosen is decided from the state when
    // the card is built.
    connect(same, &QPushButton::clicked, this, [this, match] {
        m_actions.answer.answerSame(match, true);
    });
    connect(notSame, &QPushButton::clicked, this, [this, match] {
        m_actions.answer.answerSame(match, false);
    });
    question->addWidget(same);
    question->addWidget(notSame);
    column->addLayout(question);
    return box;
}

// Shows up to three of the weak matches as small tiles, which open the project when clicked.
// Without a level they are the nearest kits of an otherwise empty answer and get an explaining
// note; beside real matches they come under the "less close" title without it.
QWidget *KitCheckPanel::nearestKits(const KitCheckDone &state)
{
    const KitCheckPalette &palette = KitCheckPalette::current();
    const AppLocalizations &l10n = m_locale.localizations();
    auto *block = new QWidget(m_content);
    block->setObjectName(u"kitCheckNearest"_s);
    auto *column = new QVBoxLayout(block);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    const bool none = !state.level();
    QLabel *title = kitcheck::label(none ? l10n.kitCheckNearestTitle() : l10n.kitCheckLessClose(),
                                    14,
                                    QFont::Bold,
                                    palette.text,
                                    block);
    title->setObjectName(u"kitCheckNearestTitle"_s);
    column->addWidget(title);
    if (none) {
        column->addWidget(kitcheck::label(
            l10n.kitCheckNearestNote(), 13, QFont::Normal, palette.secondaryText, block));
    }
    auto *row = new QGridLayout;
    row->setHorizontalSpacing(8);
    for (int i = 0; i < 3; ++i) {
        // Set for all three columns before the size check, which is why the loop continues and
        // does not break: a single weak match then fills one third of the row and not all of it. A
        // fourth match and later ones are not shown.
        row->setColumnStretch(i, 1);
        if (i >= state.weakMatches.size())
            continue;
        const Project &kit = state.weakMatches[i].project;
        auto *tile = new QPushButton(block);
        tile->setObjectName(u"kitCheckNearestTile"_s);
        tile->setCursor(Qt::PointingHandCursor);
        tile->setAutoDefault(true);
        tile->setStyleSheet(u"#kitCheckNearestTile { background: %1; border: none; "
                            "border-radius: 12px; }"_s.arg(cssColor(palette.surface)));
        auto *tileColumn = new QVBoxLayout(tile);
        tileColumn->setContentsMargins(8, 8, 8, 8);
        tileColumn->setSpacing(4);
        auto *cover = new KitCover(m_images, kit, 8, false, tile);
        cover->setOpacity(0.85);
        cover->setFixedSize(kTileCover, kTileCover);
        // The cover and both labels let the mouse through, so a click anywhere on the tile reaches
        // the button beneath them.
        cover->setAttribute(Qt::WA_TransparentForMouseEvents);
        tileColumn->addWidget(cover, 0, Qt::AlignHCenter);
        QLabel *name = kitcheck::label(nameOf(kit), 13, QFont::Medium, palette.text, tile);
        name->setAttribute(Qt::WA_TransparentForMouseEvents);
        // Room for two lines and 2 px to spare: with a line spacing of 17 px that makes 36 px. A
        // longer name is cut, so it cannot stretch its row.
        name->setMaximumHeight(name->fontMetrics().lineSpacing() * 2 + 2);
        keepsToItsColumn(name);
        tileColumn->addWidget(name);
        QLabel *status = kitcheck::label(
            kitStatusTitle(l10n, kit), 12, QFont::Normal, palette.secondaryText, tile);
        status->setAttribute(Qt::WA_TransparentForMouseEvents);
        status->setMaximumHeight(status->fontMetrics().lineSpacing() * 2 + 2);
        keepsToItsColumn(status);
        tileColumn->addWidget(status);
        // A push button reckons its size from its own text and icon and not from a layout inside
        // it, so without this the tile would be too small for its content. The width is the 80 px
        // cover and two margins of 8, 96 px in all; three tiles with two gaps of 8 need 304 px.
        tile->setMinimumSize(kTileCover + 16, tileColumn->sizeHint().height());
        connect(tile, &QPushButton::clicked, this, [this, kit] { m_actions.answer.open(kit); });
        row->addWidget(tile, 0, i);
    }
    column->addLayout(row);
    return block;
}

// The left button adds the kit to the collection in both cases, with add(false). The right one
// depends on the level: after a strong match it ends the check with done(), otherwise it calls
// add(true) for the wishlist.
QWidget *KitCheckPanel::footer(const KitCheckDone &state)
{
    const AppLocalizations &l10n = m_locale.localizations();
    const bool strong = state.level() == KitCheckLevel::Strong;
    auto *left = new WrappingPillButton(
        strong ? l10n.kitCheckAddAnyway() : l10n.kitCheckAddAsNewKit(), false);
    left->setObjectName(u"kitCheckAddKit"_s);
    auto *right = new WrappingPillButton(strong ? l10n.done() : l10n.addToWishlist(), true);
    // The name follows the action, so a focus remembered on Done is not handed by name to the
    // wishlist button of a later answer.
    right->setObjectName(strong ? u"kitCheckDone"_s : u"kitCheckAddWish"_s);
    connect(left, &QPushButton::clicked, this, [this] { m_actions.add(false); });
    if (strong)
        connect(right, &QPushButton::clicked, this, [this] { m_actions.done(); });
    else
        connect(right, &QPushButton::clicked, this, [this] { m_actions.add(true); });
    return kitcheck::answerBar(u"kitCheckFooter"_s, left, right, m_content);
}

} // namespace dazz
