#pragma once

#include <optional>

#include <QString>

namespace dazz {

// The link in what the user gave: the first http(s) address when the text has blanks (closing
// punctuation cut), else the whole text when it is an address ("https://" added when it has
// no scheme); none unless the host ends in a dot and two or more letters. Shared by the app
// and the stand-in backend, which reads the same text. Qt Core only.
std::optional<QString> shopLinkIn(const QString &text);

} // namespace dazz
