#pragma once

#include <functional>
#include <optional>
#include <variant>

#include <QList>
#include <QWidget>

#include "blocs/legend_scan_cubit.h"
#include "widgets/theme_rebuild.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace dazz {

class LocaleService;

struct LegendRowUseCode
{
    QString code;
};

struct LegendRowUseNewColor
{
    LegendNewColor color;
};

struct LegendRowAskCustom
{
    QString code;
};

struct LegendRowLeaveOut
{};

using LegendRowChoice =
    std::variant<LegendRowUseCode, LegendRowUseNewColor, LegendRowAskCustom, LegendRowLeaveOut>;
using LegendRowChosen = std::function<void(const LegendRowChoice &)>;

// Settles which colour a row stands for: one option per candidate, or a typed code. Hands its
// choice to `chosen` and closes its route; closing otherwise chooses nothing. UI thread.
class LegendRowSheet final : public QWidget
{
    Q_OBJECT
public:
    LegendRowSheet(LegendPicture picture,
                   LegendReviewRow row,
                   LegendReviewPtr review,
                   LegendRowChosen chosen,
                   QWidget *parent = nullptr);

    QLineEdit *codeField() const { return m_code; }

    std::optional<QString> selectedCandidate() const { return m_selected; }

protected:
    void changeEvent(QEvent *event) override;

private:
    void render();
    void choose(const LegendRowChoice &choice);

    LegendReviewRow m_row;
    LegendReviewPtr m_review;
    LegendRowChosen m_chosen;
    std::optional<QString> m_selected;
    QLabel *m_intro;
    QString m_introText;
    ThemeRebuild m_themeRebuild;
    QLineEdit *m_code;
    QVBoxLayout *m_options;
    QList<QPushButton *> m_optionButtons; // one per candidate, in the answer's order
    QWidget *m_found;
    QLabel *m_notListed;
    QPushButton *m_primary;
    QPushButton *m_leaveOut;
};

// Turns a code that no list holds into a new custom colour: code, optional name and swatch.
class LegendCustomColorSheet final : public QWidget
{
    Q_OBJECT
public:
    LegendCustomColorSheet(LegendPicture picture,
                           LegendReviewRow row,
                           LegendReviewPtr review,
                           QString code,
                           LocaleService &locale,
                           LegendRowChosen chosen,
                           QWidget *parent = nullptr);

    QLineEdit *codeField() const { return m_code; }

    QLineEdit *nameField() const { return m_name; }

    void chooseColor(std::uint32_t color);

private:
    void render();
    void pickColor();

    LegendReviewPtr m_review;
    LocaleService &m_locale;
    LegendRowChosen m_chosen;
    std::optional<std::uint32_t> m_color;
    QLineEdit *m_code;
    QLineEdit *m_name;
    QWidget *m_newFields;
    QWidget *m_swatch;
    QWidget *m_known;
    QLabel *m_knownLabel;
    QPushButton *m_primary;
};

// Sets the symbol a row saves: what the canvas prints beside its code, typed, or none. Starts
// with what the photo was read as. Hands the symbol (empty for none) to `chosen` and closes
// its route; closing otherwise chooses nothing. UI thread.
class LegendSymbolSheet final : public QWidget
{
    Q_OBJECT
public:
    LegendSymbolSheet(LegendPicture picture,
                      LegendReviewRow row,
                      std::function<void(const QString &)> chosen,
                      QWidget *parent = nullptr);

    QLineEdit *symbolField() const { return m_symbol; }

private:
    void render();
    void choose(const QString &symbol);

    std::function<void(const QString &)> m_chosen;
    QLineEdit *m_symbol;
    QPushButton *m_primary;
    QPushButton *m_none;
};

// Opens a row sheet as a dialog at most 440 px wide over `from`'s layer.
void openLegendRowDialog(QWidget *from, const QString &name, QWidget *sheet);

} // namespace dazz
