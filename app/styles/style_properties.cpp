/*
 * Marks widgets with dynamic properties that the selectors of the app style sheet match, for
 * example *[textStyle="titleLarge"]. The setters share one helper, which writes the property and
 * re-polishes the widget only when the value differs. For text roles and tones the sheet is built
 * from the same propertyValue() strings, while the button variants are spelled out in the sheet,
 * so a changed variant string has to be changed there too.
 */
#include "styles/style_properties.h"

#include <QColor>
#include <QPushButton>
#include <QStyle>
#include <QVariant>
#include <QWidget>

using namespace Qt::StringLiterals;

namespace dazz {

namespace {

void setProperty(QWidget *widget, const char *name, const QVariant &value)
{
    // Polishing again is costly, so a call that repeats the current value ends here.
    if (widget->property(name) == value)
        return;
    widget->setProperty(name, value);
    // a dynamic property only changes the look after the style has seen the widget again
    widget->style()->unpolish(widget);
    widget->style()->polish(widget);
    widget->update();
}

} // namespace

QString cssColor(const QColor &color)
{
    return color.name(QColor::HexArgb);
}

QString propertyValue(TextRole role)
{
    switch (role) {
    case TextRole::HeadlineLarge:
        return u"headlineLarge"_s;
    case TextRole::HeadlineMedium:
        return u"headlineMedium"_s;
    case TextRole::HeadlineSmall:
        return u"headlineSmall"_s;
    case TextRole::TitleLarge:
        return u"titleLarge"_s;
    case TextRole::TitleMedium:
        return u"titleMedium"_s;
    case TextRole::TitleSmall:
        return u"titleSmall"_s;
    case TextRole::BodyLarge:
        return u"bodyLarge"_s;
    case TextRole::BodyMedium:
        return u"bodyMedium"_s;
    case TextRole::BodySmall:
        return u"bodySmall"_s;
    case TextRole::LabelLarge:
        return u"labelLarge"_s;
    case TextRole::LabelSmall:
        return u"labelSmall"_s;
    }
    // Reached only by a value outside the enum. With no default label, a compiler can warn when a
    // new role has no case.
    return {};
}

QString propertyValue(Tone tone)
{
    switch (tone) {
    // An empty value matches none of the tone rules, so the text style's own colour shows again.
    case Tone::Default:
        return {};
    case Tone::OnSurface:
        return u"onSurface"_s;
    case Tone::Muted:
        return u"muted"_s;
    case Tone::Outline:
        return u"outline"_s;
    case Tone::Primary:
        return u"primary"_s;
    case Tone::Error:
        return u"error"_s;
    case Tone::Success:
        return u"success"_s;
    case Tone::Warning:
        return u"warning"_s;
    }
    return {};
}

QString propertyValue(ButtonVariant variant)
{
    switch (variant) {
    case ButtonVariant::Primary:
        return u"primary"_s;
    case ButtonVariant::Outlined:
        return u"outlined"_s;
    case ButtonVariant::Text:
        return u"text"_s;
    case ButtonVariant::Destructive:
        return u"destructive"_s;
    }
    return {};
}

void setTextRole(QWidget *widget, TextRole role)
{
    setProperty(widget, "textStyle", propertyValue(role));
}

void setTone(QWidget *widget, Tone tone)
{
    setProperty(widget, "tone", propertyValue(tone));
}

void setButtonVariant(QWidget *widget, ButtonVariant variant)
{
    setProperty(widget, "variant", propertyValue(variant));
    // Enter presses a focused button as Space does; Qt does that only for dialog buttons
    if (auto *button = qobject_cast<QPushButton *>(widget))
        button->setAutoDefault(true);
}

void setFontWeight(QWidget *widget, int weight)
{
    setProperty(widget, "fontWeight", weight);
}

void setSurface(QWidget *widget, const QString &surface)
{
    // Without this attribute a custom QWidget subclass does not paint the background the style
    // sheet gives it.
    widget->setAttribute(Qt::WA_StyledBackground);
    setProperty(widget, "surface", surface);
}

void setInputError(QWidget *widget, bool error)
{
    setProperty(widget, "inputError", error);
}

QFont sizedFont(QFont base, int pixels, QFont::Weight weight)
{
    // A pixel size replaces a point size that `base` may carry; it has to be above zero.
    base.setPixelSize(pixels);
    base.setWeight(weight);
    return base;
}

} // namespace dazz
