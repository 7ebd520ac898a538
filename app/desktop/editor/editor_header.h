#pragma once

#include <functional>
#include <optional>

#include <QPushButton>
#include <QString>
#include <QWidget>

class QLabel;

namespace dazz {

// A button with its label and, in a smaller font, its key hint ("esc", "Ctrl+S").
class ShortcutButton final : public QPushButton
{
    Q_OBJECT
public:
    ShortcutButton(bool primary, QString hint, QWidget *parent = nullptr);

    void setLabel(const QString &label);

    QString label() const { return m_label; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_label;
    QString m_hint;
    bool m_primary;
};

// The editor's header bar: the title, the stored kit's name in a muted colour, then on the
// right the error (with its reason under it) and the Cancel and Save buttons.
class EditorHeader final : public QWidget
{
    Q_OBJECT
public:
    explicit EditorHeader(QWidget *parent = nullptr);

    void setTitles(const QString &title, const QString &subtitle);
    // None hides it; the reason is a second, muted line.
    void setError(const std::optional<QString> &error, const std::optional<QString> &reason);
    void setButtonLabels(const QString &cancel, const QString &save);

    QLabel *title() const { return m_title; }

    QLabel *subtitle() const { return m_subtitle; }

    QLabel *error() const { return m_error; }

    QLabel *reason() const { return m_reason; }

    ShortcutButton *cancelButton() const { return m_cancel; }

    ShortcutButton *saveButton() const { return m_save; }

private:
    QLabel *m_title;
    QLabel *m_subtitle;
    QLabel *m_error;
    QLabel *m_reason;
    ShortcutButton *m_cancel;
    ShortcutButton *m_save;
};

// The footer of a stored kit's editor: the delete action in the error colour.
class EditorFooter final : public QWidget
{
    Q_OBJECT
public:
    explicit EditorFooter(QWidget *parent = nullptr);
    void setLabel(const QString &deleteLabel);

    QPushButton *deleteButton() const { return m_delete; }

private:
    QPushButton *m_delete;
};

} // namespace dazz
