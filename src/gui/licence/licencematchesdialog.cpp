/*
 * Shows several name matches in a modal grid and hands back the row number of the one the operator
 * settles on. pick() points MatchModel at the caller's matches, resets the choice through
 * prepareForShow() and blocks in exec(). Meanwhile clicks and cursor keys record a row through
 * pickMatch(), and Enter or a double click does so and closes. The choice is held in m_picked and
 * outlasts the closing. The matches are only borrowed, so the model is emptied again before pick()
 * returns.
 */
#include "gui/licence/licencematchesdialog.h"

#include "core/licence/licencesearch.h"
#include "core/text/texthelpers.h"
#include "gui/widgets/notelabel.h"

#include <QAbstractTableModel>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>
#include <functional>

namespace vandrel::gui {

// The matches as a read-only table. Rows are read from the licence table only when the grid
// shows them: a search for an empty text lists every licensee of the service.
class MatchModel : public QAbstractTableModel
{
public:
    using QAbstractTableModel::QAbstractTableModel;

    // The model keeps the bare pointer, so the caller must pass null before the matches are
    // destroyed. Null is valid and gives a grid of no rows that still has its headings. The change
    // sits inside a model reset so that the view drops its old indexes and asks for the row count
    // again.
    void setMatches(const licence::NameMatches* matches, const QString& use)
    {
        beginResetModel();
        m_matches = matches;
        m_use = use;
        endResetModel();
    }

    int rowCount(const QModelIndex& parent = {}) const override
    {
        // The table is flat: a valid parent is a cell, and cells have no children.
        return parent.isValid() || !m_matches ? 0 : m_matches->count();
    }
    int columnCount(const QModelIndex& parent = {}) const override
    {
        return parent.isValid() ? 0 : static_cast<int>(std::size(kTitles));
    }

    // The column numbers follow the order of kTitles, and the widths in the dialog's constructor
    // use the same order, so a new column means changing all three. For example, column 4 is
    // "license#" here and has width 85 there.
    QVariant data(const QModelIndex& index, int role) const override
    {
        if (!m_matches || !index.isValid() || role != Qt::DisplayRole)
            return {};
        // The same text serves every row, so this column is answered before a row is read.
        if (index.column() == 3)
            return m_use;
        const licence::NameMatches::Row row = m_matches->row(index.row());
        switch (index.column()) {
        case 0:
            return row.name;
        case 1:
            return row.frn;
        case 2:
            return row.callsign;
        case 4:
            return row.licenseid;
        case 5:
            return row.city;
        case 6:
            return row.status;
        case 7:
            return row.operatorClass;
        case 8:
            return row.issued;
        case 9:
            return row.expires;
        case 10:
            return row.cancelled;
        // Only column 11, "Previous call", is left for this branch.
        default:
            return row.previousCallsign;
        }
    }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 &&
            section < columnCount())
            return QLatin1String(kTitles[static_cast<std::size_t>(section)]);
        return QAbstractTableModel::headerData(section, orientation, role);
    }

private:
    // City, status, class, dates and the call held before tell apart licensees of one name.
    static constexpr const char* kTitles[] = {"Name",     "FRN",     "CallSign",  "Use",
                                              "license#", "City",    "Status",    "Class",
                                              "Issued",   "Expires", "Cancelled", "Previous call"};
    // Not owned; set only while pick() is running.
    const licence::NameMatches* m_matches = nullptr;
    QString m_use;
};

namespace {

// Moving through the rows with the keys picks the row reached, as a click does; Enter takes
// it and closes the list.
class ResultGrid : public QTableView
{
public:
    using QTableView::QTableView;
    std::function<void(const QModelIndex&)> keyed;
    std::function<void()> entered;

protected:
    void keyPressEvent(QKeyEvent* event) override
    {
        // Handled before the table sees it, and accepted so that the dialog's own Enter handling
        // does not run as well.
        if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && entered) {
            entered();
            event->accept();
            return;
        }
        // The base class does the moving, so comparing the current cell before and after tells
        // whether the key moved it. Down from row 4 reports row 5; Down on the last row reports
        // nothing.
        const QModelIndex before = currentIndex();
        QTableView::keyPressEvent(event);
        if (keyed && currentIndex().isValid() && currentIndex() != before)
            keyed(currentIndex());
    }
};

} // namespace

LicenceMatchesDialog::LicenceMatchesDialog(QWidget* parent)
    : QDialog(parent), m_model(new MatchModel(this)),
      GroupBox1(new QGroupBox(QStringLiteral("Multiple Responses"), this)),
      rgrid(new ResultGrid(GroupBox1)),
      Label1(new NoteLabel(
          QStringLiteral("Click any entry then click the Close button to display detail."), this,
          0)),
      recnum(new QLabel(QStringLiteral("records"), this)),
      closebtn(new QPushButton(QStringLiteral("Close"), this))
{
    setObjectName(QStringLiteral("resfrm"));
    setWindowTitle(QStringLiteral("Multi Result"));
    setModal(true);
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    rgrid->setObjectName(QStringLiteral("rgrid"));
    Label1->setObjectName(QStringLiteral("Label1"));
    recnum->setObjectName(QStringLiteral("recnum"));
    closebtn->setObjectName(QStringLiteral("closebtn"));

    // The model comes before the widths because the header has no columns to size until it is set.
    // Twelve columns exist even without matches.
    rgrid->setModel(m_model);
    rgrid->setAccessibleName(QStringLiteral("Multiple Responses"));
    rgrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    rgrid->setSelectionMode(QAbstractItemView::SingleSelection);
    rgrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // One line a licence, however long its city.
    rgrid->setWordWrap(false);
    rgrid->verticalHeader()->hide();
    // Fixed widths: measuring the contents would read every row of a long list.
    rgrid->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    rgrid->horizontalHeader()->setStretchLastSection(true);
    // One width for each title. The first eleven take 1015 of the window's 1130 pixels, and the
    // last column stretches over what remains.
    const int widths[] = {190, 85, 70, 45, 85, 110, 75, 100, 85, 85, 85, 90};
    for (int i = 0; i < static_cast<int>(std::size(widths)); ++i)
        rgrid->setColumnWidth(i, widths[i]);
    // The cast holds because the initialiser list created rgrid as a ResultGrid; the header knows
    // it only as a QTableView.
    auto* grid = static_cast<ResultGrid*>(rgrid);
    grid->keyed = [this](const QModelIndex& index) {
        pickMatch(index);
    };
    grid->entered = [this] {
        takeCurrent();
    };

    Label1->setWordWrap(true);
    // A button that is not auto-default leaves Enter to the dialog, whose keyPressEvent() takes
    // the current row.
    closebtn->setAutoDefault(false);

    auto* box = new QVBoxLayout(GroupBox1);
    box->addWidget(rgrid);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(Label1, 1);
    bottom->addWidget(recnum);
    bottom->addWidget(closebtn);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(GroupBox1, 1);
    layout->addLayout(bottom);
    resize(1130, 420);
    setTabOrder(rgrid, closebtn);

    connect(rgrid, &QTableView::clicked, this, &LicenceMatchesDialog::pickMatch);
    connect(rgrid, &QTableView::doubleClicked, this, &LicenceMatchesDialog::takeCurrent);
    connect(closebtn, &QPushButton::clicked, this, &LicenceMatchesDialog::closeWindow);
}

LicenceMatchesDialog::~LicenceMatchesDialog() = default;

int LicenceMatchesDialog::pick(const licence::NameMatches& matches, const QString& use)
{
    m_matches = &matches;
    m_use = use;
    prepareForShow();
    // The result of exec() is not used: m_picked alone says whether a row was chosen.
    exec();
    // The matches live only as long as this search.
    m_model->setMatches(nullptr, {});
    m_matches = nullptr;
    return m_picked;
}

void LicenceMatchesDialog::prepareForShow()
{
    // Cleared first, or a row picked in an earlier search would be returned for this one.
    m_picked = -1;
    m_model->setMatches(m_matches, m_use);
    recnum->setText(inttotext(m_matches ? m_matches->count() : 0) + QStringLiteral(" records"));
    rgrid->scrollToTop();
    // The arrow keys move through the list at once; no row is current until one is chosen.
    rgrid->setCurrentIndex({});
    rgrid->setFocus();
}

void LicenceMatchesDialog::pickMatch(const QModelIndex& index)
{
    // The model neither sorts nor filters, so a grid row is also the index into the matches. An
    // invalid index leaves the earlier pick as it was.
    if (index.isValid())
        m_picked = index.row();
}

void LicenceMatchesDialog::takeCurrent()
{
    // Must precede accept(), since pick() reads m_picked as soon as exec() returns.
    pickMatch(rgrid->currentIndex());
    accept();
}

void LicenceMatchesDialog::keyPressEvent(QKeyEvent* event)
{
    // Enter on the Close button, or anywhere else, takes the row chosen as Close does.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        takeCurrent();
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void LicenceMatchesDialog::closeWindow()
{
    // Keeps whatever has been picked so far, -1 included, without looking at the current row.
    accept();
}

} // namespace vandrel::gui
