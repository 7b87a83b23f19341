#pragma once

#include <QDialog>
#include <functional>
#include <memory>

namespace Ui {
class CsvWindow;
}

namespace vandrel::data {
class DataModule;
}

namespace vandrel::gui {

struct Context;

// Export CSV...: the check-ins of the shown session, the sessions of a net (or all nets)
// between two dates, or the roster, as CSV files; and a session imported from a CSV file,
// each row through the check-in rules, with a report of what was added and refused.
class CsvWindow : public QDialog
{
    Q_OBJECT

public:
    CsvWindow(Context& ctx, data::DataModule& dm, QWidget* parent = nullptr);
    ~CsvWindow() override;

    // Fills the lists of nets, this year's dates and today's date for an import.
    void prepareForShow();
    // Writes the chosen CSV to a file asked for; false when none was written.
    bool exportCsv();
    // Reads a file asked for into a new session; false when nothing was imported.
    bool importCsv();

    // The file to write or to read (empty when cancelled); a test puts its own answers here.
    std::function<QString(QWidget* parent, const QString& suggested)> chooseSaveFile;
    std::function<QString(QWidget* parent)> chooseOpenFile;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void showChoices();

    Context& m_ctx;
    data::DataModule& m_dm;
    std::unique_ptr<Ui::CsvWindow> m_ui;
};

} // namespace vandrel::gui
