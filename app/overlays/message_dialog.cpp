/*
 * Builds a small message box in code and hands it back already open. Its labels and button are
 * children of the dialog and go with it, and a click on the button ends it through accept().
 */
#include "overlays/message_dialog.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "l10n/app_localizations.h"
#include "l10n/locale_service.h"
#include "styles/style_properties.h"

using namespace Qt::StringLiterals;

namespace dazz {

QDialog *showMessageDialog(QWidget *parent, const QString &title, const QString &message)
{
    auto *dialog = new QDialog(parent);
    dialog->setObjectName(u"messageDialog"_s);
    // Closing frees the dialog, so a caller that keeps the returned pointer must expect it to
    // dangle afterwards; a QPointer turns null instead.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowTitle(title);
    auto *messageLabel = new QLabel(message, dialog);
    messageLabel->setObjectName(u"messageDialogMessage"_s);
    messageLabel->setWordWrap(true);
    setTextRole(messageLabel, TextRole::BodyMedium);
    auto *ok = new QPushButton(currentLocalizations().ok(), dialog);
    ok->setObjectName(u"messageDialogOk"_s);
    setButtonVariant(ok, ButtonVariant::Text);
    // Enter presses the default button, so the message can be closed from the keyboard.
    ok->setDefault(true);
    QObject::connect(ok, &QPushButton::clicked, dialog, &QDialog::accept);

    auto *column = new QVBoxLayout(dialog);
    column->setContentsMargins(24, 20, 24, 16);
    column->setSpacing(12);
    // without a title the message starts at the top, with no empty row above it
    if (!title.isEmpty()) {
        auto *titleLabel = new QLabel(title, dialog);
        titleLabel->setObjectName(u"messageDialogTitle"_s);
        setTextRole(titleLabel, TextRole::TitleLarge);
        column->addWidget(titleLabel);
    }
    column->addWidget(messageLabel);
    auto *buttons = new QHBoxLayout;
    // The stretch takes up the spare width and leaves the button at the row's end.
    buttons->addStretch(1);
    buttons->addWidget(ok);
    column->addLayout(buttons);
    dialog->setMinimumWidth(360);
    dialog->open();
    return dialog;
}

} // namespace dazz
