#pragma once

class QLabel;
class QWidget;

namespace dazz {

// Gives an update prompt's card the dialog surface, and its title and message their text
// styles; both wrap.
void styleUpdateCard(QWidget *card, QLabel *title, QLabel *message);

} // namespace dazz
