/*
 * Styles a label as a small spaced heading and upper-cases its text in code before showing it.
 */
#include "widgets/desktop_section_heading.h"

#include <QLocale>

#include "styles/style_properties.h"

namespace dazz {

namespace {
constexpr double kLetterSpacing = 1.2;
} // namespace

DesktopSectionHeading::DesktopSectionHeading(QMargins padding, QWidget *parent)
    : QLabel(parent)
{
    setObjectName(QStringLiteral("sectionHeading"));
    setTextRole(this, TextRole::LabelSmall);
    setTone(this, Tone::Outline);
    setContentsMargins(padding);
    QFont spaced = font();
    spaced.setLetterSpacing(QFont::AbsoluteSpacing, kLetterSpacing);
    setFont(spaced);
}

void DesktopSectionHeading::setHeading(const QString &text)
{
    // Upper-casing follows the default locale's rules: under Turkish, "i" becomes a dotted
    // capital.
    setText(QLocale().toUpper(text));
}

} // namespace dazz
