#pragma once

#include <functional>
#include <optional>

#include <QPushButton>
#include <QString>
#include <QWidget>

#include "models/color_code_item.h"

class QLabel;
class QToolButton;

namespace dazz {

class AppLocalizations;
class Project;

// A colour's square swatch; a colour without a known shade shows the neutral fill.
class ColourSwatch final : public QWidget
{
    Q_OBJECT
public:
    ColourSwatch(std::optional<std::uint32_t> argb, int size, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    std::optional<std::uint32_t> m_argb;
};

// A small selectable chip: primary while selected, neutral otherwise; one accessible button.
class AmountChip final : public QPushButton
{
    Q_OBJECT
public:
    AmountChip(const QString &label, const QString &accessibleLabel, QWidget *parent = nullptr);
    void setSelected(bool selected);

    bool isSelected() const { return m_selected; }

private:
    bool m_selected = false;
};

// The bar over a kit colours page: a close button and two lines, `title` over the kit's name
// and drill type ("Sunset · Square drills").
class ColoursPageBar final : public QWidget
{
    Q_OBJECT
public:
    explicit ColoursPageBar(QWidget *parent = nullptr);
    void setTexts(const AppLocalizations &l10n, const QString &title, const Project &kit);

    QToolButton *closeButton() const { return m_close; }

    QLabel *title() const { return m_title; }

private:
    QToolButton *m_close;
    QLabel *m_title;
    QLabel *m_subtitle;
};

// The kit line under a colours page title: the name when it has one and "{type} drills".
QString coloursPageSubtitle(const AppLocalizations &l10n, const Project &kit);

} // namespace dazz
