#pragma once

#include <optional>

#include <QCoroTask>
#include <QString>

class QWidget;

namespace dazz {

class AppLocalizations;

// "Enter the image title": the field pre-filled with `proposed`, focused; Enter or OK close
// it with the field's text, Esc or a click outside with none. A page dialog over `from`.
QCoro::Task<std::optional<QString>>
askImageTitle(QWidget *from, const AppLocalizations &l10n, QString proposed);

// "Edit the image title": as above, but only OK closes it with the text (Enter does not).
QCoro::Task<std::optional<QString>>
askEditedImageTitle(QWidget *from, const AppLocalizations &l10n, QString current);

// "Are you sure you want to delete this image?" with Cancel and Yes; true only for Yes.
QCoro::Task<bool> confirmDeleteImage(QWidget *from, const AppLocalizations &l10n);

} // namespace dazz
