#pragma once

#include <functional>
#include <optional>

#include <QAbstractButton>
#include <QLabel>
#include <QList>
#include <QString>
#include <QWidget>

#include "styles/stats_look.h"

// moc cannot parse the C++20 headers QCoro pulls in
#ifndef Q_MOC_RUN
#include "desktop/stats/stats_layout.h"
#include "models/date_time.h"
#include "models/project.h"
#include "services/statistics/stats_snapshot.h"
#endif

class QPainterPath;
class QVBoxLayout;

namespace dazz {

class ElidedLabel;
class FlowLayout;
class StatsFormat;

// The building blocks the statistics sections share. Each keeps only what it shows: a
// section calls its setters again on every new state, look or language.

struct StatsMoreLine
{
    QString amount;
    QString note;
    bool operator==(const StatsMoreLine &) const = default;
};

struct StatsInfoEntry
{
    std::optional<QString> caption;
    QString label;
    QString value;
    QList<StatsMoreLine> more;
    bool operator==(const StatsInfoEntry &) const = default;
};

struct StatsShareEntry
{
    int kits = 0;
    QString name;
    bool operator==(const StatsShareEntry &) const = default;
};

// `base` at a pixel size and weight (100…900).
QFont statsFont(const QFont &base, int pixelSize, int weight = 400);
QPainterPath statsRoundedPath(const QRectF &rect, double radius);
// The height `widget` takes at `width`: by its height-for-width when it has one.
int statsHeightAt(const QWidget *widget, int width);

// A rounded rectangle filled with one colour, behind whatever it holds.
class StatsFill : public QWidget
{
    Q_OBJECT
public:
    explicit StatsFill(double radius, QWidget *parent = nullptr);

    void setFill(const QColor &fill);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    double m_radius;
    QColor m_fill;
};

// Colour, size and weight of a label, through its own style sheet (the app's sets every
// widget's colour); only a change is applied.
void setStatsTextStyle(QLabel *label, const QColor &color, int pixelSize, int weight = 400);
// Space around a label's text. A style sheet replaces a widget's contents margins, so the
// space goes into the label's own sheet as padding; set it before the style.
void setStatsTextMargins(QLabel *label, const QMargins &margins);
// A label in the statistics look; wraps unless `wrap` is false.
QLabel *statsLabel(const QString &objectName, QWidget *parent, bool wrap = true);
// "<figure>  <label>" in one line: the figure 32 bold, the label 15 (none when empty).
QString statsBigNumberHtml(const QString &figure, const QString &label);
// One line per entry: the amount semi-bold, a blank, the note in the muted colour.
QString statsMoreLinesHtml(const StatsLook &look, const QList<StatsMoreLine> &lines);

// The frame of every section: fill, rounded corners, an optional 1-px border, 20 of padding.
class StatsCard : public QWidget
{
    Q_OBJECT
public:
    explicit StatsCard(QWidget *parent = nullptr);

    void setLook(const StatsLook &look);

    QVBoxLayout *body() const { return m_body; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    StatsLook m_look;
    QVBoxLayout *m_body;
};

// A rounded bar: the track over the whole width, the fill from the start over the fraction.
class StatsMeter final : public QWidget
{
    Q_OBJECT
public:
    StatsMeter(int height, QWidget *parent = nullptr);

    void setMeter(double fraction, const QColor &fill, const QColor &track);

    double fraction() const { return m_fraction; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    double m_fraction = 0;
    QColor m_fill;
    QColor m_track;
};

// Segments of counts side by side in one rounded bar, 2 apart; each may carry a text.
class StatsSegmentBar final : public QWidget
{
    Q_OBJECT
public:
    struct Segment
    {
        int count = 0;
        QColor fill;
        QString text; // drawn inside; none for a bare bar
        QColor textColor;
        QString spoken;
    };

    StatsSegmentBar(int height, int radius, QWidget *parent = nullptr);

    void setSegments(QList<Segment> segments);

    const QList<Segment> &segments() const { return m_segments; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QList<Segment> m_segments;
    int m_radius;
};

// The bar chart of a period: one bar per bucket with its label below and its figure above.
class StatsBarsChart final : public QWidget
{
    Q_OBJECT
public:
    using ValueText = std::function<QString(double)>;

    explicit StatsBarsChart(QWidget *parent = nullptr);

    void setBars(const StatsLook &look,
                 const QList<StatsBucket> &buckets,
                 const StatsFormat &format,
                 const ValueText &valueText,
                 const QString &title,
                 const LocalDateTime &now);

    const QList<StatsBarShape> &shapes() const { return m_shapes; }

    const QStringList &figures() const { return m_figures; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    StatsLook m_look;
    QList<StatsBarShape> m_shapes;
    QStringList m_figures;
    QStringList m_labels;
};

// A tappable line of link text that may wrap, closed by a chevron.
class StatsHintLink final : public QAbstractButton
{
    Q_OBJECT
public:
    explicit StatsHintLink(QWidget *parent = nullptr);

    void setLook(const StatsLook &look);

    bool hasHeightForWidth() const override { return true; }

    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    bool event(QEvent *event) override;

private:
    QFont textFont() const;

    StatsLook m_look;
};

// Entries side by side under a top line, each a third of the width at most; nothing at all
// without entries. Columns are rebuilt only when their number changes.
class StatsInfoList final : public QWidget
{
    Q_OBJECT
public:
    explicit StatsInfoList(QWidget *parent = nullptr);

    void setEntries(const StatsLook &look, const QList<StatsInfoEntry> &entries);

    // Plain: no top line, and the entries share the whole width.
    void setPlain(bool plain) { m_plain = plain; }

    qsizetype entryCount() const { return m_columns.size(); }

    // The column widgets, for the tests' geometry checks.
    QList<QWidget *> columns() const;

    bool hasHeightForWidth() const override { return true; }

    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    struct Column
    {
        QWidget *box;
        QLabel *label;
        QLabel *value;
        QLabel *caption;
        QLabel *more;
    };

    void place();

    StatsLook m_look;
    QList<Column> m_columns;
    bool m_plain = false;
};

// A 1-px line across the width.
class StatsRule final : public QWidget
{
    Q_OBJECT
public:
    explicit StatsRule(QWidget *parent = nullptr);

    void setColor(const QColor &color);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor m_color;
};

// One line of a name (cut to one line) and its figure, with a meter under it and, for the
// shop rows, a note after the meter.
class StatsMeterRow final : public QWidget
{
    Q_OBJECT
public:
    struct Shape
    {
        int margin;  // above and below
        int spacing; // between the lines
        int meter;   // the meter's height
        bool note;   // a note after the meter
    };

    StatsMeterRow(Shape shape, QWidget *parent = nullptr);

    void setRow(const StatsLook &look,
                const QString &name,
                const QString &figure,
                double fraction,
                const QColor &color,
                const QString &note = {});

    const ElidedLabel *name() const { return m_name; }

    const StatsMeter *meter() const { return m_meter; }

private:
    ElidedLabel *m_name;
    QLabel *m_figure;
    StatsMeter *m_meter;
    QLabel *m_note;
};

// Rows of meters rebuilt only when their number changes.
QList<StatsMeterRow *> statsMeterRows(QWidget *parent,
                                      QVBoxLayout *layout,
                                      QList<StatsMeterRow *> rows,
                                      qsizetype count,
                                      StatsMeterRow::Shape shape,
                                      const QString &objectName);

// A heading with one row per entry: the name, its count, and a meter against the largest.
class StatsShareList final : public QWidget
{
    Q_OBJECT
public:
    explicit StatsShareList(QWidget *parent = nullptr);

    void setList(const StatsLook &look,
                 const QString &title,
                 const QList<StatsShareEntry> &entries,
                 const QColor &color,
                 const StatsFormat &format);

    qsizetype rowCount() const { return m_rows.size(); }

private:
    QLabel *m_title;
    QVBoxLayout *m_rowsLayout;
    QList<StatsMeterRow *> m_rows;
};

// The legend of a segment bar: a square, the name and the count per item, flowing over lines.
class StatsLegend final : public QWidget
{
    Q_OBJECT
public:
    struct Item
    {
        QColor color;
        QString name;
        QString count;
    };

    explicit StatsLegend(QWidget *parent = nullptr);

    void setItems(const StatsLook &look, const QList<Item> &items);

    QStringList texts() const;

private:
    FlowLayout *m_flow;
    QList<QLabel *> m_labels;
    QList<QWidget *> m_items;
};

// A label in the sub-heading style: 14 semi-bold with 16 above and 4 below.
QLabel *statsSubHeading(const QString &objectName, QWidget *parent);
void styleSubHeading(QLabel *label, const StatsLook &look);
// A note in the muted colour, 13.
void styleNote(QLabel *label, const StatsLook &look);

class AppLocalizations;

// A kit's name, trimmed, or its status title when it has none.
QString statsKitName(const Project &kit, const AppLocalizations &l10n);
// A section's title row: the title 16 semi-bold, free width.
void styleSectionTitle(QLabel *label, const StatsLook &look);

} // namespace dazz
