#pragma once

#include <cstdint>
#include <optional>

#include <QWidget>

#include "models/color_code_item.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;

namespace dazz {

class CustomColorsRepository;
class LocaleService;
class OverlayRoute;

// Makes a new custom colour or edits one: a code (required), a name and a shade from the
// material palette. Enter and Ctrl/Meta+Enter save (Enter on the colour well opens the
// palette, as Space does), Esc cancels. UI thread.
class CustomColorDialog final : public QWidget
{
    Q_OBJECT
public:
    CustomColorDialog(CustomColorsRepository &repository,
                      std::optional<ColorCodeItem> existing,
                      LocaleService &locale,
                      QWidget *parent = nullptr);

    std::optional<std::uint32_t> chosenColor() const { return m_color; }

    void choose(std::optional<std::uint32_t> color);
    void save();
    // Opens the palette over the dialog.
    OverlayRoute *pickSwatch();

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void close();
    void renderWell();

    CustomColorsRepository &m_repository;
    std::optional<ColorCodeItem> m_existing;
    LocaleService &m_locale;
    std::optional<std::uint32_t> m_color;
    QLineEdit *m_code;
    QLineEdit *m_name;
    QLabel *m_codeError;
    QToolButton *m_well;
};

// The palette picker: the material colours by shade, `current` marked; a click picks, and so
// do Space and Enter. The palette is one stop of Tab, on the marked shade (else the first),
// and the arrows move in it. UI thread.
class MaterialPalettePicker final : public QWidget
{
    Q_OBJECT
public:
    MaterialPalettePicker(std::uint32_t current, LocaleService &locale, QWidget *parent = nullptr);

    // The swatch button of a colour, or null.
    QToolButton *swatch(std::uint32_t color) const;

Q_SIGNALS:
    void picked(std::uint32_t color);
    void cancelled();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // The shade `key` moves to from the one at `hue`, `shade`: the palette's edges hold.
    void moveFocus(int hue, int shade, int key);

    QList<QList<QToolButton *>> m_swatches; // by hue, then shade
};

OverlayRoute *showDesktopCustomColorDialog(QWidget *from,
                                           CustomColorsRepository &repository,
                                           std::optional<ColorCodeItem> existing,
                                           LocaleService &locale);

} // namespace dazz
