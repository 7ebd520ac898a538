#pragma once

#ifndef Q_MOC_RUN
#include <coroutine>
#endif
#include <functional>
#include <optional>

#include <QList>
#include <QString>
#include <QWidget>

#include "blocs/legend_scan_cubit.h"

class QPushButton;
class QToolButton;

namespace dazz {

class AppLocalizations;
class CropEditor;
class LegendCropController;

// What the failure step shows for a problem; the first action is the main one.
struct LegendFailureInfo
{
    QString icon;
    bool warning = false;
    QString title;
    QString text;
    QStringList checks;
    std::optional<QString> note;
    QList<LegendFailureAction> actions;

    static LegendFailureInfo of(const AppLocalizations &l10n, LegendScanProblem problem);
    static QString
    labelOf(const AppLocalizations &l10n, LegendFailureAction action, LegendScanProblem problem);
};

// The photo step: the drop area with its buttons and message, the tips and the note.
QWidget *buildLegendPhotoStep(const std::optional<QString> &message,
                              std::function<void()> choose,
                              std::function<void(const QString &file)> dropped,
                              QWidget *parent);

QWidget *
buildLegendReadingStep(const LegendPicture &picture, std::function<void()> cancel, QWidget *parent);

QWidget *buildLegendFailureStep(const LegendPicture &picture,
                                LegendScanProblem problem,
                                std::function<void(LegendFailureAction)> act,
                                QWidget *parent);

// The crop step: the photo under a free crop frame, the turn button, "Choose another photo"
// and "Read colors", which cuts the frame and hands the picture on. UI thread.
class LegendCropStep final : public QWidget
{
    Q_OBJECT
public:
    LegendCropStep(const QString &file,
                   std::function<void()> retake,
                   std::function<void(QImage)> read,
                   QWidget *parent = nullptr);

    CropEditor *editor() const { return m_editor; }

    LegendCropController *controller() const { return m_controller; }

private:
    void render();

    std::function<void()> m_retake;
    std::function<void(QImage)> m_read;
    CropEditor *m_editor;
    LegendCropController *m_controller;
    QToolButton *m_turn;
    QPushButton *m_another;
    QPushButton *m_readButton;
};

} // namespace dazz
