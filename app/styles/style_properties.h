#pragma once

#include <QFont>
#include <QString>

class QColor;
class QWidget;

namespace dazz {

// The text styles a widget can take from the theme's type scale.
enum class TextRole
{
    HeadlineLarge,
    HeadlineMedium,
    HeadlineSmall,
    TitleLarge,
    TitleMedium,
    TitleSmall,
    BodyLarge,
    BodyMedium,
    BodySmall,
    LabelLarge,
    LabelSmall,
};

// Colour roles that override a text style's own colour.
enum class Tone
{
    Default,
    OnSurface,
    Muted,   // on-surface variant
    Outline, // the faintest text
    Primary,
    Error,
    Success,
    Warning, // amber: something that will not work as typed, short of an error
};

// Button looks the app style sheet knows.
enum class ButtonVariant
{
    Primary,
    Outlined,
    Text,
    Destructive,
};

// A colour as a style sheet value, alpha included ("#AARRGGBB").
QString cssColor(const QColor &color);

QString propertyValue(TextRole role);
QString propertyValue(Tone tone);
QString propertyValue(ButtonVariant variant);

// Each sets a dynamic property the app style sheet selects, and re-polishes the widget so a
// change after it was shown takes effect.
void setTextRole(QWidget *widget, TextRole role);
void setTone(QWidget *widget, Tone tone);
// A push button also presses on Enter when it has the focus.
void setButtonVariant(QWidget *widget, ButtonVariant variant);
// 600 or 700 over the weight of the widget's text style.
void setFontWeight(QWidget *widget, int weight);
// "gate", "card", "toolbar", "searchBox", "sheet", "dialog": a surface of the style sheet.
void setSurface(QWidget *widget, const QString &surface);
// A text input shown in its error look.
void setInputError(QWidget *widget, bool error);
// `base` at `pixels` px and `weight`, for text a widget paints itself.
QFont sizedFont(QFont base, int pixels, QFont::Weight weight = QFont::Normal);

} // namespace dazz
