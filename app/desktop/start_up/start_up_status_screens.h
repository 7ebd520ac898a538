#pragma once

#include <functional>

#include <QWidget>

#include "blocs/initial_state.h"

class QLabel;
class QPushButton;

namespace dazz {

class LocaleService;

// A spinning indicator with the work's text under it.
class LoadingScreen final : public QWidget
{
    Q_OBJECT
public:
    LoadingScreen(LoadingType type, LocaleService &locale, QWidget *parent = nullptr);

private:
    void render();

    LoadingType m_type;
    LocaleService &m_locale;
    QLabel *m_text;
};

// Why start-up stopped, with a button that tries again.
class StartUpErrorScreen final : public QWidget
{
    Q_OBJECT
public:
    StartUpErrorScreen(QString message,
                       std::function<void()> retry,
                       LocaleService &locale,
                       QWidget *parent = nullptr);

private:
    void render();

    QString m_message;
    LocaleService &m_locale;
    QLabel *m_heading;
    QLabel *m_note;
    QLabel *m_details;
    QPushButton *m_retry;
};

} // namespace dazz
