#pragma once

#include <array>
#include <optional>

#include <QCoroTask>
#include <QDialog>
#include <QPointer>
#include <QString>
#include <QWidget>

class QLabel;
class QPushButton;

namespace dazz {
class DesktopToolbar;
class DrillsStockRepository;
class FormField;
class ProjectsRepository;
class StartUpActions;
class UserRepository;

// What a deletion would remove, counted once when the page opens.
struct DeletionCounts
{
    int projects = 0;
    int wishlist = 0;
    int stock = 0;
    int photos = 0; // progress photos over the collection and the wishlist
    bool operator==(const DeletionCounts &) const = default;
};

DeletionCounts deletionCountsFrom(const ProjectsRepository &projects,
                                  const DrillsStockRepository &stock);

// Whether `typed` is the language's confirmation word; blanks around it and case do not matter.
bool confirmationMatches(const QString &typed, const QString &word);

// Deletes the signed-in account after the password is proven again and the confirmation word
// typed. Opened in a page sheet; a deletion ends it with the whole signed-in tree. UI thread.
class DeleteAccountPage final : public QWidget
{
    Q_OBJECT
public:
    DeleteAccountPage(StartUpActions &actions,
                      UserRepository &users,
                      DeletionCounts counts,
                      QWidget *parent = nullptr);
    ~DeleteAccountPage() override;

    // The "please wait" dialog of a running attempt, if any.
    QDialog *progressDialog() const { return m_progress; }

private:
    bool canDelete() const;
    QCoro::Task<> deleteAccount();
    void closeProgress();
    void render();

    StartUpActions &m_actions;
    UserRepository &m_users;
    DeletionCounts m_counts;
    std::optional<QString> m_passwordError;
    QPointer<QDialog> m_progress;

    DesktopToolbar *m_titleBar;
    QLabel *m_summaryTitle;
    std::array<QLabel *, 4> m_lossRows{};
    QLabel *m_irreversible;
    FormField *m_password;
    FormField *m_confirmation;
    QPushButton *m_deleteButton;
};

} // namespace dazz
