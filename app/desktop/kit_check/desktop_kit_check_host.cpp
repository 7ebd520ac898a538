/*
 * Hosts a page widget and runs picture checks next to it. A picture from the file dialog, the
 * clipboard or a drop ends up in check(), which retires the running check, makes a new cubit and
 * listens to it. State, selection and flag changes all go through refresh(), which derives the
 * paste and drop handlers, the panel, the divider and the value handed to the page from what holds
 * at that moment. The panel's buttons come back through kitCheckPanelActions, whose crop and
 * comparison coroutines look the check up again after their wait, because another picture may have
 * replaced it meanwhile.
 */
#include "desktop/kit_check/desktop_kit_check_host.h"

#include <functional>

#include <QBoxLayout>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>

#include "desktop/kit_check/kit_check_panel.h"
#include "desktop/kit_check/kit_check_parts.h"
#include "l10n/app_localizations.h"
#include "l10n/locale_service.h"
#include "overlays/snack_bar.h"
#include "services/feature_flags.h"
#include "services/projects_flow.h"
#include "styles/app_theme.h"
#include "styles/icons.h"
#include "styles/kit_check_palette.h"
#include "styles/style_properties.h"
#include "styles/theme_applier.h"
#include "utils/feature_flag_source.h"
#include "utils/fire_and_forget.h"
#include "widgets/follow_theme_and_language.h"

using namespace Qt::StringLiterals;

namespace dazz {
namespace {

// What the panel's actions share: the screen they open their pages over, the pages and the
// check shown now.
struct KitCheckActionsContext
{
    // Turns null when the screen is destroyed, which is how a coroutine that resumes late learns
    // that nothing is left to act on.
    QPointer<QWidget> from;
    std::shared_ptr<KitCheckPages> pages;
    // Asked anew at each use instead of keeping a cubit pointer, since the host swaps its cubit
    // with every new picture.
    std::function<KitCheckCubit *()> current;
};

using KitCheckActionsContextPtr = std::shared_ptr<const KitCheckActionsContext>;

// The context is taken by value, so the coroutine keeps it alive while the page is open, even if
// the panel and its actions are gone by then.
QCoro::Task<> cropAndRecheck(KitCheckActionsContextPtr context)
{
    // The tests run from left to right for a reason: `current` may reach into the screen itself,
    // as the host's lambda over its own `this` does, so it is called only once `from` is known to
    // be alive.
    KitCheckCubit *const asked = context->from && context->pages ? context->current() : nullptr;
    if (!asked)
        co_return;
    asked->logAction(u"crop"_s);
    const std::optional<QString> cropped =
        co_await context->pages->crop(context->from, asked->firstPicture());
    // the crop goes to the check that opened it, and only while it is still shown
    if (!context->from || context->current() != asked || !cropped)
        co_return;
    asked->checkCropped(*cropped);
}

// The match is copied into the coroutine because the button passes a reference, which need not
// last until the comparison page closes.
QCoro::Task<> compareAndAnswer(KitCheckActionsContextPtr context, KitMatch match)
{
    KitCheckCubit *const asked = context->from && context->pages ? context->current() : nullptr;
    if (!asked)
        co_return;
    asked->logAction(u"compare"_s);
    const std::optional<bool> same =
        co_await context->pages->compare(context->from, pictureOf(asked->state()), match.project);
    // If another picture was checked while the page was open, `current` gives a different cubit
    // and the answer is dropped. Closing the page without a choice gives no value and changes
    // nothing either.
    if (!context->from || context->current() != asked || !same)
        co_return;
    // A value of false gets here too: "not the same kit" is an answer, unlike an empty optional.
    asked->answerSameKit(match, *same);
}

} // namespace

KitCheckPanelActions kitCheckPanelActions(QWidget *owner,
                                          std::shared_ptr<KitCheckPages> pages,
                                          std::function<KitCheckCubit *()> current,
                                          KitCheckPanelHooks hooks)
{
    // one shared context: g++ 12 misreads copies of a QPointer into several lambdas as a use
    // after free (-Wuse-after-free at -O2)
    const auto context = std::make_shared<const KitCheckActionsContext>(
        KitCheckActionsContext{owner, std::move(pages), std::move(current)});
    KitCheckPanelActions actions;
    // Copied, not moved, because `done` below needs the same hook.
    actions.close = hooks.close;
    actions.retry = [context] { context->current()->retry(); };
    // Logging has to come before closing: in the host, closing retires the check, and `current`
    // then gives null. `add` keeps the same order, as its hook closes the panel too.
    actions.done = [context, closing = hooks.close] {
        context->current()->logAction(u"done"_s);
        closing();
    };
    actions.add = [context, adding = std::move(hooks.add)](bool wishList) {
        context->current()->logAction(wishList ? u"add_wishlist"_s : u"add_project"_s);
        adding(wishList);
    };
    actions.answer.crop = [context] {
        fireAndForget(cropAndRecheck(context), u"kit check crop"_s);
    };
    actions.answer.newImage = std::move(hooks.newImage);
    // This page brings no answer back, so the check is not looked up and nothing has to be
    // compared after the wait.
    actions.answer.seeKitsWithoutPhoto = [context] {
        if (context->pages && context->from)
            fireAndForget(context->pages->kitsWithoutPhoto(context->from), u"kits without photo"_s);
    };
    actions.answer.compare = [context](const KitMatch &match) {
        fireAndForget(compareAndAnswer(context, match), u"kit check compare"_s);
    };
    actions.answer.open = [context, opening = std::move(hooks.open)](const Project &kit) {
        context->current()->logAction(u"open"_s);
        opening(kit);
    };
    actions.answer.answerSame = [context](const KitMatch &match, bool same) {
        context->current()->answerSameKit(match, same);
    };
    return actions;
}

// The 2 px frame in the theme's primary colour over the whole area while files are dragged.
class DesktopKitCheckHost::DropBorder final : public QWidget
{
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override
    {
        // A 2 px pen is centred on its path, so the path runs 1 px inside the edges: in a 300 ×
        // 200 widget it goes from (1, 1) to (299, 199), and the stroke fills the outer 2 px
        // without being cut.
        QPainter painter(this);
        painter.setPen(QPen(appliedTheme().colors.primary, 2));
        painter.drawRect(QRectF(rect()).adjusted(1, 1, -1, -1));
    }
};

DesktopKitCheckHost::DesktopKitCheckHost(KitCheckHostServices services,
                                         ActiveRule isActiveFor,
                                         QWidget *page,
                                         PageView show,
                                         QWidget *parent)
    : QWidget(parent)
    , m_services(std::move(services))
    , m_isActiveFor(std::move(isActiveFor))
    , m_show(std::move(show))
    , m_page(page)
    , m_divider(new QWidget(this))
    , m_row(new QHBoxLayout(this))
    , m_dropBorder(new DropBorder(this))
{
    setObjectName(u"kitCheckHost"_s);
    setFocusPolicy(Qt::ClickFocus);
    // The system's dialog and clipboard are filled in once here, so runPick() and runPaste() can
    // call the functions without testing them.
    if (!m_services.pick) {
        m_services.pick = [](QWidget *from) { return selectImageFileFromGalleryWithResult(from); };
    }
    if (!m_services.paste)
        m_services.paste = [] { return pastedImageFiles(); };
    m_row->setContentsMargins(0, 0, 0, 0);
    m_row->setSpacing(0);
    page->setParent(this);
    // the page's shortcuts and its paste want the focus inside the page, not on its frame
    setFocusProxy(page);
    m_row->addWidget(page, 1);
    m_divider->setObjectName(u"kitCheckDivider"_s);
    m_divider->setFixedWidth(1);
    m_divider->setAttribute(Qt::WA_StyledBackground);
    // The divider is in no layout yet; placePanel() puts it next to the panel, and until then it
    // must not show at the host's corner.
    m_divider->hide();
    m_selectionSubscription =
        m_services.selection.listen([this](const std::optional<DesktopSelection> &) { refresh(); });
    // Without this object a flag change is seen at the next refresh from another cause, such as a
    // new selection, because enabled() reads the flag each time.
    if (m_services.flagsChanged)
        connect(m_services.flagsChanged, &FeatureFlags::changed, this, [this] { refresh(); });
    // The border lies over the whole host, so mouse events have to pass through it to the page.
    m_dropBorder->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_dropBorder->hide();
    // Comes last because it uses the members set up above. It also calls `show`, so that callback
    // runs once before the constructor has returned.
    refresh();
}

DesktopKitCheckHost::~DesktopKitCheckHost()
{
    // Unsubscribed before closing, so that a state sent during close() cannot call refresh() on a
    // host that is being destroyed.
    m_checkSubscription = {};
    if (m_cubit)
        m_cubit->close();
}

bool DesktopKitCheckHost::enabled() const
{
    return m_services.flags && m_services.flags->isOn(QString(kKitCheckFlag.toString()));
}

bool DesktopKitCheckHost::isActive() const
{
    // The rule is called without a test for an empty function, so a host needs one as soon as its
    // flag can be on.
    return enabled() && m_isActiveFor(m_services.selection.state());
}

// Can be called at any time and as often as needed: it compares what should exist with what does
// and only makes or removes the difference. Turning inactive removes the panel but leaves m_cubit
// alone, so turning active again builds a new panel on the same check.
void DesktopKitCheckHost::refresh()
{
    const bool active = isActive();
    // m_pasteFilter also stands for the drop target: the two are made and deleted together, so
    // testing one is enough.
    if (active && !m_pasteFilter) {
        m_pasteFilter = new ImagePasteFilter(this, [this] { pasteImage(); });
        m_pasteFilter->watch(m_page);
        // When several files are dropped at once, the first is checked and the others are ignored.
        m_dropTarget = new ImageDropTarget(
            this,
            [this](const QStringList &files) { check(files.first(), KitCheckSource::Drop); },
            [this](bool dragging) {
                m_dropBorder->setGeometry(rect());
                m_dropBorder->setVisible(dragging);
                // The panel is created after the border and would lie above it, so the border is
                // raised at each drag.
                m_dropBorder->raise();
            });
    } else if (!active && m_pasteFilter) {
        delete m_pasteFilter;
        m_pasteFilter = nullptr;
        delete m_dropTarget;
        m_dropTarget = nullptr;
        // If the host turns inactive in the middle of a drag, the deleted drop target can no
        // longer report its end, so the frame is taken away here.
        m_dropBorder->hide();
    }
    setAcceptDrops(active);

    const bool showPanel = active && m_cubit;
    if (showPanel && !m_panel) {
        KitCheckPanelHooks hooks;
        hooks.close = [this] { closePanel(); };
        hooks.add = [this](bool wishList) { add(wishList); };
        hooks.open = [this](const Project &kit) {
            if (m_services.flow)
                m_services.flow->openProject(this, kit);
        };
        hooks.newImage = [this] { pickImage(); };
        KitCheckPanelActions actions = kitCheckPanelActions(
            this, m_services.pages, [this] { return m_cubit.get(); }, std::move(hooks));
        // The panel is bound to this one cubit, so it must never outlast a change of m_cubit;
        // retireCheck() therefore drops both together.
        m_panel = new KitCheckPanel(
            *m_cubit, m_services.locale, m_services.images, std::move(actions), this);
        m_panel->show();
    } else if (!showPanel && m_panel) {
        // Hidden now but deleted later, because a click inside the panel may be what led here.
        m_panel->hide();
        m_panel->deleteLater();
        m_panel = nullptr;
    }
    m_divider->setVisible(m_panel != nullptr);
    m_divider->setStyleSheet(u"background: %1;"_s.arg(cssColor(KitCheckPalette::current().border)));
    placePanel();

    // Built from scratch, so closing or hiding the panel also clears the marks on the page.
    // Matches without a document ID cannot be marked, and a kit matched twice gives one entry in
    // the set.
    DesktopKitCheck shown;
    shown.enabled = enabled();
    shown.panelOpen = m_panel != nullptr;
    if (m_panel) {
        if (const auto *done = std::get_if<KitCheckDone>(&m_cubit->state())) {
            for (const KitMatch &match : done->matches) {
                if (match.project.documentID())
                    shown.matchedKitIds.insert(*match.project.documentID());
            }
        }
    }
    // Stored before the callback runs, so a page that asks kitCheck() from within it gets the new
    // value. The callback runs at every refresh, even when the value equals the last one.
    m_shown = shown;
    if (m_show)
        m_show(m_shown, *this);
}

// Leaves both m_panel and m_cubit null. The subscription goes first, so that a state sent by
// close() cannot start refresh() while the panel is half removed.
void DesktopKitCheckHost::retireCheck()
{
    m_checkSubscription = {};
    if (m_panel) {
        m_panel->hide();
        m_panel->deleteLater();
        m_panel = nullptr;
    }
    if (m_cubit) {
        m_cubit->close();
        // a click of the panel may still be running in the cubit's call
        std::shared_ptr<KitCheckCubit> gone(m_cubit.release());
        // The lambda does nothing itself; its captured pointer is the last owner, so the cubit is
        // destroyed when Qt disposes of the queued call, after the current click has returned.
        QMetaObject::invokeMethod(
            this, [gone] {}, Qt::QueuedConnection);
    }
}

// The common entry for every picture source. The focus has to be read before retireCheck(),
// because hiding the panel moves the focus out of it.
void DesktopKitCheckHost::check(QString file, KitCheckSource source)
{
    // a new picture from the panel keeps the focus on the control that asked for it, and what
    // had the focus before the first
    const QString inPanel = m_panel ? m_panel->focusedControl() : QString();
    if (inPanel.isEmpty())
        m_focusBefore = window()->focusWidget();
    retireCheck();
    m_cubit = m_services.makeCheck(std::move(file), source);
    m_checkSubscription = m_cubit->listen([this](const KitCheckState &) { refresh(); });
    // Builds the panel right away instead of waiting for the cubit's first change, so that it can
    // take the focus below. In an inactive host no panel appears and the focus stays where it is.
    refresh();
    if (m_panel)
        m_panel->takeFocus(inPanel);
}

void DesktopKitCheckHost::closePanel()
{
    // Read before the panel goes. If the user was already working elsewhere, for example in the
    // page, closing must not pull the focus away.
    const bool hadFocus = m_panel && !m_panel->focusedControl().isEmpty();
    retireCheck();
    refresh();
    if (!hadFocus)
        return;
    // Null when that widget has been destroyed in the meantime; the page then takes the focus, as
    // it does for a hidden or disabled widget.
    QWidget *before = m_focusBefore;
    if (before && before->isVisible() && before->isEnabled())
        before->setFocus(Qt::OtherFocusReason);
    else
        m_page->setFocus(Qt::OtherFocusReason);
}

void DesktopKitCheckHost::pickImage()
{
    fireAndForget(runPick(), u"kit check pick"_s);
}

QCoro::Task<> DesktopKitCheckHost::runPick()
{
    // The host may be destroyed while the dialog is open, so `this` must not be touched after the
    // wait until this guard has been tested.
    const QPointer<DesktopKitCheckHost> self(this);
    const ImagePickResult picked = co_await m_services.pick(this);
    if (!self || !picked.file)
        co_return;
    // Unlike a paste, a picked file counts even if the host has turned inactive meanwhile: the
    // check runs without a panel until the host is active again.
    check(*picked.file, KitCheckSource::SearchIcon);
}

void DesktopKitCheckHost::pasteImage()
{
    fireAndForget(runPaste(), u"kit check paste"_s);
}

QCoro::Task<> DesktopKitCheckHost::runPaste()
{
    const QPointer<DesktopKitCheckHost> self(this);
    const QStringList files = co_await m_services.paste();
    // Asked again after the wait, because the selection or the flag may have changed while the
    // clipboard was being read.
    if (!self || !isActive())
        co_return;
    if (files.isEmpty()) {
        showSnackBar(this, m_services.locale.localizations().noImageOnClipboard());
        co_return;
    }
    check(files.first(), KitCheckSource::Paste);
}

// Reached only through the panel's hook, so a cubit exists here. In states other than done there
// is no picture to hand on, and nothing happens.
void DesktopKitCheckHost::add(bool wishList)
{
    const auto *done = std::get_if<KitCheckDone>(&m_cubit->state());
    if (!done)
        return;
    // Copied before closePanel(), since `done` points into the state of the cubit that closing
    // retires.
    const QString picture = done->picture;
    closePanel();
    if (m_services.flow) {
        fireAndForget(m_services.flow->createProject(
                          QPointer<QObject>(this), wishList, u"kit_check"_s, picture),
                      u"kit check add"_s);
    }
}

void DesktopKitCheckHost::setPanelRoom(KitCheckPanelRoom room)
{
    m_room = std::move(room);
    placePanel();
}

void DesktopKitCheckHost::placePanel()
{
    if (!m_panel)
        return;
    // beside the page while the page keeps its least width, else in the page's room under its
    // top bar: a squeezed page would cut its toolbar, and a panel over the page would hide it
    const int least = m_room.leastWidth
                          ? m_room.leastWidth()
                          : m_page->minimumSizeHint().expandedTo(m_page->minimumSize()).width();
    QBoxLayout *room = m_room.row ? m_room.row() : nullptr;
    // With a least page width of 700, a 1 px divider and a 360 px panel, the panel stands beside
    // the page from 1061 px on and moves into the page's row at 1060. Without such a row it always
    // stays beside.
    const bool beside = !room || width() >= least + m_divider->width() + KitCheckPanel::kWidth;
    QBoxLayout *into = beside ? m_row : room;
    // Already in the right row, so nothing moves. This matters because every resize and refresh
    // comes through here, and moving the panel disturbs the focus.
    if (into->indexOf(m_panel) >= 0)
        return;
    // moving the panel hides it for a moment, which would hand its focus on
    const QString focused = m_panel->focusedControl();
    // The panel may be in either row or in none yet, so both are cleared; removing a widget that a
    // layout does not hold does nothing.
    for (QBoxLayout *from : {static_cast<QBoxLayout *>(m_row), room}) {
        if (from) {
            from->removeWidget(m_divider);
            from->removeWidget(m_panel);
        }
    }
    // The divider goes in first so that the line stands between the page and the panel.
    into->addWidget(m_divider);
    into->addWidget(m_panel);
    m_divider->show();
    m_panel->show();
    if (!focused.isEmpty())
        m_panel->takeFocus(focused);
}

QSize DesktopKitCheckHost::minimumSizeHint() const
{
    // the panel goes into the page when there is no room beside it, so it asks for no width
    const int page = m_page->minimumSizeHint().expandedTo(m_page->minimumSize()).width();
    return {page, QWidget::minimumSizeHint().height()};
}

void DesktopKitCheckHost::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    m_dropBorder->setGeometry(rect());
    // Each new width may cross the limit between standing beside the page and standing inside it.
    placePanel();
}

QPushButton *desktopKitCheckButton(LocaleService &locale, QWidget *parent)
{
    auto *button = new QPushButton(parent);
    button->setObjectName(u"kitCheckButton"_s);
    button->setFixedSize(32, 32);
    button->setCursor(Qt::PointingHandCursor);
    button->setAutoDefault(true); // Enter presses it, as Space does
    button->setIconSize(QSize(17, 17));
    // The locale is captured by reference and must therefore outlive the button; the same holds
    // for the hint line below.
    followThemeAndLanguage(button, locale, [button, &locale] {
        const KitCheckPalette &palette = KitCheckPalette::current();
        const QString tooltip = locale.localizations().kitCheckTooltip();
        button->setToolTip(tooltip);
        button->setAccessibleName(tooltip);
        button->setIcon(
            QIcon(iconPixmap(u"photo_camera"_s, palette.accent, 17, button->devicePixelRatioF())));
        button->setStyleSheet(
            u"QPushButton { background: %1; border: none; border-radius: 7px; }"_s.arg(
                cssColor(palette.accentTint)));
    });
    return button;
}

QWidget *desktopKitCheckHintLine(LocaleService &locale, QWidget *parent)
{
    auto *line = new QWidget(parent);
    line->setObjectName(u"kitCheckHintLine"_s);
    line->setAttribute(Qt::WA_StyledBackground);
    auto *row = new QHBoxLayout(line);
    row->setContentsMargins(20, 8, 20, 8);
    row->setSpacing(8);
    constexpr int kIcon = 14;
    // The transparent colour here and the empty text below are placeholders; the callback at the
    // end sets the real ones for the current theme and language.
    QLabel *icon = kitcheck::iconLabel(u"content_paste"_s, Qt::transparent, kIcon, line);
    row->addWidget(icon, 0, Qt::AlignTop);
    QLabel *text = kitcheck::label({}, 12, QFont::Normal, Qt::transparent, line);
    text->setObjectName(u"kitCheckHintText"_s);
    row->addWidget(text, 1);
    followThemeAndLanguage(line, locale, [line, icon, text, &locale] {
        const ColorScheme &colors = appliedTheme().colors;
        // The selector names this widget, so the border does not also appear on the labels inside
        // it.
        line->setStyleSheet(u"#kitCheckHintLine { border-bottom: 1px solid %1; }"_s.arg(
            cssColor(colors.outlineVariant)));
        icon->setPixmap(iconPixmap(
            u"content_paste"_s, colors.onSurfaceVariant, kIcon, icon->devicePixelRatioF()));
        text->setText(locale.localizations().kitCheckDesktopHint(u"Ctrl+V"_s));
        kitcheck::setLabelColor(text, colors.onSurfaceVariant);
    });
    return line;
}

} // namespace dazz
