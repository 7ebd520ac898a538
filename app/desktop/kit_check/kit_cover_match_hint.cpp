/*
 * Shows the editor's cover match as a card and animates the widget's own height as the card comes
 * and goes. The subscription to the controller stores each match and calls render, which builds
 * the card anew; resizeTo then runs the height to its target, and settleHeight either drops the
 * card or hands the height back to the layout. Language and theme changes rebuild through the same
 * render, without an announcement. The buttons leave the card alone: they report to the
 * controller, and the card changes when a new match value arrives.
 */
#include "desktop/kit_check/kit_cover_match_hint.h"

#include <QAccessible>
#include <QDate>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include "blocs/project_editor_controller.h"
#include "desktop/kit_check/kit_check_compare_page.h"
#include "desktop/kit_check/kit_check_parts.h"
#include "l10n/app_localizations.h"
#include "l10n/locale_service.h"
#include "overlays/desktop_overlays.h"
#include "overlays/overlay_layer.h"
#include "services/kit_check/kit_texts.h"
#include "services/projects_flow.h"
#include "styles/kit_check_palette.h"
#include "utils/fire_and_forget.h"
#include "widgets/flow_layout.h"
#include "widgets/photo_image_cache.h"
#include "widgets/theme_rebuild.h"

using namespace Qt::StringLiterals;

namespace dazz {

KitCoverMatchHint::KitCoverMatchHint(ProjectEditorController &controller,
                                     LocaleService &locale,
                                     PhotoImageCache *images,
                                     ProjectsFlow *flow,
                                     KitCoverCompare compare,
                                     QWidget *parent)
    : QWidget(parent)
    , m_controller(controller)
    , m_locale(locale)
    , m_images(images)
    , m_flow(flow)
    , m_compare(std::move(compare))
    , m_resize(new QVariantAnimation(this))
{
    setObjectName(u"kitCoverMatchHint"_s);
    // no taller than the card: a column's spare height goes below it
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    m_resize->setDuration(kResizeMs);
    m_resize->setEasingCurve(QEasingCurve::OutCubic);
    // Each frame pins the height, which overrules the layout until settleHeight lifts the limit.
    connect(m_resize, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        setFixedHeight(value.toInt());
    });
    connect(m_resize, &QVariantAnimation::finished, this, &KitCoverMatchHint::settleHeight);
    m_subscription =
        m_controller.coverMatch().listen([this](const std::optional<KitCoverMatch> &match) {
            // Stored first, because render and the height functions read m_match, not an argument.
            m_match = match;
            render(true);
        });
    connect(&m_locale, &LocaleService::changed, this, [this] { render(false); });
    // From height 0, render either opens the card for a match that is already there or, without
    // one, settles at 0 straight away with no animation.
    setFixedHeight(0);
    render(true);
}

KitCoverMatchHint::~KitCoverMatchHint() = default;

int KitCoverMatchHint::cardHeight(int width) const
{
    if (!m_card)
        return 0;
    // The texts wrap, so the height depends on the width; the size hint serves only a card without
    // such a dependency.
    return m_card->hasHeightForWidth() ? m_card->heightForWidth(width)
                                       : m_card->sizeHint().height();
}

// A card 120 px high gives 128 with the gap. Once the match is gone the result is 0, even while
// the old card is still sliding out of sight.
int KitCoverMatchHint::heightForWidth(int width) const
{
    return m_match && m_card ? kGap + cardHeight(width) : 0;
}

QSize KitCoverMatchHint::sizeHint() const
{
    // wrapped labels prefer long lines; the card takes the editor column's width instead
    return {minimumSizeHint().width(), heightForWidth(width())};
}

QSize KitCoverMatchHint::minimumSizeHint() const
{
    return {m_card ? m_card->minimumSizeHint().width() : 0, 0};
}

void KitCoverMatchHint::placeCard()
{
    // at its full height under the gap: a smaller hint shows its top part
    if (m_card)
        m_card->setGeometry(0, kGap, width(), cardHeight(width()));
}

// A new width wraps the texts differently, so the card's height is worked out again. No layout
// holds the card; without this call it would keep its old size.
void KitCoverMatchHint::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placeCard();
}

// The colours are written into the card when it is built, so a palette change needs a new card.
// Without a match there is nothing to rebuild, and a card that is closing is left to finish.
void KitCoverMatchHint::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    rebuildOnPaletteChange(this, event, m_themeRebuild, [this] {
        if (m_match)
            render(false);
    });
}

int KitCoverMatchHint::shownHeight() const
{
    if (!m_match || !m_card)
        return 0;
    return heightForWidth(width());
}

// Starts from the present height, not from an end point: if a new match arrives when a closing
// hint is down to 40 px, it grows again from 40. Stopping a run midway does not emit finished, so
// the abandoned run never settles.
void KitCoverMatchHint::resizeTo(int target)
{
    m_resize->stop();
    // There is no distance to animate, but the height may still be pinned by render, so it has to
    // be settled here.
    if (height() == target) {
        settleHeight();
        return;
    }
    m_resize->setStartValue(height());
    m_resize->setEndValue(target);
    m_resize->start();
}

// The end of each resize. Decides by m_match at this moment, not by the direction of the run.
void KitCoverMatchHint::settleHeight()
{
    if (!m_match) {
        // the card went up with the hint; it goes only now that it is out of sight
        if (m_card) {
            m_card->hide();
            m_card->deleteLater();
            m_card = nullptr;
        }
        setFixedHeight(0);
        updateGeometry();
        return;
    }
    // shown: the height follows the card again (a narrower editor wraps its texts)
    setMinimumHeight(0);
    // Together with the minimum of 0 this undoes setFixedHeight, so the layout goes by
    // heightForWidth again.
    setMaximumHeight(QWIDGETSIZE_MAX);
}

// Without a match the present card is kept and only the height runs to 0; with one the card is
// replaced, even if the match is the same, so that texts and colours are fresh.
void KitCoverMatchHint::render(bool announce)
{
    if (!m_match) {
        resizeTo(0);
        return;
    }
    if (m_card) {
        // out of the hint at once, so that only the card shown is found in it
        m_card->hide();
        m_card->setParent(nullptr);
        // Deleted later, not here: render may have been reached from a click on one of this card's
        // own buttons.
        m_card->deleteLater();
        m_card = nullptr;
    }
    // Pins the height while the card is swapped, so the hint does not jump to the new card's size
    // before the animation starts from this value.
    const int from = height();
    setFixedHeight(from);
    const KitCheckPalette &palette = KitCheckPalette::current();
    const AppLocalizations &l10n = m_locale.localizations();
    // A reference into m_match, valid only as long as m_match is not replaced during this call.
    const Project &kit = m_match->match.project;
    m_card = new QWidget(this);
    m_card->setObjectName(u"kitCoverMatchCard"_s);
    m_card->setAttribute(Qt::WA_StyledBackground);
    m_card->setStyleSheet(u"#kitCoverMatchCard { background: %1; border-radius: 12px; }"_s.arg(
        palette.accentTint.name(QColor::HexArgb)));
    auto *column = new QVBoxLayout(m_card);
    column->setContentsMargins(12, 12, 12, 8);
    column->setSpacing(6);
    auto *row = new QHBoxLayout;
    row->setSpacing(12);
    auto *cover = new KitCover(m_images, kit, 8, false, m_card);
    cover->setFixedSize(56, 56);
    row->addWidget(cover, 0, Qt::AlignTop);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    // A missing name and one of blanks alone both end up empty and take the unnamed title.
    const QString name = kit.projectName().value_or(QString()).trimmed();
    QLabel *title = kitcheck::label(name.isEmpty() ? l10n.kitCheckLooksLikeUnnamed()
                                                   : l10n.kitCheckLooksLike(name),
                                    15,
                                    QFont::Bold,
                                    palette.text,
                                    m_card);
    title->setObjectName(u"kitCoverMatchTitle"_s);
    texts->addWidget(title);
    const QString sentence = kitStatusSentence(l10n, kit, QDate::currentDate());
    texts->addWidget(kitcheck::label(sentence, 13, QFont::Normal, palette.secondaryText, m_card));
    // read out as it appears, like a live region: what the card says, not only that it came
    m_card->setAccessibleName(title->text());
    m_card->setAccessibleDescription(sentence);
    row->addLayout(texts, 1);
    column->addLayout(row);
    // the column is narrow, German labels are long: the buttons wrap
    auto *buttons = new FlowLayout(0, 0);
    QPushButton *compare = kitcheck::quietButton(l10n.kitCheckCompare(), QString(), m_card);
    compare->setObjectName(u"kitCoverMatchCompare"_s);
    QPushButton *open = kitcheck::quietButton(l10n.kitCheckOpenProject(), QString(), m_card);
    open->setObjectName(u"kitCoverMatchOpen"_s);
    QPushButton *notSame = kitcheck::quietButton(l10n.kitCheckNotSame(), QString(), m_card);
    notSame->setObjectName(u"kitCoverMatchNotSame"_s);
    for (QPushButton *bold : {compare, open}) {
        QFont font = bold->font();
        font.setWeight(QFont::Bold);
        bold->setFont(font);
    }
    // A plain text replacement: it works only while quietButton writes the accent colour in this
    // same #AARRGGBB form, and otherwise leaves the style sheet as it was.
    notSame->setStyleSheet(notSame->styleSheet().replace(palette.accent.name(QColor::HexArgb),
                                                         palette.text.name(QColor::HexArgb)));
    connect(compare, &QPushButton::clicked, this, [this] {
        fireAndForget(runCompare(), u"kit cover compare"_s);
    });
    connect(open, &QPushButton::clicked, this, [this] {
        // The card can still be clicked while it shrinks, when the match is already gone.
        if (!m_match)
            return;
        // Copied before the controller is called, so a change of m_match cannot pull the project
        // away.
        const Project matched = m_match->match.project;
        m_controller.logCoverMatchAction(u"open"_s);
        if (m_flow)
            m_flow->openProject(this, matched);
    });
    connect(notSame, &QPushButton::clicked, this, [this] { m_controller.answerCoverMatch(false); });
    buttons->addWidget(compare);
    buttons->addWidget(open);
    buttons->addWidget(notSame);
    column->addLayout(buttons);
    // Called directly, since no resize event comes when the hint's size stays the same.
    placeCard();
    m_card->show();
    updateGeometry();
    // measured with the fonts the style sheet gives, not those it was built with
    m_card->ensurePolished();
    resizeTo(shownHeight());
    if (announce) {
        // Sent after the card has its name, description and place, so a screen reader finds them
        // complete.
        QAccessibleEvent shown(m_card, QAccessible::Alert);
        QAccessible::updateAccessibility(&shown);
        Q_EMIT announced(m_card);
    }
}

// Suspends while the compare page is open. The hint may be destroyed or its match replaced in that
// time, so after the await it relies on local copies and checks `self` before touching a member.
QCoro::Task<> KitCoverMatchHint::runCompare()
{
    if (!m_match || !m_compare)
        co_return;
    const QPointer<KitCoverMatchHint> self(this);
    m_controller.logCoverMatchAction(u"compare"_s);
    const KitCoverMatch shown = *m_match;
    const std::optional<bool> same = co_await m_compare(this, shown.cover, shown.match.project);
    // No value means closed without an answer and leaves the match standing; false is an answer
    // and goes on to the controller.
    if (!self || !same)
        co_return;
    m_controller.answerCoverMatch(*same);
}

namespace {

// A plain function, not a capturing lambda: the coroutine must own its arguments.
QCoro::Task<std::optional<bool>> compareOverWindow(
    LocaleService *texts, PhotoImageCache *images, QWidget *from, QString cover, Project kit)
{
    OverlayLayer *layer = OverlayLayer::nearest(from);
    if (!layer)
        co_return std::nullopt;
    auto *page = new KitCheckComparePage(cover, kit, *texts, images, {});
    page->setMinimumSize(layer->size()); // a whole page over the editor, not a dialog
    const QPointer<KitCheckComparePage> shown(page);
    // The page is held by a QPointer, so a late answer after it is gone does nothing. An empty
    // QVariant keeps "no answer" apart from false.
    page->setDone([shown](std::optional<bool> answer) {
        if (shown)
            popRoute(shown, answer ? QVariant(*answer) : QVariant());
    });
    OverlayRoute *route = pushDialogOverlay(
        *layer, u"Kit Check Compare"_s, BarrierRule::Block, page, QSize(100000, 100000), 0);
    co_return co_await resultOf<bool>(route);
}

} // namespace

// The returned function keeps both pointers, so the locale service and the cache must outlive it.
KitCoverCompare fullWindowKitCompare(LocaleService &locale, PhotoImageCache *images)
{
    LocaleService *const texts = &locale;
    return [texts, images](QWidget *from, QString cover, Project kit) {
        return compareOverWindow(texts, images, from, std::move(cover), std::move(kit));
    };
}

} // namespace dazz
