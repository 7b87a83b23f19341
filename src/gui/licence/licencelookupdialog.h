#pragma once

#include "core/licence/licencesearch.h"
#include "gui/widgets/prepareddialog.h"

class QAbstractItemView;
class QButtonGroup;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace vandrel::data {
class DataModule;
}

namespace vandrel::gui {

struct Context;
class LicenceMatchesDialog;

// Looks a licensee up in the local licence data by part of the name or by call sign and shows
// the licence found. Not modal: the operator keeps working in the main window meanwhile.
class LicenceLookupDialog : public PreparedDialog
{
    Q_OBJECT

public:
    // resfrm is the window that lists several name matches; it is owned by its parent. The
    // search is shared with the check-in entry and outlives this window.
    LicenceLookupDialog(Context& ctx, data::DataModule& dm, licence::LicenceSearch& search,
                        LicenceMatchesDialog* resfrm, QWidget* parent = nullptr);
    ~LicenceLookupDialog() override;

    // What other windows call: shows this window, puts the text into the search box and
    // searches it.
    void searchFor(const QString& text);

    // Searches the text of calltxt. Throws DbError when the licence database fails; the
    // window then keeps what it showed.
    void searchlicense();
    void showlicense(const licence::LicenceDetails& details);
    void prepareForShow() override;
    // Makes the service chosen in srvbox the program's service mode.
    void srvboxSelectionChanged();
    void searchLicences();
    void closeWindow();

    licence::LicenceSearch& search() { return m_search; }
    // 0 = GMRS, 1 = HAM, -1 = nothing selected.
    int srvboxIndex() const;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void clearDetails();
    // Gives the keyboard back to the search box after a message.
    void keepKeyboard();

    Context& m_ctx;
    data::DataModule& m_dm;
    licence::LicenceSearch& m_search;
    LicenceMatchesDialog* m_resfrm;

public:
    QLabel* Label1;
    QLineEdit* calltxt;
    QPushButton* getbtn;
    QPushButton* closebtn;
    QLabel* Label11;
    QGroupBox* GroupBox1;
    // Declared before srvbox, whose making fills it.
    QButtonGroup* srvgroup = nullptr;
    QGroupBox* srvbox;
    QLabel* calllbl;
    QLabel* namelbl;
    QLabel* statlbl;
    QLabel* phonelbl;
    QLabel* explbl;
    QLabel* typelbl;
    QLabel* addlbl;
    QLabel* citylbl;
    QLabel* statelbl;
    QLabel* uselbl;
    QLabel* frnlbl;
    QLabel* issuelbl;
    QLabel* classlbl;
    QLabel* canclbl;
    QLabel* prevlbl;
};

// The text of a grid's selected cell (current row, selected column); empty without one.
QString selectedCellText(const QAbstractItemView* grid);

} // namespace vandrel::gui
