#pragma once

#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include <QCoroTask>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include "utils/subscription.h"

class QLabel;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

namespace dazz {

class AmountChip;
class ColoursPageBar;
class LeftoverRow;
class LocaleService;
class ProjectColorsController;
class Project;
class UserScope;
struct ProjectColorsState;

// Where the leftovers page was opened from; its name goes to analytics.
enum class LeftoversEntry
{
    Menu,
    Card,
    Prompt,
};

QString leftoversEntryName(LeftoversEntry entry);

// The page's picks: bags per colour id and the texts of the open typed fields, each in the
// order they were first set.
struct LeftoverPicks
{
    QList<std::pair<QString, double>> amounts;
    QList<std::pair<QString, QString>> typed;

    double amountOf(const QString &colorId) const;
    std::optional<QString> typedOf(const QString &colorId) const;
    void setAmount(const QString &colorId, double bags);
    // The sum of the amounts above 0, rounded to one decimal, and how many there are.
    double total() const;
    int count() const;

    bool operator==(const LeftoverPicks &) const = default;
};

// Records what is left of each of a kit's colours and adds it to the spares of the kit's
// drill type, with Undo for 6 seconds in the nearest message area. Rows are built as they
// scroll into view under pinned section headers. Closing with picks not added asks first.
// Follows the controller, which the opener owns (or the page, made with its own). UI thread.
class ProjectLeftoversPage final : public QWidget
{
    Q_OBJECT
public:
    ProjectLeftoversPage(std::shared_ptr<ProjectColorsController> controller,
                         LeftoversEntry entry,
                         LocaleService &locale,
                         QWidget *parent = nullptr);
    ~ProjectLeftoversPage() override;

    // The page on a colours controller of its own (entry "prompt") for the kit's latest copy;
    // the controller is disposed with the page. The kit must have a document id.
    static ProjectLeftoversPage *
    withOwnController(UserScope &scope, LocaleService &locale, const Project &kit);

    const LeftoverPicks &picks() const { return m_picks; }

    QSize sizeHint() const override { return {520, 700}; }

    QPushButton *addButton() const { return m_add; }

    QLabel *summary() const { return m_summary; }

    QLabel *intro() const { return m_intro; }

    QWidget *setAllRow() const { return m_setAll; }

    QScrollArea *scrollArea() const { return m_scroll; }

    QLabel *pinnedHeader() const { return m_pinned; }

    // The built row of a colour, or null while it has not scrolled into view.
    LeftoverRow *row(const QString &colorId) const;
    int builtRowCount() const;

    void pick(const QString &colorId, double bags);
    void typeAmount(const QString &colorId);
    void typed(const QString &colorId, const QString &text);
    void setAll(double bags);
    void addToSpares();
    // The close button, Esc and a click outside: asks first when picks were not added.
    void requestClose();

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct Placeholder
    {
        QString colorId;
        QWidget *holder;
        LeftoverRow *row = nullptr;
    };

    struct Section
    {
        QString title;
        QLabel *header;
    };

    void render(const ProjectColorsState &state);
    void rebuildList(const ProjectColorsState &state);
    void renderPicks();
    void buildVisibleRows();
    void keepAddLast();
    void placePinned();
    void show(const LeftoverPicks &picks);
    QCoro::Task<> add();
    QCoro::Task<> close();

    std::shared_ptr<ProjectColorsController> m_controller;
    LeftoversEntry m_entry;
    LocaleService &m_locale;
    bool m_ownsController = false;
    LeftoverPicks m_picks;
    ColoursPageBar *m_bar;
    QLabel *m_intro;
    QWidget *m_setAll;
    QLabel *m_setAllLabel;
    QList<AmountChip *> m_setAllChips;
    QScrollArea *m_scroll;
    QWidget *m_list;
    QVBoxLayout *m_listLayout;
    QLabel *m_pinned;
    QLabel *m_summary;
    QPushButton *m_add;
    std::vector<Placeholder> m_rows;
    std::vector<Section> m_sections;
    QList<QString> m_shownIds;
    bool m_adding = false;
    bool m_asking = false;
    Subscription m_state;
};

} // namespace dazz
