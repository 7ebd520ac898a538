/*
 * Stacks a caption, a line edit, a helper text and an error text in one column. Helper and error
 * start hidden and appear only while a value is set; hidden labels take no room in the column, so
 * the field's height changes with them.
 */
#include "widgets/form_field.h"

#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include "styles/style_properties.h"

namespace dazz {

FormField::FormField(const QString &name, QWidget *parent)
    : QWidget(parent)
    , m_caption(new QLabel(this))
    , m_edit(new QLineEdit(this))
    , m_helper(new QLabel(this))
    , m_error(new QLabel(this))
{
    // The parts' names derive from this one: "email" gives "emailCaption" and "emailEdit".
    setObjectName(name);
    m_caption->setObjectName(name + QStringLiteral("Caption"));
    m_edit->setObjectName(name + QStringLiteral("Edit"));
    m_helper->setObjectName(name + QStringLiteral("Helper"));
    m_error->setObjectName(name + QStringLiteral("Error"));
    setTextRole(m_caption, TextRole::BodySmall);
    setTone(m_caption, Tone::OnSurface);
    setFontWeight(m_caption, 600);
    // With a buddy set, an ampersand in the caption marks a mnemonic key that moves the focus to
    // the edit.
    m_caption->setBuddy(m_edit);
    setTextRole(m_helper, TextRole::BodySmall);
    setTone(m_helper, Tone::Muted);
    m_helper->setWordWrap(true);
    m_helper->hide();
    setTextRole(m_error, TextRole::BodySmall);
    setTone(m_error, Tone::Error);
    m_error->setWordWrap(true);
    m_error->hide();
    m_edit->setInputMethodHints(Qt::ImhNoPredictiveText | Qt::ImhNoAutoUppercase);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(5);
    column->addWidget(m_caption);
    column->addWidget(m_edit);
    column->addWidget(m_helper);
    column->addWidget(m_error);
}

void FormField::setCaption(const QString &caption)
{
    m_caption->setText(caption);
}

void FormField::setHelper(const std::optional<QString> &helper)
{
    m_helper->setText(helper.value_or(QString()));
    m_helper->setVisible(helper.has_value());
}

void FormField::setError(const std::optional<QString> &error)
{
    m_error->setText(error.value_or(QString()));
    m_error->setVisible(error.has_value());
    // The edit is marked along with the message, and passing none clears both.
    setInputError(m_edit, error.has_value());
}

void FormField::makePasswordField()
{
    m_edit->setEchoMode(QLineEdit::Password);
    // This replaces the whole set of hints, so the two given in the constructor are repeated.
    m_edit->setInputMethodHints(Qt::ImhHiddenText | Qt::ImhSensitiveData | Qt::ImhNoPredictiveText
                                | Qt::ImhNoAutoUppercase);
}

} // namespace dazz
