#pragma once

#include <memory>

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

#include "blocs/tags_manager_state.h"

class QLabel;
class QLineEdit;

namespace dazz {

class DesktopPopoverCard;
class FlowLayout;
class LocaleService;
class OverlayRoute;
class TagChip;
class TagEditCard;
class TagRowsView;

// The desktop way to pick, find, create, reorder, edit and delete one kit's tags, shown as a
// popover 300 wide. Driven from the query field: typing filters, Up and Down move the
// highlight (held keys repeat), Enter picks or creates, Esc closes. Every pick goes out at
// once through the inputs; the popover keeps only its highlight and its open edit card.
// Owned by its route; UI thread.
class TagsPopover final : public QWidget
{
    Q_OBJECT
public:
    TagsPopover(TagsManagerInputs inputs, LocaleService &locale, QWidget *parent = nullptr);
    // Saves a tag whose edit card is still open.
    ~TagsPopover() override;

    // New lists from the kit's tags: the picker follows them, the highlight stays.
    void setInputs(TagsManagerInputs inputs);

    TagsManagerState &state() { return *m_state; }

    QLineEdit *queryField() const { return m_query; }

    TagRowsView *rows() const { return m_rows; }

    QWidget *card() const;

    // The highlight as shown: -1 without rows.
    int currentHighlight() const;
    int rowCount() const;

    // The labels of the key hints as shown, in order.
    QStringList keyHintLabels() const;

    // The open edit card, or null.
    TagEditCard *editCard() const;

    QList<TagChip *> selectedChips() const { return m_chips; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void render();
    void renderField();
    void fitQuery();
    void renderRows();
    void renderKeyHints();
    void renderEditCard();
    void onTyped(const QString &text);
    void highlightRow(int row);
    void moveHighlight(int delta);
    void activate();
    void pick(const Tag &tag);
    void tap(int row);
    QCoro::Task<> create();
    QCoro::Task<> edit(Tag tag, QRect button);
    QCoro::Task<> chooseColour(QRect button);
    QCoro::Task<> deleteOpenTag();
    void relayoutRoute();
    void colourPlaceholder();

    LocaleService &m_locale;
    std::unique_ptr<TagsManagerState> m_state;
    DesktopPopoverCard *m_card;
    QWidget *m_field;
    FlowLayout *m_fieldFlow;
    QLineEdit *m_query;
    QList<TagChip *> m_chips;
    QLabel *m_hintLine;
    TagRowsView *m_rows;
    QWidget *m_keyHints;
    FlowLayout *m_keyFlow;
    QStringList m_keyLabels;
    int m_highlight = 0;
    QPointer<OverlayRoute> m_cardRoute;
    QPointer<TagEditCard> m_editCard;
    bool m_closing = false;
    bool m_placeholderQueued = false;
};

} // namespace dazz
