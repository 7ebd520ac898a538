#pragma once

#include <optional>

#include <QString>
#include <QWidget>

class QLabel;
class QLineEdit;

namespace dazz {

// A caption on its own line, a one-line text field, and under it a helper text and the
// field's error (the error also turns the field's border to the error colour).
class FormField final : public QWidget
{
    Q_OBJECT
public:
    // `name` prefixes the children's object names: <name>Edit, <name>Caption, <name>Error.
    explicit FormField(const QString &name, QWidget *parent = nullptr);

    QLineEdit *edit() const { return m_edit; }

    QLabel *caption() const { return m_caption; }

    QLabel *errorLabel() const { return m_error; }

    void setCaption(const QString &caption);
    void setHelper(const std::optional<QString> &helper);
    void setError(const std::optional<QString> &error);
    // Hides the text with "•" and asks the input method for no suggestions.
    void makePasswordField();

private:
    QLabel *m_caption;
    QLineEdit *m_edit;
    QLabel *m_helper;
    QLabel *m_error;
};

} // namespace dazz
