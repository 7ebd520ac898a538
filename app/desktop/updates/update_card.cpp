/*
 * Gives update cards one shared look and keeps their width between 400 and 560 pixels.
 */
#include "desktop/updates/update_card.h"

#include <QLabel>
#include <QWidget>

#include "styles/style_properties.h"

using namespace Qt::StringLiterals;

namespace dazz {

void styleUpdateCard(QWidget *card, QLabel *title, QLabel *message)
{
    // A QWidget subclass needs this attribute to paint a style sheet background.
    card->setAttribute(Qt::WA_StyledBackground);
    setSurface(card, u"pageDialog"_s);
    setTextRole(title, TextRole::TitleLarge);
    title->setWordWrap(true);
    setTextRole(message, TextRole::BodyMedium);
    message->setWordWrap(true);
    card->setMinimumWidth(400);
    card->setMaximumWidth(560);
}

} // namespace dazz
