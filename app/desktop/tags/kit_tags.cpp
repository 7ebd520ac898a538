/*
 * Shows a kit's tags as chips and lets the person change them in a popover. A click or key on
 * KitTagsButton reaches open(), which leads to a KitTagsHost whose controller comes from the given
 * factory. The popover's callbacks go to that controller, and each changed() signal sends a
 * rebuilt set of inputs back. The chips take a separate path: they are redrawn from the
 * repository's tags, the locale and the ids given to setTagIds(). A controller belongs to one host
 * and ends with it.
 */
#include "desktop/tags/kit_tags.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

#include "blocs/kit_tags_controller.h"
#include "desktop/tags/tags_popover.h"
#include "l10n/app_localizations.h"
#include "l10n/locale_service.h"
#include "overlays/desktop_overlays.h"
#include "overlays/snack_bar.h"
#include "repos/tags_repository.h"
#include "styles/style_properties.h"
#include "styles/theme_applier.h"
#include "widgets/flow_layout.h"
#include "widgets/tag_chips.h"

using namespace Qt::StringLiterals;

namespace dazz {

// The callbacks hold a plain pointer to the controller, so the inputs must not be used after it
// ends. The selection is worked out from the kit's ids against the same list that fills
// inputs.tags.
TagsManagerInputs kitTagsPopoverInputs(KitTagsController &controller)
{
    KitTagsController *kit = &controller;
    TagsManagerInputs inputs;
    inputs.selected = kitTagsInOrder(controller.personTags(), controller.kitTagIds());
    inputs.tags = controller.personTags();
    inputs.onChanged = [kit](const QList<Tag> &tags) { kit->changeSelection(tags); };
    inputs.onCreate = [kit](QString label, TagColor color) {
        return kit->createTag(std::move(label), color);
    };
    inputs.onReorder = [kit](const QList<Tag> &tags) { kit->reorderTags(tags); };
    inputs.onUpdate = [kit](const Tag &tag) { kit->updateTag(tag); };
    inputs.onDelete = [kit](const Tag &tag) { kit->deleteTag(tag); };
    inputs.kitCounts = controller.kitCounts();
    return inputs;
}

// The factory runs in the initialiser list, ahead of the popover, because the popover's first
// inputs are read from the controller.
KitTagsHost::KitTagsHost(MakeKitTagsController make, LocaleService &locale, QWidget *parent)
    : QWidget(parent)
    , m_controller(make())
{
    setObjectName(u"kitTagsHost"_s);
    m_popover = new TagsPopover(kitTagsPopoverInputs(*m_controller), locale, this);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_popover);
    connect(m_controller.get(), &KitTagsController::changed, this, [this] {
        m_popover->setInputs(kitTagsPopoverInputs(*m_controller));
    });
    // The texts are looked up when a save fails, so the message is in the language of that moment.
    LocaleService *texts = &locale;
    connect(m_controller.get(), &KitTagsController::saveFailed, this, [this, texts] {
        showSnackBar(this, texts->localizations().tagsNotSaved());
    });
    // Focus given to the host lands in the query field.
    setFocusProxy(m_popover->queryField());
}

// Left to QWidget, the popover would be deleted after the members, when the controller its
// callbacks point at is already freed. Deleting it here keeps the controller alive for calls made
// on the way out; dispose() follows, and the unique_ptr frees the controller after this body.
KitTagsHost::~KitTagsHost()
{
    delete m_popover;
    m_controller->dispose();
}

// The factory moves into the builder and is called by the host's constructor, so no controller
// exists before the host does.
OverlayRoute *openKitTagsPopover(QWidget *anchor, MakeKitTagsController make, LocaleService &locale)
{
    LocaleService *texts = &locale;
    return openDesktopPopover(
        anchor, [make = std::move(make), texts] { return new KitTagsHost(make, *texts); }, false);
}

DesktopKitTagChips::DesktopKitTagChips(TagsRepository &store,
                                       LocaleService &locale,
                                       bool alignEnd,
                                       QWidget *parent)
    : QWidget(parent)
    , m_store(store)
    , m_locale(locale)
    , m_alignEnd(alignEnd)
    , m_addTags(new QLabel(this))
{
    setObjectName(u"kitTagChips"_s);
    // Clicks pass through to the widget around the chips, which is how a click on a chip opens the
    // popover of KitTagsButton.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // The chips have a widget of their own, so render() can hide them in one step.
    auto *chips = new QWidget(this);
    m_flow = new FlowLayout(5, 5, chips);
    m_flow->setContentsMargins(0, 0, 0, 0);
    m_addTags->setObjectName(u"addTags"_s);
    setTextRole(m_addTags, TextRole::BodySmall);
    setFontWeight(m_addTags, 500);
    setTone(m_addTags, Tone::Primary);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    if (m_alignEnd)
        row->addStretch(1);
    row->addWidget(m_addTags);
    row->addWidget(chips, 0);
    if (!m_alignEnd)
        row->addStretch(1);
    // The listener ignores the list it is given, since render() reads the store itself. The direct
    // call at the end covers the first display.
    m_subscription = m_store.tags().listen([this](const QList<Tag> &) { render(); });
    connect(&m_locale, &LocaleService::changed, this, [this] { render(); });
    render();
}

// The same ids in the same order are dropped, which spares rebuilding the chips; a changed order
// alone does rebuild them.
void DesktopKitTagChips::setTagIds(const QStringList &ids)
{
    if (ids == m_ids)
        return;
    m_ids = ids;
    render();
}

QStringList DesktopKitTagChips::shownLabels() const
{
    return m_shown;
}

void DesktopKitTagChips::render()
{
    const QList<Tag> tags = kitTagsInOrder(m_store.currentTags(), m_ids);
    m_addTags->setText(m_locale.localizations().tagsAddTags());
    m_addTags->setVisible(tags.isEmpty());
    m_shown.clear();
    // takeAt() gives up the layout item but leaves its widget a child of the chips' parent, so
    // both are deleted; otherwise old chips would stay beside the new ones.
    while (QLayoutItem *item = m_flow->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    for (const Tag &tag : tags) {
        m_flow->addWidget(new TagChip(tag.label, tag.color, m_flow->parentWidget()));
        m_shown.append(tag.label);
    }
    // Both levels report a new size, so the surrounding layouts make room for more or fewer chips.
    m_flow->parentWidget()->setVisible(!tags.isEmpty());
    m_flow->parentWidget()->updateGeometry();
    updateGeometry();
}

KitTagsButton::KitTagsButton(Look look,
                             TagsRepository &store,
                             LocaleService &locale,
                             MakeKitTagsController make,
                             QWidget *parent)
    : QWidget(parent)
    , m_look(look)
    , m_locale(locale)
    , m_make(std::move(make))
    , m_chips(new DesktopKitTagChips(store, locale, look == Look::Row, this))
{
    setObjectName(look == Look::Field ? u"kitTagsField"_s : u"kitTagsRow"_s);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    auto *row = new QHBoxLayout(this);
    if (look == Look::Field) {
        setMinimumHeight(36);
        row->setContentsMargins(10, 7, 10, 7);
    } else {
        row->setContentsMargins(14, 9, 14, 9);
        m_title = new QLabel(this);
        m_title->setObjectName(u"kitTagsTitle"_s);
        setTextRole(m_title, TextRole::BodySmall);
        setTone(m_title, Tone::Muted);
        row->addWidget(m_title);
        row->addSpacing(16);
    }
    row->addWidget(m_chips, 1);
    // Run once here and again at each change of language. m_title stays null in the Field look,
    // hence the test.
    const auto texts = [this] {
        const AppLocalizations &l10n = m_locale.localizations();
        setAccessibleName(l10n.tagsChange());
        if (m_title)
            m_title->setText(l10n.tags());
    };
    connect(&m_locale, &LocaleService::changed, this, texts);
    texts();
}

// Allows one popover at a time: while the last route is not done, another click or key does
// nothing. m_route turns null by itself once the route is deleted.
void KitTagsButton::open()
{
    // a closed route lingers until it is deleted
    if (m_route && !m_route->outcome()->isDone())
        return;
    m_route = openKitTagsPopover(this, m_make, m_locale);
}

// Opens on release and only inside the widget, so moving off before letting go cancels the click.
void KitTagsButton::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
        open();
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

// A handled key returns with the event still accepted and goes no further; the base class ignores
// the others, so a parent can use them.
void KitTagsButton::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Space || event->key() == Qt::Key_Return
        || event->key() == Qt::Key_Enter) {
        open();
        return;
    }
    QWidget::keyPressEvent(event);
}

void KitTagsButton::paintEvent(QPaintEvent *)
{
    const AppTheme &theme = appliedTheme();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (m_look == Look::Field) {
        painter.setPen(QPen(hasFocus() ? theme.colors.primary : theme.colors.outlineVariant, 1));
        painter.setBrush(theme.colors.surfaceContainer);
        // The half-pixel inset centres the 1-pixel outline on whole pixels: at a width of 200 it
        // runs from 0.5 to 199.5.
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 7, 7);
        return;
    }
    // the row's divider below it
    painter.fillRect(QRect(0, height() - 1, width(), 1), theme.divider);
}

} // namespace dazz
