#pragma once

#include <QDialog>
#include <QString>

class QGroupBox;
class QLabel;
class QModelIndex;
class QPushButton;
class QTableView;

namespace vandrel::licence {
class NameMatches;
}

namespace vandrel::gui {

class MatchModel;

// Lists the licences whose names matched a search so that the operator picks one.
class LicenceMatchesDialog : public QDialog
{
    Q_OBJECT

public:
    explicit LicenceMatchesDialog(QWidget* parent = nullptr);
    ~LicenceMatchesDialog() override;

    // Shows the matches modally and returns the index of the one picked, or -1 when the
    // window was closed without picking. use is what the "Use" column says for every row.
    int pick(const licence::NameMatches& matches, const QString& use);

    // Fills the grid and the count from the matches being picked from.
    void prepareForShow();
    // Makes the match in that grid row the one picked.
    void pickMatch(const QModelIndex& index);
    // Takes the current row (when there is one) and closes the window.
    void takeCurrent();
    void closeWindow();

    int picked() const { return m_picked; }

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    MatchModel* m_model;
    const licence::NameMatches* m_matches = nullptr;
    QString m_use;
    int m_picked = -1;

public:
    QGroupBox* GroupBox1;
    QTableView* rgrid;
    QLabel* Label1;
    QLabel* recnum;
    QPushButton* closebtn;
};

} // namespace vandrel::gui
