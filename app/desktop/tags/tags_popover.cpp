/*
 * Runs the popover in which a kit's tags are searched, picked, created, reordered and edited.
 * TagsManagerState and its picker hold the data; the widget adds the highlighted row and redraws
 * its parts in render(). Typing, keys and row signals change the state or the highlight, and
 * render() derives rows, chips and key hints from them again. Creating, deleting, the edit card
 * and the colour menu are coroutines that may resume after the popover has gone, so they check a
 * QPointer and m_closing before touching members.
 */
#include "desktop/tags/tags_popover.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include "desktop/tags/tag_edit_card.h"
#include "desktop/tags/tag_rows_view.h"
#include "l10n/app_localizations.h"
#include "l10n/locale_service.h"
#include "overlays/desktop_overlays.h"
#include "overlays/desktop_question.h"
#include "overlays/overlay_layer.h"
#include "overlays/snack_bar.h"
#include "styles/style_properties.h"
#include "styles/theme_applier.h"
#include "styles/themed_icon.h"
#include "utils/error.h"
#include "utils/fire_and_forget.h"
#include "utils/logger.h"
#include "widgets/flow_layout.h"
#include "widgets/tag_chips.h"

using namespace Qt::StringLiterals;

namespace dazz {

namespace {

constexpr int kPopoverWidth = 300;
constexpr int kColourMenuWidth = 200;

// Takes both arguments by value, so they live in the coroutine's frame while the question is open.
// If the asking widget is already gone, the answer is no.
QCoro::Task<bool> askTagDelete(QPointer<QWidget> from, DesktopQuestion question)
{
    if (!from)
        co_return false;
    co_return co_await askDesktopQuestion(from, std::move(question));
}

// A key cap: a glyph or an icon in a small bordered box.
QLabel *keyCap(QWidget *parent, const QString &text, const QString &iconName)
{
    auto *cap = new QLabel(parent);
    cap->setObjectName(u"tagKeyCap"_s);
    setSurface(cap, u"tagKeyCap"_s);
    cap->setAlignment(Qt::AlignCenter);
    cap->setMinimumSize(18, 18);
    if (iconName.isEmpty())
        cap->setText(text);
    else
        setThemedIcon(cap, iconName, Tone::Muted, 11);
    return cap;
}

void clearFlow(FlowLayout *flow, const QWidget *keep = nullptr)
{
    // Runs backwards, because takeAt() shifts the items behind the one taken. Deleting the item
    // frees the layout's entry and not the widget, which is hidden now and deleted later.
    for (int i = flow->count() - 1; i >= 0; --i) {
        QLayoutItem *item = flow->itemAt(i);
        QWidget *widget = item->widget();
        if (widget == keep)
            continue;
        delete flow->takeAt(i);
        // a chip's own "×" may be what asked for this: it goes after its click
        widget->hide();
        widget->deleteLater();
    }
}

} // namespace

TagsPopover::TagsPopover(TagsManagerInputs inputs, LocaleService &locale, QWidget *parent)
    : QWidget(parent)
    , m_locale(locale)
    , m_field(new QWidget)
    , m_fieldFlow(new FlowLayout(5, 5, m_field))
    , m_query(new QLineEdit(m_field))
    , m_hintLine(new QLabel)
    , m_rows(new TagRowsView)
    , m_keyHints(new QWidget)
    , m_keyFlow(new FlowLayout(12, 4, m_keyHints))
{
    setObjectName(u"tagsPopover"_s);
    auto *inner = new QWidget;
    auto *column = new QVBoxLayout(inner);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    m_field->setObjectName(u"tagsQueryField"_s);
    setSurface(m_field, u"tagQuery"_s);
    m_field->setCursor(Qt::IBeamCursor);
    m_field->installEventFilter(this);
    m_fieldFlow->setContentsMargins(10, 9, 10, 9);
    m_fieldFlow->setLineAlignment(Qt::AlignVCenter);
    m_query->setObjectName(u"tagsQuery"_s);
    m_query->setFrame(false);
    m_query->setMinimumWidth(60);
    m_query->setFont(sizedFont(m_query->font(), 12));
    m_query->installEventFilter(this);
    limitTagInput(m_query, tagLabelInputLimit());
    colourPlaceholder();
    m_fieldFlow->addWidget(m_query);
    connect(m_query, &QLineEdit::textChanged, this, [this](const QString &text) {
        fitQuery();
        onTyped(text);
    });
    column->addWidget(m_field);

    m_hintLine->setObjectName(u"tagsHintLine"_s);
    setSurface(m_hintLine, u"tagHintLine"_s);
    // its size in the style sheet: a font set here is lost at the next theme switch
    setTone(m_hintLine, Tone::Muted);
    m_hintLine->setContentsMargins(10, 7, 10, 7);
    column->addWidget(m_hintLine);

    column->addWidget(m_rows);
    connect(m_rows, &TagRowsView::hovered, this, &TagsPopover::highlightRow);
    connect(m_rows, &TagRowsView::tapped, this, &TagsPopover::tap);
    connect(m_rows, &TagRowsView::editRequested, this, [this](int row, QRect button) {
        // The signal brings a row number, so the tag is looked up in the current matches. The
        // range check also turns away the create row, whose index equals matching.size().
        const QList<Tag> matching = m_state->picker().matchingTags();
        if (row >= 0 && row < matching.size())
            fireAndForget(edit(matching[row], button), u"tag edit card"_s);
    });
    connect(m_rows, &TagRowsView::colourRequested, this, [this](QRect button) {
        fireAndForget(chooseColour(button), u"new tag colour"_s);
    });
    connect(m_rows, &TagRowsView::reordered, this, [this](int from, int to) {
        // Set before the reorder, so a render set off by it already has the highlight on the moved
        // tag.
        m_highlight = to;
        m_state->reorder(from, to);
        render();
    });

    m_keyHints->setObjectName(u"tagsKeyHints"_s);
    setSurface(m_keyHints, u"tagKeyHints"_s);
    m_keyHints->setAttribute(Qt::WA_StyledBackground);
    m_keyFlow->setContentsMargins(10, 7, 10, 7);
    m_keyFlow->setLineAlignment(Qt::AlignVCenter);
    column->addWidget(m_keyHints);

    m_card = new DesktopPopoverCard(kPopoverWidth, inner, this);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(m_card);

    // Makes m_state, which the connection and the render below depend on. Later inputs go into the
    // same object, so the picker is connected once, here.
    setInputs(std::move(inputs));
    connect(&m_state->picker(), &TagPickerController::changed, this, [this] { render(); });
    connect(&m_locale, &LocaleService::changed, this, [this] { render(); });
    render();
    m_query->setFocus();
}

TagsPopover::~TagsPopover()
{
    // Set first: closing the card and dropping the state can set off signals or resume coroutines,
    // and render() and those coroutines stop at this flag. A QPointer to this widget is not yet
    // null while this body runs.
    m_closing = true;
    if (m_cardRoute) {
        if (OverlayLayer *layer = m_cardRoute->layer())
            layer->remove(m_cardRoute);
    }
    // saves the tag of a card still open, while the inputs' actions still stand
    m_state.reset();
}

// Fills in the missing actions, then makes the state on the first call or updates it on later
// ones. The first call does not render, as the constructor does that itself.
void TagsPopover::setInputs(TagsManagerInputs inputs)
{
    // The default actions are held by the state and may run late, so they reach the popover
    // through a QPointer. With it null, closing does nothing and the delete question answers no.
    QPointer<QWidget> self(this);
    LocaleService *texts = &m_locale;
    if (!inputs.confirmDelete) {
        inputs.confirmDelete = [self, texts](Tag tag, std::optional<int> count) {
            const AppLocalizations &l10n = texts->localizations();
            return askTagDelete(self,
                                {l10n.tagDeleteQuestion(tag.label),
                                 l10n.tagDeleteQuestionUsed(count.value_or(0)),
                                 l10n.cancel(),
                                 l10n.deleteText(),
                                 true});
        };
    }
    if (!inputs.closeRoute)
        inputs.closeRoute = [self] {
            if (self)
                popRoute(self);
        };
    if (!m_state) {
        m_state = std::make_unique<TagsManagerState>(std::move(inputs));
        return;
    }
    m_state->setInputs(std::move(inputs));
    render();
}

QWidget *TagsPopover::card() const
{
    return m_card;
}

TagEditCard *TagsPopover::editCard() const
{
    return m_editCard;
}

// Must count the rows that renderRows() builds: the matches, and one more under the same two
// conditions for the create row. If the two differ, the highlight, the arrow keys and activate()
// point at the wrong row.
int TagsPopover::rowCount() const
{
    TagPickerController &picker = m_state->picker();
    const bool creates = m_state->canCreate() && picker.labelToCreate().has_value();
    return int(picker.matchingTags().size()) + (creates ? 1 : 0);
}

// Fits m_highlight to the present rows without changing it: 4 with three rows gives 2. With no
// rows the result is -1, which callers read as no highlight.
int TagsPopover::currentHighlight() const
{
    return std::min(m_highlight, rowCount() - 1);
}

QStringList TagsPopover::keyHintLabels() const
{
    return m_keyLabels;
}

// Redraws the parts from the state, so it may be called after a change of whatever kind. The route
// is laid out last, when the parts have their new sizes.
void TagsPopover::render()
{
    if (m_closing || !m_state)
        return;
    renderField();
    renderRows();
    renderKeyHints();
    renderEditCard();
    m_hintLine->setText(m_locale.localizations().tagsPopoverHint());
    relayoutRoute();
}

// The field is as wide as what it shows, the typed text or else its hint, up to the card's
// width; chips fill the rest of its line.
void TagsPopover::fitQuery()
{
    const QFontMetrics metrics = m_query->fontMetrics();
    const QString &shown = m_query->text().isEmpty() ? m_query->placeholderText() : m_query->text();
    // Between 60 and 278 pixels: a text 100 wide gives 112, one 20 wide stays at 60 and one 400
    // wide stops at 278.
    const int wanted = metrics.horizontalAdvance(shown) + 12;
    m_query->setMinimumWidth(std::clamp(wanted, 60, kPopoverWidth - 22));
}

void TagsPopover::renderField()
{
    const AppLocalizations &l10n = m_locale.localizations();
    const QList<Tag> selected = m_state->picker().selectedTags();
    // Chips are rebuilt when the labels or colours differ in number or order. Typing leaves them
    // alone, which spares the field a new layout at each key.
    bool same = selected.size() == m_chips.size();
    for (qsizetype i = 0; same && i < selected.size(); ++i)
        same = m_chips[i]->label() == selected[i].label && m_chips[i]->color() == selected[i].color;
    // Done before the early return, since the hint also changes with the language while the chips
    // stay the same. fitQuery() follows because the field may be as wide as its hint.
    m_query->setPlaceholderText(selected.isEmpty() ? l10n.tagsFindOrCreate() : QString());
    fitQuery();
    if (same)
        return;
    clearFlow(m_fieldFlow, m_query);
    m_chips.clear();
    for (const Tag &tag : selected) {
        auto *chip = new TagChip(tag.label, tag.color, m_field);
        chip->setCursor(Qt::ArrowCursor);
        // The chip keeps the id, and the tag is looked up at the click, so a rename is seen and a
        // deleted tag is passed over. As the tag is selected, pick() toggles it off.
        const QString id = tag.id;
        chip->setRemoveAction(
            [this, id] {
                if (const auto found = m_state->picker().tagById(id))
                    pick(*found);
            },
            l10n.tagRemove(tag.label));
        m_fieldFlow->addWidget(chip);
        m_chips.append(chip);
    }
    // the query stays the last item of the field
    m_fieldFlow->removeWidget(m_query);
    m_fieldFlow->addWidget(m_query);
    m_field->updateGeometry();
}

void TagsPopover::renderRows()
{
    TagPickerController &picker = m_state->picker();
    const QList<Tag> matching = picker.matchingTags();
    const std::optional<QString> &open = m_state->openTagId();
    const int highlight = currentHighlight();
    const bool draggable = m_state->canReorderTags() && picker.canReorder();
    std::vector<TagRowEntry> rows;
    rows.reserve(std::size_t(matching.size()) + 1);
    for (qsizetype i = 0; i < matching.size(); ++i) {
        const Tag &tag = matching[i];
        // `open` is an optional, so without an open card the comparison is false for every tag.
        const bool isOpen = open == tag.id;
        // The entry's fields in their declared order. The row of the open card stays highlighted
        // even when the highlight has moved on, so two rows can be lit at once.
        rows.push_back({tag,
                        false,
                        picker.stateOf(tag) == TagPickState::OnAll,
                        i == highlight || isOpen,
                        isOpen,
                        draggable,
                        m_state->canOpenTags()});
    }
    // The create row comes last, at index matching.size(), which is how the highlight, activate()
    // and renderKeyHints() recognise it.
    if (const auto label = picker.labelToCreate(); label && m_state->canCreate()) {
        Tag fresh;
        fresh.label = *label;
        fresh.color = picker.colorToCreate();
        rows.push_back({fresh, true, false, highlight == matching.size(), false, false, false});
    }
    m_rows->rowDelegate()->setCreateWord(m_locale.localizations().tagsCreate());
    m_rows->rowsModel()->setRows(std::move(rows));
    m_rows->setVisible(m_rows->rowsModel()->rowCount() > 0);
    m_rows->updateGeometry();
    // The create word is not part of the model's data, so a new language alone would give no
    // dataChanged and needs this repaint.
    m_rows->viewport()->update();
}

void TagsPopover::renderKeyHints()
{
    const AppLocalizations &l10n = m_locale.localizations();
    const int rows = rowCount();
    const int highlight = currentHighlight();
    QStringList labels;
    if (rows > 1)
        labels.append(l10n.tagsKeyMove());
    // A highlighted index below the number of matches means Enter picks a tag; the one after them
    // is the create row. With three matches, 2 picks and 3 creates.
    if (highlight >= 0) {
        const bool picks = highlight < m_state->picker().matchingTags().size();
        labels.append(picks ? l10n.tagsKeyPick() : l10n.tagsKeyCreate());
    }
    labels.append(l10n.tagsKeyClose());
    // Equal labels mean the same caps too, so the hints are left in place. They are rebuilt when
    // the number of rows, the kind of highlighted row or the language changes a label.
    if (labels == m_keyLabels && m_keyFlow->count() > 0)
        return;
    m_keyLabels = labels;
    clearFlow(m_keyFlow);
    const auto hint = [this](const QList<QLabel *> &caps, const QString &text) {
        auto *item = new QWidget(m_keyHints);
        item->setObjectName(u"tagKeyHint"_s);
        auto *row = new QHBoxLayout(item);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(4);
        for (QLabel *cap : caps) {
            cap->setParent(item);
            row->addWidget(cap);
        }
        auto *label = new QLabel(text, item);
        label->setObjectName(u"tagKeyHintLabel"_s);
        setSurface(label, u"tagKeyHintLabel"_s); // sized by the style sheet, as the hint line
        setTone(label, Tone::Muted);
        row->addWidget(label);
        m_keyFlow->addWidget(item);
    };
    // `next` walks `labels` under the same conditions that filled it, so each text meets its caps.
    // A hint added above needs its counterpart here, at the same place.
    qsizetype next = 0;
    if (rows > 1)
        hint({keyCap(m_keyHints, {}, u"arrow_upward"_s),
              keyCap(m_keyHints, {}, u"arrow_downward"_s)},
             labels[next++]);
    if (highlight >= 0)
        hint({keyCap(m_keyHints, {}, u"keyboard_return"_s)}, labels[next++]);
    hint({keyCap(m_keyHints, u"esc"_s, {})}, labels[next]);
}

void TagsPopover::renderEditCard()
{
    if (!m_editCard || !m_state->openTagId())
        return;
    const QString id = *m_state->openTagId();
    TagPickerController &picker = m_state->picker();
    const std::optional<Tag> tag = picker.tagById(id);
    // Name and note come from the state, which holds what has been typed, and not from the saved
    // tag. The tag may be missing by now, and then no number of kits is asked for.
    m_editCard->render(tag,
                       m_state->nameText(),
                       m_state->noteText(),
                       picker.isLabelTaken(m_state->nameText(), id),
                       tag ? m_state->kitsWith(*tag) : std::nullopt);
}

void TagsPopover::relayoutRoute()
{
    // A popover that stands in no route has nothing to lay out, so a null route is passed over.
    if (OverlayRoute *route = OverlayRoute::of(this))
        route->relayout();
}

void TagsPopover::onTyped(const QString &text)
{
    m_state->picker().setQuery(text);
    // A new query gives other rows, so the highlight returns to the first one, and Enter takes the
    // first match or, without matches, creates the label.
    m_highlight = 0;
    render();
}

void TagsPopover::highlightRow(int row)
{
    // The view emits hovered at each move of the mouse; this spares a render while the pointer
    // stays on one row.
    if (row == m_highlight)
        return;
    m_highlight = row;
    render();
}

void TagsPopover::moveHighlight(int delta)
{
    const int rows = rowCount();
    if (rows == 0)
        return;
    // Stops at both ends instead of wrapping round. It starts from the fitted highlight, so after
    // the list has shrunk the first press already moves.
    const int next = std::clamp(currentHighlight() + delta, 0, rows - 1);
    highlightRow(next);
    // After highlightRow(), so the list has its new rows when it scrolls.
    m_rows->revealRow(next);
}

void TagsPopover::activate()
{
    const int highlight = currentHighlight();
    if (highlight < 0)
        return;
    // A copy of the list, so the tag handed to pick() stays valid while toggling changes the
    // picker.
    const QList<Tag> matching = m_state->picker().matchingTags();
    if (highlight < matching.size())
        pick(matching[highlight]);
    else
        fireAndForget(create(), u"tag create"_s);
}

void TagsPopover::tap(int row)
{
    m_highlight = row;
    activate();
}

// Toggles the tag and, if a query was narrowing the list, clears it to show the whole list again
// with the highlight on top. Without a query the highlight stays, so neighbours can be picked in
// turn.
void TagsPopover::pick(const Tag &tag)
{
    m_state->toggle(tag);
    if (m_state->picker().isFiltering()) {
        // clear() would emit textChanged, whose handler makes the same two calls as below; with
        // the signal held back they run once.
        const QSignalBlocker quiet(m_query);
        m_query->clear();
        fitQuery();
        onTyped(QString());
    }
    // A click on a row or on a chip's remove button ends here as well, and typing should go on in
    // the query.
    m_query->setFocus();
}

// Enter and a tap on the create row both come here. The label and colour are read before the wait,
// so later changes to the query do not alter what is saved. The field is cleared after a success
// alone.
QCoro::Task<> TagsPopover::create()
{
    TagPickerController &picker = m_state->picker();
    const std::optional<QString> label = picker.labelToCreate();
    if (!m_state->canCreate() || !label)
        co_return;
    const TagColor color = picker.colorToCreate();
    QPointer<TagsPopover> self(this);
    bool created = false;
    try {
        created = co_await m_state->create(*label, color);
    } catch (const Error &e) {
        logger().warning(u"tag create failed: %1"_s.arg(e.toString()));
        // the typed label stays in the field for another try
        if (self && !self->m_closing)
            showSnackBar(self, self->m_locale.localizations().tagNotSaved());
        co_return;
    }
    // Order matters: when the popover is gone, `self` is null and m_closing is not read. When it
    // is just being destroyed, `self` still stands and m_closing ends the coroutine.
    if (!self || m_closing || !created)
        co_return;
    const QSignalBlocker quiet(m_query);
    m_query->clear();
    fitQuery();
    onTyped(QString());
}

// Opens the edit card beside the popover and stays suspended until its route closes, so the
// opening and the cleaning up stand in one place. The tag and the button are copies, as the
// caller's list is gone by the time this resumes.
QCoro::Task<> TagsPopover::edit(Tag tag, QRect button)
{
    OverlayLayer *layer = OverlayLayer::nearest(this);
    // One card at a time: a second would share the state's one open tag, and the first to close
    // would clear it for both.
    if (!layer || m_editCard)
        co_return;
    QPointer<TagsPopover> self(this);
    const QRect cardRect = rectInOverlay(m_card, layer);
    // The button is given relative to the list and the popover request wants the layer's
    // coordinates. With the list at 200 and the button at 64, this is 264 and the card's top is
    // asked for at 256.
    const int buttonTop = rectInOverlay(m_rows->viewport(), layer).top() + button.top();
    // Before render(), which takes from the open tag both the lit row and the texts of the card.
    m_state->openTag(tag);

    auto *card = new TagEditCard(m_locale);
    m_editCard = card;
    connect(card, &TagEditCard::nameEdited, this, [this](const QString &name) {
        m_state->setNameText(name);
        // A new name may be one that another tag has, so the card is drawn again at each edit; a
        // note has no such check.
        renderEditCard();
    });
    connect(card, &TagEditCard::noteEdited, this, [this](const QString &note) {
        m_state->setNoteText(note);
    });
    connect(card, &TagEditCard::colourChosen, this, [this](TagColor color) {
        if (!m_state->openTagId())
            return;
        // The tag is read from the picker again, because the copy this coroutine started with may
        // be out of date.
        if (const auto open = m_state->picker().tagById(*m_state->openTagId()))
            m_state->recolour(*open, color);
    });
    connect(card, &TagEditCard::deleteClicked, this, [this] {
        fireAndForget(deleteOpenTag(), u"tag delete"_s);
    });
    connect(card, &TagEditCard::closeRequested, card, [card] { popRoute(card); });

    DesktopPopoverRequest request;
    request.anchor = cardRect;
    request.side = DesktopPopoverSide::Beside;
    request.top = buttonTop - 8;
    if (OverlayRoute *mine = OverlayRoute::of(this); mine && mine->closesOnResize())
        request.pageUnder = mine->pageUnder();
    // Fills the card before it is pushed, so that it is placed with its content in it.
    render();
    OverlayRoute *route = pushDesktopPopover(*layer, request, card);
    m_cardRoute = route;
    card->nameField()->setFocus();
    card->nameField()->selectAll();

    RouteOutcome::Awaiter closed{route->outcome()};
    co_await closed;
    if (!self || m_closing)
        co_return;
    // Both pointers are cleared before closeTag() and render(), so that a redraw in between does
    // not reach for the closed card.
    m_editCard = nullptr;
    m_cardRoute = nullptr;
    m_state->closeTag();
    render();
    m_query->setFocus();
}

QCoro::Task<> TagsPopover::deleteOpenTag()
{
    if (!m_state->openTagId())
        co_return;
    const std::optional<Tag> tag = m_state->picker().tagById(*m_state->openTagId());
    if (!tag)
        co_return;
    // The question may stay open for long, and the popover can go meanwhile. A refused or failed
    // delete that returns false leaves the card open.
    QPointer<TagsPopover> self(this);
    const bool deleted = co_await m_state->deleteTag(*tag);
    if (!self || m_closing || !deleted)
        co_return;
    // Popping the route resumes edit(), which clears the card's pointers, closes the tag and
    // returns the focus.
    if (m_cardRoute)
        m_cardRoute->pop();
}

// Shows the colours in a small menu under the create row's button. A click closes the menu's route
// with the colour as an int, and closing it without a choice gives no value and keeps the present
// colour.
QCoro::Task<> TagsPopover::chooseColour(QRect button)
{
    OverlayLayer *layer = OverlayLayer::nearest(this);
    if (!layer)
        co_return;
    QPointer<TagsPopover> self(this);
    const TagColor current = m_state->picker().colorToCreate();
    auto *content = new QWidget;
    content->setObjectName(u"tagColourMenu"_s);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(4, 4, 4, 4);
    column->setSpacing(0);
    for (TagColorLine *line : addTagColorLines(content, m_locale.localizations())) {
        line->setCurrent(line->color() == current);
        column->addWidget(line);
        connect(line, &TagColorLine::clicked, content, [content, line] {
            popRoute(content, int(line->color()));
        });
    }
    DesktopPopoverRequest request;
    // Moves the button from the list's coordinates to the layer's, keeping its size.
    request.anchor =
        QRect(rectInOverlay(m_rows->viewport(), layer).topLeft() + button.topLeft(), button.size());
    request.alignLeft = true;
    OverlayRoute *route =
        pushDesktopPopover(*layer, request, new DesktopPopoverCard(kColourMenuWidth, content));
    const std::optional<int> chosen = co_await resultOf<int>(route);
    if (!self || m_closing)
        co_return;
    if (chosen)
        m_state->picker().setColorToCreate(TagColor(*chosen));
    // The focus returns to the query with or without a choice, as the menu was opened from there.
    m_query->setFocus();
}

void TagsPopover::colourPlaceholder()
{
    // Cleared before the palette is touched, as setPalette() raises another PaletteChange and
    // eventFilter() may queue one more call. That call finds the colour in place and returns
    // below, which ends the chain; without the comparison it would go on for ever.
    m_placeholderQueued = false;
    const QColor outline = appliedTheme().colors.outline;
    if (m_query->palette().color(QPalette::PlaceholderText) == outline)
        return;
    QPalette palette = m_query->palette();
    palette.setColor(QPalette::PlaceholderText, outline);
    m_query->setPalette(palette);
}

bool TagsPopover::eventFilter(QObject *watched, QEvent *event)
{
    // the hint's colour is the field's own, so a new theme's palette or style sheet leaves the
    // old one: set it again once the switch is through
    if (watched == m_query && !m_placeholderQueued
        && (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange)) {
        // A theme switch can send several such events; the flag gathers them into one call. The
        // call is queued with `this` as its context, so it is dropped if the popover is destroyed
        // first.
        m_placeholderQueued = true;
        QMetaObject::invokeMethod(
            this, [this] { colourPlaceholder(); }, Qt::QueuedConnection);
    }
    if (watched == m_field && event->type() == QEvent::MouseButtonPress) {
        m_query->setFocus();
        // Moves the focus without using up the press, so the field still handles it.
        return false;
    }
    // Returning true keeps these keys from the line edit: the arrows steer the list while the
    // cursor stays in the text. Other keys fall through to be typed.
    if (watched == m_query && event->type() == QEvent::KeyPress) {
        // held keys repeat: every press moves once more
        switch (static_cast<QKeyEvent *>(event)->key()) {
        case Qt::Key_Down:
            moveHighlight(1);
            return true;
        case Qt::Key_Up:
            moveHighlight(-1);
            return true;
        case Qt::Key_Escape:
            // Closing goes through the state, so its own closing steps are not skipped.
            m_state->close();
            return true;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            activate();
            return true;
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace dazz
