#pragma once

#include <optional>

#include <QList>
#include <QWidget>

#include "models/tag.h"

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace dazz {

class AppLocalizations;
class LocaleService;

// Keeps what `field` holds within `limit`: a longer edit is cut and the caret put at its end.
void limitTagInput(QLineEdit *field, const TextInputLimit &limit);
void limitTagInput(QPlainTextEdit *field, const TextInputLimit &limit);

// One colour in a colour list: swatch, name and, for the current colour, a check; 28 high,
// tinted while hovered or current. A click reports clicked().
class TagColorLine final : public QWidget
{
    Q_OBJECT
public:
    explicit TagColorLine(TagColor color, QWidget *parent = nullptr);

    TagColor color() const { return m_color; }

    void setName(const QString &name);
    void setCurrent(bool current);

    bool isCurrent() const { return m_current; }

    QSize sizeHint() const override;

Q_SIGNALS:
    void clicked();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    TagColor m_color;
    QString m_name;
    bool m_current = false;
};

// The ten colour lines in TagColor order; the current one is marked.
QList<TagColorLine *> addTagColorLines(QWidget *parent, const AppLocalizations &l10n);

// The tags popover's second card, beside it: the tag's name and note, its delete line with
// the number of kits carrying it, and its colours. It only shows and reports; the popover
// saves. Shows nothing once the tag is gone. UI thread.
class TagEditCard final : public QWidget
{
    Q_OBJECT
public:
    explicit TagEditCard(LocaleService &locale, QWidget *parent = nullptr);

    // Fills the fields only on the first call: later calls keep what is typed.
    void render(const std::optional<Tag> &tag,
                const QString &name,
                const QString &note,
                bool nameTaken,
                std::optional<int> kits);

    QLineEdit *nameField() const { return m_name; }

    QPlainTextEdit *noteField() const { return m_note; }

    QLabel *nameError() const { return m_error; }

    QLabel *kitsLabel() const { return m_kits; }

    QWidget *deleteLine() const;

    TagColorLine *colorLine(TagColor color) const { return m_colors[qsizetype(color)]; }

Q_SIGNALS:
    void nameEdited(const QString &name);
    void noteEdited(const QString &note);
    void colourChosen(TagColor color);
    void deleteClicked();
    void closeRequested();

private:
    LocaleService &m_locale;
    QWidget *m_body;
    QLineEdit *m_name;
    QLabel *m_error;
    QPlainTextEdit *m_note;
    QPushButton *m_delete;
    QLabel *m_kits;
    QList<TagColorLine *> m_colors;
    bool m_filled = false;
};

} // namespace dazz
