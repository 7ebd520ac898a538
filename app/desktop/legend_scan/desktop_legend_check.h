#pragma once

#include <functional>
#include <optional>

#include <QWidget>

#include "blocs/legend_scan_cubit.h"
#include "desktop/legend_scan/legend_row_sheets.h"

class QBoxLayout;
class QGridLayout;
class QVBoxLayout;

namespace dazz {

class LegendPicturePart;
class LocaleService;

// Where the focus is in a check step: the row (by index) and the control's name, so that the
// check built for the next review can give it back.
struct LegendCheckFocus
{
    std::optional<int> row;
    QString control;
};

// What the check step sends to the scan.
struct LegendCheckActions
{
    std::function<void()> cropAgain;
    std::function<void(int index)> toggle;
    std::function<void(int index, QString code)> settle;
    std::function<void(int index, LegendNewColor color)> settleWithNewColor;
    std::function<void(int index)> reopen;
    std::function<void(int index, QString character)> setSymbol;
};

// The check step: the photo with the open rows marked, and the rows to check, the rows
// ready to add and those already in the kit. Holds nothing of its own; rebuilt from each
// review. UI thread.
class DesktopLegendCheck final : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kSideBySideWidth = 760;

    DesktopLegendCheck(LegendPicture picture,
                       LegendReviewPtr review,
                       LegendCheckActions actions,
                       LocaleService &locale,
                       QWidget *parent = nullptr);

    bool isSideBySide() const { return m_sideBySide; }

    int readyColumns() const { return m_columns; }

    // Columns for the ready rows in `width` px: width / 190, 1..4.
    static int readyColumnsFor(int width);

    void openRow(const LegendReviewRow &row);
    void openCustomColor(const LegendReviewRow &row, std::optional<QString> code);
    // The symbol sheet of a ready row; only while legend symbols are on.
    void openSymbol(const LegendReviewRow &row);

    // The focus inside `step`, or none when it is elsewhere.
    static std::optional<LegendCheckFocus> focusIn(const QWidget *step);
    // Gives the focus to that control of that row here, else to the row's first control.
    void restoreFocus(const LegendCheckFocus &focus);
    // How far the rows are scrolled down, and the same for the check built after a pick.
    int rowsScroll() const;
    void restoreRowsScroll(int value);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void build();
    QWidget *buildOpenRow(const LegendReviewRow &row);
    QWidget *buildSettledRow(const LegendReviewRow &row);
    void layoutReady(int columns);
    void apply(const LegendReviewRow &row, const LegendRowChoice &choice);

    LegendPicture m_picture;
    LegendReviewPtr m_review;
    LegendCheckActions m_actions;
    LocaleService &m_locale;
    QBoxLayout *m_split;
    QWidget *m_photoSide;
    QWidget *m_list;
    QGridLayout *m_ready = nullptr;
    QList<QWidget *> m_readyRows;
    bool m_sideBySide = true;
    bool m_placed = false;
    int m_columns = 0;
};

} // namespace dazz
