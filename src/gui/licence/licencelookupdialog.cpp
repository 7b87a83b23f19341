/*
 * Finds a licence by callsign or name and shows its details. Enter, the Search button and
 * searchFor() all end in searchlicense(), which settles the service mode, runs the search and
 * either fills the value labels or empties them and shows a message. The mode lives in m_ctx.run,
 * outside this window, and outlasts a search. Toggling a radio button writes it through
 * srvboxSelectionChanged(), even when code does the toggling, so the one place that must leave the
 * mode alone blocks the group's signals.
 */
#include "gui/licence/licencelookupdialog.h"

#include "core/app/clock.h"
#include "core/app/prompter.h"
#include "core/app/runstate.h"
#include "core/data/datamodule.h"
#include "core/session/netselection.h"
#include "gui/app/context.h"
#include "gui/app/guard.h"
#include "gui/licence/licencematchesdialog.h"
#include "gui/session/servicetypedialog.h"
#include "gui/widgets/notelabel.h"
#include "gui/widgets/valuelabel.h"

#include <QAbstractItemView>
#include <QButtonGroup>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace vandrel::gui {

namespace sf = data::field::sessions;

namespace {

QPushButton* makeButton(const QString& caption, const char* name, QWidget* parent)
{
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(QLatin1String(name));
    // Enter anywhere in the window searches; it never presses a button.
    b->setAutoDefault(false);
    return b;
}

// Builds the radio buttons with the ids 0 for GMRS and 1 for HAM. searchlicense() uses these
// numbers directly, so a new order of the captions has to be followed there. The group is handed
// back through the reference and belongs to the box.
QGroupBox* makeServiceBox(QButtonGroup*& group, QWidget* parent)
{
    auto* box = new QGroupBox(QStringLiteral("Search type"), parent);
    box->setObjectName(QStringLiteral("srvbox"));
    group = new QButtonGroup(box);
    auto* items = new QHBoxLayout(box);
    int id = 0;
    for (const QString& caption : {QStringLiteral("GMRS"), QStringLiteral("HAM")}) {
        auto* item = new QRadioButton(caption, box);
        group->addButton(item, id++);
        items->addWidget(item);
    }
    items->addStretch();
    return box;
}

// A value label of the Details group; it carries its own name until the window is first shown.
QLabel* makeValue(const char* name, QWidget* parent)
{
    // Licence data is shown as it stands, never read as markup (a value label's way).
    auto* label = new ValueLabel(QLatin1String(name), parent);
    label->setObjectName(QLatin1String(name));
    label->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    return label;
}

// Any service other than GMRS counts as HAM.
QString useOf(licence::Service service)
{
    return service == licence::Service::Gmrs ? kServiceGmrs : kServiceHam;
}

} // namespace

// Reads the current cell, which need not be a selected one. Without a current cell the text is
// empty; grid itself must not be null.
QString selectedCellText(const QAbstractItemView* grid)
{
    const QModelIndex cell = grid->currentIndex();
    return cell.isValid() ? cell.data(Qt::DisplayRole).toString() : QString();
}

// Members are initialised in the order of their declaration in the class, whatever the order of
// this list. GroupBox1 therefore has to be declared before the box and the labels that take it as
// their parent. resfrm may be null; searchlicense() checks for that.
LicenceLookupDialog::LicenceLookupDialog(Context& ctx, data::DataModule& dm,
                                         licence::LicenceSearch& search,
                                         LicenceMatchesDialog* resfrm, QWidget* parent)
    : PreparedDialog(parent), m_ctx(ctx), m_dm(dm), m_search(search), m_resfrm(resfrm),
      Label1(new QLabel(QStringLiteral("CallSign"), this)), calltxt(new QLineEdit(this)),
      getbtn(makeButton(QStringLiteral("Search"), "getbtn", this)),
      closebtn(makeButton(QStringLiteral("Close"), "closebtn", this)),
      Label11(new NoteLabel(
          QStringLiteral("You may enter any callsign or a name in the format: Last, First"), this,
          0)),
      GroupBox1(new QGroupBox(QStringLiteral("Details"), this)),
      srvbox(makeServiceBox(srvgroup, GroupBox1)), calllbl(makeValue("calllbl", GroupBox1)),
      namelbl(makeValue("namelbl", GroupBox1)), statlbl(makeValue("statlbl", GroupBox1)),
      phonelbl(makeValue("phonelbl", GroupBox1)), explbl(makeValue("explbl", GroupBox1)),
      typelbl(makeValue("typelbl", GroupBox1)), addlbl(makeValue("addlbl", GroupBox1)),
      citylbl(makeValue("citylbl", GroupBox1)), statelbl(makeValue("statelbl", GroupBox1)),
      uselbl(makeValue("uselbl", GroupBox1)), frnlbl(makeValue("frnlbl", GroupBox1)),
      issuelbl(makeValue("issuelbl", GroupBox1)), classlbl(makeValue("classlbl", GroupBox1)),
      canclbl(makeValue("canclbl", GroupBox1)), prevlbl(makeValue("prevlbl", GroupBox1))
{
    setObjectName(QStringLiteral("myhttp"));
    setWindowTitle(QStringLiteral("FCC License Lookup"));
    setModal(false);
    Label1->setObjectName(QStringLiteral("Label1"));
    calltxt->setObjectName(QStringLiteral("calltxt"));
    Label1->setBuddy(calltxt);
    Label11->setObjectName(QStringLiteral("Label11"));
    Label11->setWordWrap(true);
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));

    auto* entry = new QHBoxLayout;
    entry->addWidget(Label1);
    entry->addWidget(calltxt, 1);
    entry->addWidget(getbtn);

    // Caption and value side by side, two pairs to a line.
    struct Pair
    {
        const char* caption;
        QLabel* value;
    };
    const Pair pairs[] = {
        {"Callsign :", calllbl}, {"Name :", namelbl},      {"Status :", statlbl},
        {"Phone :", phonelbl},   {"Expires :", explbl},    {"Type :", typelbl},
        {"Address :", addlbl},   {"City :", citylbl},      {"State :", statelbl},
        {"Use :", uselbl},       {"FRN :", frnlbl},        {"Issued :", issuelbl},
        {"Class :", classlbl},   {"Cancelled :", canclbl}, {"Previous call :", prevlbl}};
    auto* details = new QGridLayout;
    details->setColumnStretch(1, 1);
    details->setColumnStretch(3, 1);
    int i = 0;
    for (const Pair& p : pairs) {
        auto* caption = new QLabel(QLatin1String(p.caption), GroupBox1);
        // A screen reader reads the value together with what it is.
        p.value->setAccessibleName(QString(QLatin1String(p.caption)).remove(QStringLiteral(" :")));
        // Pair 5, "Type :", goes to row 5 / 2 = 2 and column (5 % 2) * 2 = 2, with its value in
        // column 3. Pair 14, the last, stands alone in row 7.
        const int row = i / 2;
        const int col = (i % 2) * 2;
        details->addWidget(caption, row, col, Qt::AlignRight);
        details->addWidget(p.value, row, col + 1);
        ++i;
    }
    srvbox->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    auto* group = new QVBoxLayout(GroupBox1);
    group->addWidget(srvbox);
    group->addLayout(details);
    group->addStretch();

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(closebtn);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(entry);
    layout->addWidget(Label11);
    layout->addWidget(GroupBox1, 1);
    layout->addLayout(buttons);
    resize(620, 420);

    // The values follow the order of the grid and Close comes last; a value added to the pairs
    // above needs its place here too.
    QWidget* order[] = {calltxt,
                        getbtn,
                        srvgroup->button(0),
                        srvgroup->button(1),
                        calllbl,
                        namelbl,
                        statlbl,
                        phonelbl,
                        explbl,
                        typelbl,
                        addlbl,
                        citylbl,
                        statelbl,
                        uselbl,
                        frnlbl,
                        issuelbl,
                        classlbl,
                        canclbl,
                        prevlbl,
                        closebtn};
    // Each call puts the second widget right behind the first, so the chain is linked from front
    // to back.
    for (size_t k = 1; k < std::size(order); ++k)
        setTabOrder(order[k - 1], order[k]);

    connectGuarded(m_ctx.prompter, getbtn, &QPushButton::clicked, this,
                   &LicenceLookupDialog::searchLicences);
    connectGuarded(m_ctx.prompter, closebtn, &QPushButton::clicked, this,
                   &LicenceLookupDialog::closeWindow);
    connectGuarded(m_ctx.prompter, srvgroup, &QButtonGroup::idToggled, this,
                   [this](int, bool checked) {
                       // Switching toggles two buttons, the one left and the one chosen; only the
                       // chosen one may set the mode.
                       if (checked)
                           srvboxSelectionChanged();
                   });
}

LicenceLookupDialog::~LicenceLookupDialog() = default;

// Gives -1 while neither button is checked, as before the first search or choice.
int LicenceLookupDialog::srvboxIndex() const
{
    return srvgroup->checkedId();
}

void LicenceLookupDialog::keyPressEvent(QKeyEvent* event)
{
    // Both Enter keys stop here and never reach QDialog, which would look for a default button to
    // press. Other keys, Escape among them, take the usual way.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        guarded(m_ctx.prompter, [this] { searchlicense(); });
        keepKeyboard();
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void LicenceLookupDialog::prepareForShow()
{
    calltxt->clear();
    clearDetails();
    calltxt->setFocus();
    RunState& run = m_ctx.run;
    // A mode already set wins. Otherwise it is taken from the current session record, and a
    // service text that is neither of the two leaves it unset for searchlicense() to settle.
    if (run.service || !m_dm.sessions.isActive() || m_dm.sessions.isEmpty())
        return;
    const QString servtyp = m_dm.sessions.text(sf::service);
    if (servtyp == kServiceGmrs)
        run.service = licence::Service::Gmrs;
    else if (servtyp == kServiceHam)
        run.service = licence::Service::Ham;
}

void LicenceLookupDialog::searchFor(const QString& text)
{
    // The window is shown before the text goes in: prepareForShow() empties calltxt, and running
    // after setText() it would wipe out the text to search for.
    show();
    raise();
    activateWindow();
    calltxt->setText(text);
    searchlicense();
}

void LicenceLookupDialog::searchlicense()
{
    RunState& run = m_ctx.run;
    // Selecting the item runs srvboxSelectionChanged, which sets the mode from it: a search
    // without a service mode thereby becomes an amateur search.
    srvgroup->button(run.service == licence::Service::Gmrs ? 0 : 1)->setChecked(true);
    // The mode can still be unset here if HAM was checked already: setChecked() then toggles
    // nothing, and srvboxSelectionChanged() does not run. In that case the service window asks.
    if (!run.service && m_ctx.windows.choosefrm)
        run.service = m_ctx.windows.choosefrm->ask();

    // HAM is the fallback when the mode is still unset, for instance because there is no choosefrm
    // to ask. The fallback holds for this search only and is not written to run.service.
    const licence::Service mode = run.service.value_or(licence::Service::Ham);
    // The callback lets the user pick among name matches in the matches window, and answers -1
    // when there is no such window. The date comes from the program's clock, not straight from the
    // system.
    const licence::LicenceSearch::Outcome out = m_search.search(
        mode, calltxt->text(),
        [this](const licence::NameMatches& m) {
            return m_resfrm ? m_resfrm->pick(m, useOf(m.service())) : -1;
        },
        m_ctx.clock.now().date());
    if (out.found) {
        showlicense(out.details);
        // A GMRS search can end in the amateur data: the search type says which licence this
        // is, while the program's service mode stays as it was.
        const QSignalBlocker quiet(srvgroup);
        // Example: with the mode on GMRS and a HAM licence found, button 1 is checked but
        // run.service stays GMRS. The next search starts by checking button 0 again. Without the
        // block, this line would switch the mode to HAM.
        srvgroup->button(out.service == licence::Service::Gmrs ? 0 : 1)->setChecked(true);
        // The next text typed replaces this one.
        calltxt->selectAll();
        calltxt->setFocus();
        return;
    }
    // The old text and details go before the message appears, so it never stands beside the
    // licence of an earlier search.
    calltxt->clear();
    clearDetails();
    m_ctx.prompter.message(out.message);
    keepKeyboard();
}

void LicenceLookupDialog::keepKeyboard()
{
    // A message shown over another window (the search may have been started from the main
    // window) hands the keyboard back there when it closes; the operator types on here.
    if (!isVisible())
        return;
    activateWindow();
    calltxt->setFocus();
}

// Writes every value label each time, so nothing of the previous licence is left behind. A new
// detail needs its line here, and clearDetails() then covers it as well.
void LicenceLookupDialog::showlicense(const licence::LicenceDetails& d)
{
    calllbl->setText(d.callsign);
    namelbl->setText(d.name);
    statlbl->setText(d.status);
    phonelbl->setText(d.phone);
    explbl->setText(d.expires);
    typelbl->setText(d.type);
    addlbl->setText(d.address);
    citylbl->setText(d.city);
    statelbl->setText(d.state);
    uselbl->setText(d.use);
    frnlbl->setText(d.frn);
    issuelbl->setText(d.issued);
    classlbl->setText(d.operatorClass);
    canclbl->setText(d.cancelled);
    prevlbl->setText(d.previousCallsign);
}

void LicenceLookupDialog::clearDetails()
{
    showlicense({});
}

void LicenceLookupDialog::srvboxSelectionChanged()
{
    // This changes the mode for everything that reads m_ctx.run, not just for the next search in
    // this window.
    m_ctx.run.service = serviceOfItem(srvgroup->checkedId());
}

void LicenceLookupDialog::searchLicences()
{
    guarded(m_ctx.prompter, [this] { searchlicense(); });
    // Stands after the guarded search, as in keyPressEvent(), so that the focus is back in calltxt
    // whether or not a licence was found.
    keepKeyboard();
}

void LicenceLookupDialog::closeWindow()
{
    close();
}

} // namespace vandrel::gui
