#include "gui/session/mainwindow.h"

#include "core/app/clock.h"
#include "core/app/errors.h"
#include "core/app/prompter.h"
#include "core/app/runstate.h"
#include "core/app/shareddb.h"
#include "core/data/datamodule.h"
#include "core/data/sharedlink.h"
#include "core/data/tablemodel.h"
#include "core/licence/callslips.h"
#include "core/licence/licenceimport.h"
#include "core/licence/licencesearch.h"
#include "core/session/meantcalls.h"
#include "core/session/netselection.h"
#include "core/session/netstate.h"
#include "core/text/bidi.h"
#include "gui/app/guard.h"
#include "gui/app/organizationdialog.h"
#include "gui/app/shareddbdialog.h"
#include "gui/console/idtimerwidget.h"
#include "gui/help/helpsystem.h"
#include "gui/licence/licencelookupdialog.h"
#include "gui/licence/licenceupdatedialog.h"
#include "gui/people/editpersondialog.h"
#include "gui/reports/printing.h"
#include "gui/reports/reportwindows.h"
#include "gui/session/aboutdialog.h"
#include "gui/session/callchoicelist.h"
#include "gui/session/netscriptdialog.h"
#include "gui/session/netselectdialog.h"
#include "gui/session/quicksearchbox.h"
#include "gui/session/servicetypedialog.h"
#include "gui/widgets/clockwidget.h"
#include "gui/widgets/fieldwidgets.h"
#include "gui/widgets/placement.h"
#include "gui/widgets/valuelabel.h"

#include <QAccessible>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPrinterInfo>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
#include <QShortcut>
#include <QStyle>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

namespace vandrel::gui {

namespace mf = data::field::members;
namespace nf = data::field::nets;
namespace sf = data::field::sessions;
namespace cf = data::field::checkins;

using data::GridColumn;

namespace {

// The calls of a list, as the status line says them.
QString offeredText(const std::vector<CallChoice>& calls)
{
    QStringList texts;
    for (const CallChoice& c : calls)
        texts << c.callsign;
    return texts.join(QStringLiteral(", "));
}

const QString kCaption = QStringLiteral("Vandrel v2.0.0");
constexpr int kWidth = 1470;
constexpr int kHeight = 865;
// Where the window was left, beside net.cfg (whose record has no room for it).
const QString kPlaceFile = QStringLiteral("window.ini");
const QString kPlaceKey = QStringLiteral("mainfrm/geometry");
// The roster helper starts after the first paint, or after this many milliseconds of a window
// that is not painted (minimised, on another desktop).
constexpr int kRosterReadLatest = 200;

// The buddy ties the caption to its field, which also gives assistive tools a name for the field.
// Without a buddy the label is plain text.
QLabel* label(QWidget* parent, const char* name, const QString& text, QWidget* buddy = nullptr)
{
    auto* l = new QLabel(text, parent);
    l->setObjectName(QString::fromLatin1(name));
    if (buddy)
        l->setBuddy(buddy);
    return l;
}

// An empty hint leaves the button without a tooltip, as for Print Session, FCC Search and Close.
QPushButton* button(QWidget* parent, const char* name, const QString& text, const QString& hint)
{
    auto* b = new QPushButton(text, parent);
    b->setObjectName(QString::fromLatin1(name));
    if (!hint.isEmpty())
        b->setToolTip(hint);
    b->setMinimumHeight(34);
    return b;
}

} // namespace

MainWindow::MainWindow(Context& ctx, data::DataModule& dm) : m_ctx(ctx), m_dm(&dm)
{
    setObjectName(QStringLiteral("mainfrm"));
    m_workflow = std::make_unique<SessionWorkflow>(*m_dm, m_ctx.run, m_ctx.clock);
    m_entry = std::make_unique<CheckinEntry>(*m_dm, m_ctx.run, m_ctx.clock);
    m_licences = std::make_unique<licence::LicenceSearch>(*m_dm);
    m_printing = new Printing(m_ctx, *m_dm, this);

    setWindowTitle(kCaption);
    setProperty("helpContext", 10);

    pages = new QTabWidget(this);
    pages->setObjectName(QStringLiteral("pages"));
    pages->setToolTip(QStringLiteral("Click to select"));
    pages->setProperty("helpKeyword", QStringLiteral("Users"));
    pages->setAccessibleName(QStringLiteral("Check Ins and People"));
    chktab = new QWidget;
    chktab->setObjectName(QStringLiteral("chktab"));
    chktab->setProperty("helpKeyword", QStringLiteral("checkins"));
    buildCheckinTab(chktab);
    buildPeopleTab();
    pages->addTab(chktab, QStringLiteral("Check Ins"));
    pages->addTab(peeptab, QStringLiteral("People"));
    // A printed table is shown on its last row, wherever the print was asked for.
    connectGuarded(m_ctx.prompter, m_printing, &Printing::reportPrinted, this,
                   [this](Reports::Kind kind) {
                       if (kind == Reports::Kind::Roster) {
                           m_dm->people(); // read, if the People tab was never shown
                           peeptab->showLastPerson();
                       } else if (m_dm->checkins.isActive()) // the check-in grid follows it
                           m_dm->checkins.last();
                   });
    setCentralWidget(pages);
    connectGuarded(m_ctx.prompter, pages, &QTabWidget::currentChanged, this,
                   &MainWindow::onPageChanged);

    buildMenus();
    showSession();
    // An end stored at another station ends the net here too: New Session is offered again
    // and Quit has no net to end.
    connectGuarded(m_ctx.prompter, m_workflow.get(), &SessionWorkflow::runningChanged, this,
                   [this](bool running) {
                       newbtn->setEnabled(!running);
                       showNetState();
                       startIdTimer(running);
                       // The script speaks only a running session.
                       locateNet();
                   });
    startIdTimer(m_workflow->running());
    // Heard, as the shared database's news is, without taking the keys being typed.
    connectGuarded(m_ctx.prompter, m_workflow.get(), &SessionWorkflow::runningSessionGone, this,
                   &MainWindow::setStatus);
    // What the data module's rules say, shown here.
    connectGuarded(m_ctx.prompter, m_dm, &data::DataModule::sessionButtonsChanged, this,
                   &MainWindow::offerSessionButtons);
    connectGuarded(m_ctx.prompter, m_dm, &data::DataModule::sessionEdited, this,
                   [this] { savebtn->setEnabled(true); });
    connectGuarded(m_ctx.prompter, m_dm, &data::DataModule::checkinCountChanged, this,
                   &MainWindow::showCheckinCount);
    // The script viewer's {count} follows the check-ins.
    connectGuarded(m_ctx.prompter, m_dm, &data::DataModule::checkinCountChanged, this,
                   [this](int count) {
                       if (m_ctx.windows.scriptfrm.isMade())
                           m_ctx.windows.scriptfrm->setCount(count);
                   });
    connectGuarded(m_ctx.prompter, m_dm, &data::DataModule::rosterRestarted, this,
                   &MainWindow::restartQuickSearch);
    connectGuarded(m_ctx.prompter, m_dm, &data::DataModule::sharedStateChanged, this,
                   &MainWindow::showSharedState);
    // Said beside the box, which keeps the keyboard for the next call sign.
    connectGuarded(m_ctx.prompter, m_dm, &data::DataModule::commandRefused, this,
                   [this](const QString& message) {
                       m_ctx.prompter.checkinNotice(message, true);
                       refocus();
                   });
    connectGuarded(m_ctx.prompter, m_dm, &data::DataModule::sharedNews, this,
                   &MainWindow::tellShared);
    placeWindow();
}

MainWindow::~MainWindow() = default;

void MainWindow::buildCheckinTab(QWidget* tab)
{
    auto* outer = new QHBoxLayout(tab);

    // Left: the session shown and its check-ins.
    auto* left = new QVBoxLayout;
    auto* fields = new QGridLayout;
    const auto sessionBox = [this, tab](const char* name, const QString& field) {
        auto* box = new QLineEdit(tab);
        box->setObjectName(QLatin1String(name));
        if (const int length = m_dm->sessions.field(field).length; length > 0)
            box->setMaxLength(length);
        connect(box, &QLineEdit::textEdited, this, [this] {
            m_sessionTyped = true;
            savebtn->setEnabled(true);
        });
        return box;
    };
    datetxt = sessionBox("datetxt", sf::date);
    timetxt = sessionBox("timetxt", sf::startTime);
    netnametxt = sessionBox("netnametxt", sf::netName);
    controltxt = sessionBox("controltxt", sf::control);
    sesslbl = new ValueLabel({}, tab);
    sesslbl->setObjectName(QStringLiteral("sesslbl"));
    serviceLabel = new ValueLabel({}, tab);
    serviceLabel->setObjectName(QStringLiteral("DBText1"));
    for (ValueLabel* l : {sesslbl, serviceLabel})
        l->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    chknum = new ValueLabel(QStringLiteral("0"), tab);
    chknum->setObjectName(QStringLiteral("chknum"));
    // A fixed size keeps a new count from laying the tab out again on every check-in: a label
    // that may change size asks its layout to do so, and the tab widget then repaints whole.
    chknum->setFixedSize(chknum->fontMetrics().horizontalAdvance(QStringLiteral("000000")),
                         chknum->sizeHint().height());
    findbtn = new QToolButton(tab);
    findbtn->setObjectName(QStringLiteral("findbtn"));
    findbtn->setToolTip(QStringLiteral("Find Net Type"));
    // What the button does, for a screen reader; the tooltip keeps the club's words.
    findbtn->setAccessibleName(QStringLiteral("Find a past net in the Net History"));
    findbtn->setIcon(style()->standardIcon(QStyle::SP_FileDialogContentsView));

    datetxt->setMaximumWidth(120);
    timetxt->setMaximumWidth(90);
    fields->addWidget(label(tab, "Label2", QStringLiteral("Date"), datetxt), 0, 0);
    fields->addWidget(datetxt, 1, 0);
    fields->addWidget(label(tab, "Label3", QStringLiteral("Time"), timetxt), 0, 1);
    fields->addWidget(timetxt, 1, 1);
    fields->addWidget(label(tab, "Label4", QStringLiteral("Net Name"), netnametxt), 0, 2);
    fields->addWidget(netnametxt, 1, 2);
    fields->addWidget(label(tab, "Label6", QStringLiteral("Net Control"), controltxt), 0, 3);
    fields->addWidget(controltxt, 1, 3);
    fields->addWidget(findbtn, 1, 4);
    fields->setColumnStretch(2, 3);
    fields->setColumnStretch(3, 2);

    auto* facts = new QHBoxLayout;
    auto* sid = label(tab, "SID", QStringLiteral("Session ID :"), sesslbl);
    auto* type = label(tab, "Label7", QStringLiteral("Type :"), serviceLabel);
    auto* count = label(tab, "Label9", QStringLiteral("# Checkins :"), chknum);
    sesslbl->setCaption(QStringLiteral("Session ID"));
    serviceLabel->setCaption(QStringLiteral("Type"));
    chknum->setCaption(QStringLiteral("# Checkins"));
    for (QWidget* w : {static_cast<QWidget*>(sid), static_cast<QWidget*>(sesslbl),
                       static_cast<QWidget*>(type), static_cast<QWidget*>(serviceLabel),
                       static_cast<QWidget*>(count), static_cast<QWidget*>(chknum)}) {
        facts->addWidget(w);
        if (w == sesslbl || w == serviceLabel)
            facts->addSpacing(30);
    }
    // Running or closed: whether a check-in goes to a live net or is a late one.
    statelbl = new QLabel(tab);
    statelbl->setObjectName(QStringLiteral("statelbl"));
    statelbl->setTextFormat(Qt::PlainText);
    statelbl->setAccessibleDescription(QStringLiteral("State of the net shown"));
    // Fixed, as the count beside it: a new text must not lay the tab out again.
    statelbl->setFixedSize(
        statelbl->fontMetrics().horizontalAdvance(QStringLiteral("Net running since 12:00 PM  ")),
        statelbl->sizeHint().height());
    facts->addSpacing(30);
    facts->addWidget(statelbl);
    facts->addStretch(1);

    auto* box = new QGroupBox(QStringLiteral("Check Ins"), tab);
    box->setObjectName(QStringLiteral("GroupBox1"));
    auto* boxLayout = new QVBoxLayout(box);
    // The session's key (date and identifier) links the check-ins to the session shown; it is
    // nothing to read, so the grid has no column for it and a screen reader finds only the
    // columns shown.
    chkgrid = new DataGrid(m_dm->checkins,
                           {{QStringLiteral("Callsign"), cf::callsign},
                            {QStringLiteral("Name"), cf::name},
                            {QStringLiteral("Location"), cf::location},
                            {QStringLiteral("Chk Only"), cf::checkOnly, true},
                            {QStringLiteral("Traffic"), cf::traffic, true},
                            {QStringLiteral("Member"), cf::member, true},
                            {QStringLiteral("Arrived"), cf::checkedIn, false, true, true,
                             QStringLiteral("h:mm:ss AP")}},
                           box);
    connect(chkgrid, &DataGrid::failed, this,
            [this](const QString& text) { m_ctx.prompter.error(text); });
    chkgrid->setObjectName(QStringLiteral("chkgrid"));
    chkgrid->setToolTip(QStringLiteral("click to select"));
    chkgrid->setProperty("helpKeyword", QStringLiteral("checkins"));
    chkgrid->setAccessibleName(QStringLiteral("Check Ins"));
    chkgrid->setContextMenuPolicy(Qt::CustomContextMenu);
    chkgrid->horizontalHeader()->setSectionsMovable(true);
    shareGridWidth();
    boxLayout->addWidget(chkgrid);

    left->addLayout(fields);
    left->addLayout(facts);
    left->addWidget(box, 1);

    // Right: the clock, the Quick Search box and the session buttons.
    auto* right = new QVBoxLayout;
    clockWidget = new ClockWidget(tab, &m_ctx.clock);
    clockWidget->setObjectName(QStringLiteral("JClock1"));
    clockWidget->setFontname(QStringLiteral("Arial"));
    clockWidget->setFontcolor(QColor(Qt::green)); // lime
    clockWidget->setFontsize(18);
    clockWidget->setClkFaceColor(QColor(Qt::black));
    clockWidget->setSeconds(true);
    clockWidget->setMilitary(false);
    clockWidget->setFixedSize(153, 29);
    // Beside the clock, the time since net control last identified, ticking with it.
    idtimer = new IdTimerWidget(m_ctx.clock, tab);
    idtimer->setFixedHeight(29);
    auto* clockRow = new QHBoxLayout;
    clockRow->addStretch(1);
    clockRow->addWidget(idtimer);
    clockRow->addWidget(clockWidget);
    right->addLayout(clockRow);
    connect(clockWidget, &ClockWidget::OnSecond, idtimer, &IdTimerWidget::tick);
    connectGuarded(m_ctx.prompter, idtimer, &IdTimerWidget::announce, this, &MainWindow::setStatus);

    srcbox = new QuickSearchBox(tab);
    srcbox->setObjectName(QStringLiteral("srcbox"));
    srcbox->setMaxVisibleItems(21);
    srcbox->setProperty("helpContext", 41);
    srcbox->setToolTip(QStringLiteral("Quick Search"));
    srcbox->lineEdit()->setPlaceholderText(QStringLiteral("Quick Search"));
    // The keys go to the box's edit: a screen reader names it as the box.
    srcbox->lineEdit()->setAccessibleName(QStringLiteral("Known Call Signs"));
    srcbox->lineEdit()->setAccessibleDescription(QStringLiteral("Quick Search"));
    srcbox->setMinimumHeight(34);
    srcbox->setRoster(m_dm->people());
    auto* srcLabel = label(tab, "Label1", QStringLiteral("Known Call Signs"), srcbox);
    auto* help =
        label(tab, "Label5",
              QStringLiteral("Type a callsign or part of a callsign to match, or click the "
                             "down arrow beside the Quick Search box above to see the "
                             "list. Press the ENTER key to add that checkin to the list "
                             "on the left. Press F1 for help. Press CTRL+ENTER to check a call "
                             "sign in as typed when it has no licence record."));
    help->setWordWrap(true);
    // The last check-in message stays readable after its box is gone.
    statuslbl = new StatusLine(tab);
    statuslbl->setObjectName(QStringLiteral("statuslbl"));
    statuslbl->setWordWrap(true);
    statuslbl->setAccessibleDescription(QStringLiteral("Last message"));
    // Whether the shared database is reached, and what waits to be sent: shown only on a
    // shared net, where it matters on the air.
    sharedlbl = new QLabel(tab);
    sharedlbl->setObjectName(QStringLiteral("sharedlbl"));
    sharedlbl->setTextFormat(Qt::PlainText);
    sharedlbl->setWordWrap(true);
    sharedlbl->setAccessibleDescription(QStringLiteral("Shared database"));
    sharedlbl->hide();
    right->addWidget(sharedlbl);
    right->addSpacing(12);
    right->addWidget(srcLabel);
    right->addWidget(srcbox);
    right->addWidget(statuslbl);
    right->addWidget(help);
    right->addSpacing(24);

    newbtn = button(tab, "newbtn", QStringLiteral("New Session"),
                    QStringLiteral("Starts a new Net session. Allows you to select checkins "
                                   "from the known callsigns box."));
    endbtn = button(tab, "endbtn", QStringLiteral("End Session"),
                    QStringLiteral("This ends the net session and disables single click "
                                   "checkins. It ensures that all entries are saved."));
    savebtn = button(tab, "savebtn", QStringLiteral("Save Changes"),
                     QStringLiteral("active ony if you have made changes. Use this button if "
                                    "you change the controller, net type, etc to save your "
                                    "changes."));
    printbtn = button(tab, "printbtn", QStringLiteral("Print Session"), {});
    pdfbtn = button(tab, "pdfbtn", QStringLiteral("Save PDF"),
                    QStringLiteral("Saves the session's check-in list as a PDF file."));
    prnbox = new QComboBox(tab);
    prnbox->setObjectName(QStringLiteral("prnbox"));
    // A printer name may also be typed; it is chosen once typed, not at every key.
    prnbox->setEditable(true);
    prnbox->setInsertPolicy(QComboBox::NoInsert);
    prnbox->setAccessibleName(QStringLiteral("Printer"));
    prnbox->lineEdit()->setAccessibleName(QStringLiteral("Printer"));
    prnbox->setToolTip(QStringLiteral("Printer"));
    auto* prnlbl = label(tab, "prnlbl", QStringLiteral("Printer"), prnbox);
    fccbtn = button(tab, "fccbtn", QStringLiteral("FCC Search"), {});
    closebtn = button(tab, "closebtn", QStringLiteral("Close"), {});
    endbtn->setEnabled(false);
    savebtn->setEnabled(false);
    for (QWidget* w : {static_cast<QWidget*>(newbtn), static_cast<QWidget*>(endbtn),
                       static_cast<QWidget*>(savebtn), static_cast<QWidget*>(printbtn),
                       static_cast<QWidget*>(pdfbtn), static_cast<QWidget*>(prnlbl),
                       static_cast<QWidget*>(prnbox), static_cast<QWidget*>(fccbtn),
                       static_cast<QWidget*>(closebtn)})
        right->addWidget(w);
    right->addStretch(1);

    auto* rightPane = new QWidget(tab);
    rightPane->setLayout(right);
    rightPane->setFixedWidth(360);
    // Two lines of its own width: a new message must not lay the tab out again.
    const QMargins margins = right->contentsMargins();
    statuslbl->setFixedSize(360 - margins.left() - margins.right(),
                            2 * statuslbl->fontMetrics().lineSpacing() + 2);
    // The instructions keep all their lines however low the window is.
    help->setMinimumHeight(help->heightForWidth(statuslbl->width()));
    // The shared database's lines, connected or not, keep the same room: three, for what
    // waits to be sent while offline.
    sharedlbl->setFixedSize(statuslbl->width(), 3 * sharedlbl->fontMetrics().lineSpacing() + 6);
    outer->addLayout(left, 1);
    outer->addWidget(rightPane);

    connect(srcbox, &QuickSearchBox::keyTyped, this, [this] { m_typedSinceRefocus = true; });
    connectGuarded(m_ctx.prompter, srcbox, &QuickSearchBox::enterPressed, this,
                   &MainWindow::checkInFromQuickSearch);
    // Over the window, below the box; made after the box so that it sees the box's keys first.
    callchoices = new CallChoiceList(srcbox, this);
    connectGuarded(m_ctx.prompter, callchoices, &CallChoiceList::chosen, this,
                   &MainWindow::checkInChosenCall);
    connect(callchoices, &CallChoiceList::choiceShown, this, &MainWindow::setStatus);
    connectGuarded(m_ctx.prompter, srcbox, &QuickSearchBox::enterAsTypedPressed, this,
                   &MainWindow::checkInAsTyped);
    // A key typed while a check-in message is shown closes it; Enter and Escape only do that,
    // as they would in the message, and the rest starts the next call sign.
    srcbox->setKeyGate([this](const QKeyEvent* key) {
        const int k = key->key();
        // Ctrl+Enter goes on: it is how a call sign just reported as not found is logged.
        const bool closing = ((k == Qt::Key_Return || k == Qt::Key_Enter) &&
                              !(key->modifiers() & Qt::ControlModifier)) ||
                             k == Qt::Key_Escape;
        if ((!closing && key->text().isEmpty() && k != Qt::Key_Backspace) ||
            !m_ctx.prompter.checkinNoticeShown())
            return false;
        m_ctx.prompter.closeCheckinNotice();
        return closing;
    });
    connectGuarded(m_ctx.prompter, srcbox, &QComboBox::activated, this,
                   &MainWindow::onQuickSearchPicked);
    connectGuarded(m_ctx.prompter, &m_dm->sessions, &data::TableCursor::dataChanged, this, [this] {
        showSession();
        showNetState();
    });
    connectGuarded(m_ctx.prompter, chkgrid, &DataGrid::keyTyped, this,
                   &MainWindow::onCheckinGridKey);
    connectGuarded(m_ctx.prompter, chkgrid, &DataGrid::deleteRequested, this,
                   &MainWindow::deleteSelectedCheckin);
    connectGuarded(m_ctx.prompter, newbtn, &QPushButton::clicked, this, &MainWindow::startSession);
    connectGuarded(m_ctx.prompter, endbtn, &QPushButton::clicked, this, &MainWindow::endSession);
    connectGuarded(m_ctx.prompter, findbtn, &QToolButton::clicked, this,
                   &MainWindow::findPastSession);
    connectGuarded(m_ctx.prompter, fccbtn, &QPushButton::clicked, this,
                   &MainWindow::openLicenceLookup);
    connectGuarded(m_ctx.prompter, savebtn, &QPushButton::clicked, this, &MainWindow::saveChanges);
    connect(closebtn, &QPushButton::clicked, this, &QWidget::close);
    connectGuarded(m_ctx.prompter, netnametxt, &QLineEdit::textChanged, this,
                   &MainWindow::onNetNameChanged);
    connectGuarded(m_ctx.prompter, printbtn, &QPushButton::clicked, this,
                   &MainWindow::printSession);
    connectGuarded(m_ctx.prompter, pdfbtn, &QPushButton::clicked, this,
                   &MainWindow::saveSessionPdf);
    connectGuarded(m_ctx.prompter, prnbox, &QComboBox::activated, this, &MainWindow::choosePrinter);
    connectGuarded(m_ctx.prompter, prnbox->lineEdit(), &QLineEdit::editingFinished, this, [this] {
        if (prnbox->currentText() != m_printing->currentName())
            choosePrinter();
    });

    // Tab order follows the layout: the session boxes, the grid, then the right-hand column.
    QWidget* order[] = {datetxt, timetxt, netnametxt, controltxt, findbtn, chkgrid, srcbox,  newbtn,
                        endbtn,  savebtn, printbtn,   pdfbtn,     prnbox,  fccbtn,  closebtn};
    for (size_t i = 1; i < std::size(order); ++i)
        setTabOrder(order[i - 1], order[i]);
}

void MainWindow::buildPeopleTab()
{
    // Bound to the roster unread: a big roster is read when something first needs it (the tab
    // shown, a check-in), not at start-up.
    peeptab = new PeopleTab(m_ctx.prompter, m_dm->peopleModel());
    connectGuarded(m_ctx.prompter, peeptab, &PeopleTab::backRequested, this,
                   &MainWindow::backToCheckins);
    connectGuarded(m_ctx.prompter, peeptab, &PeopleTab::deleteRequested, this,
                   &MainWindow::deleteSelectedPerson);
}

// Adds an item that the menu owns and gives it an object name, so that it can be found by name.
// The caller connects it.
QAction* MainWindow::action(QMenu* menu, const char* name, const QString& text)
{
    QAction* a = menu->addAction(text);
    a->setObjectName(QString::fromLatin1(name));
    return a;
}

void MainWindow::buildMenus()
{
    QMenuBar* bar = menuBar();
    bar->setObjectName(QStringLiteral("mainmnu"));
    // Alt and the underlined letter open a menu (Alt+M, Alt+C, Alt+H), as in every desktop
    // program, rather than typing the letter into Quick Search.
    QMenu* mainMenu = bar->addMenu(QStringLiteral("&Main"));
    QAction* histmnu = action(mainMenu, "histmnu", QStringLiteral("History"));
    mainMenu->addSeparator();
    QAction* prnmnu = action(mainMenu, "prnmnu", QStringLiteral("Printer Setup"));
    mainMenu->addSeparator();
    QAction* mnuquit = action(mainMenu, "mnuquit", QStringLiteral("Quit"));

    QMenu* config = bar->addMenu(QStringLiteral("&Config"));
    QAction* cfgmnu = action(config, "cfgmnu", QStringLiteral("Organization"));
    QAction* shdbmnu = action(config, "shdbmnu", QStringLiteral("Shared Database..."));
    QAction* maintmnu = action(config, "maintmnu", QStringLiteral("Net Maint"));
    QAction* cleanmnu = action(config, "cleanmnu", QStringLiteral("Cleanup Database"));
    QAction* expmnu = action(config, "expmnu", QStringLiteral("Export Database"));
    QMenu* imp = config->addMenu(QStringLiteral("Import Database"));
    imp->menuAction()->setObjectName(QStringLiteral("impmnu"));
    QAction* vandrelDb = action(imp, "MenuItem7", QStringLiteral("Vandrel DB"));
    QAction* fccDb = action(imp, "MenuItem8", QStringLiteral("FCC DB"));

    QMenu* helpMenu = bar->addMenu(QStringLiteral("&Help"));
    QAction* helpmnu = action(helpMenu, "helpmnu", QStringLiteral("Help"));
    (new ReportWindows(m_ctx, *m_dm, *m_printing, this))->addMenu(bar, helpMenu->menuAction());
    connectGuarded(m_ctx.prompter, helpmnu, &QAction::triggered, this, [this] {
        if (HelpSystem* help = HelpSystem::of(this))
            help->showContents();
    });
    QAction* aboutmnu = action(helpMenu, "aboutmnu", QStringLiteral("About"));

    connect(mnuquit, &QAction::triggered, this, &QWidget::close);
    connectGuarded(m_ctx.prompter, histmnu, &QAction::triggered, this, &MainWindow::openHistory);
    connectGuarded(m_ctx.prompter, cfgmnu, &QAction::triggered, this,
                   &MainWindow::openOrganization);
    connectGuarded(m_ctx.prompter, shdbmnu, &QAction::triggered, this,
                   &MainWindow::openSharedDatabase);
    connectGuarded(m_ctx.prompter, maintmnu, &QAction::triggered, this,
                   &MainWindow::openNetMaintenance);
    connectGuarded(m_ctx.prompter, cleanmnu, &QAction::triggered, this,
                   &MainWindow::compressLicenceData);
    connectGuarded(m_ctx.prompter, aboutmnu, &QAction::triggered, this, &MainWindow::openAbout);
    connectGuarded(m_ctx.prompter, prnmnu, &QAction::triggered, this, &MainWindow::setUpPrinter);
    connectGuarded(m_ctx.prompter, fccDb, &QAction::triggered, this, [this] {
        if (QWidget* window = m_ctx.windows.fccfrm) {
            window->show();
            window->raise();
            window->activateWindow();
        }
    });
    connectGuarded(m_ctx.prompter, expmnu, &QAction::triggered, this, &MainWindow::exportNetData);
    connectGuarded(m_ctx.prompter, vandrelDb, &QAction::triggered, this,
                   &MainWindow::openNetDataImport);

    chkmnu = new QMenu(this);
    chkmnu->setObjectName(QStringLiteral("chkmnu"));
    QAction* quickAdd = action(chkmnu, "MenuItem3", QStringLiteral("Quick Add"));
    connectGuarded(m_ctx.prompter, quickAdd, &QAction::triggered, this, &MainWindow::openQuickAdd);
    QAction* delchkmnu = action(chkmnu, "delchkmnu", QStringLiteral("Delete Selected Entry"));
    chkmnu->addSeparator();
    QAction* newsesmnu = action(chkmnu, "newsesmnu", QStringLiteral("New Session"));
    QAction* showscriptmnu = action(chkmnu, "showscriptmnu", QStringLiteral("Show Script"));
    QAction* endsesmnu = action(chkmnu, "endsesmnu", QStringLiteral("End Session"));
    chkmnu->addSeparator();
    chkmnu->addSeparator();
    QAction* lookup = action(chkmnu, "MenuItem9", QStringLiteral("FCC Lookup"));
    QAction* history = action(chkmnu, "MenuItem1", QStringLiteral("History"));
    QAction* sessmnu = action(chkmnu, "sessmnu", QStringLiteral("Net Maint."));
    chkmnu->addSeparator();
    QAction* quitmnu = action(chkmnu, "quitmnu", QStringLiteral("Quit"));
    connectGuarded(m_ctx.prompter, delchkmnu, &QAction::triggered, this,
                   &MainWindow::deleteSelectedCheckin);
    connectGuarded(m_ctx.prompter, newsesmnu, &QAction::triggered, this, &MainWindow::startSession);
    connectGuarded(m_ctx.prompter, showscriptmnu, &QAction::triggered, this,
                   &MainWindow::showNetScript);
    connectGuarded(m_ctx.prompter, endsesmnu, &QAction::triggered, this, &MainWindow::endSession);
    connectGuarded(m_ctx.prompter, lookup, &QAction::triggered, this,
                   &MainWindow::lookUpSelectedCall);
    connectGuarded(m_ctx.prompter, history, &QAction::triggered, this, &MainWindow::openHistory);
    connectGuarded(m_ctx.prompter, sessmnu, &QAction::triggered, this,
                   &MainWindow::openNetMaintenanceModal);
    connect(quitmnu, &QAction::triggered, this, &QWidget::close);
    connectGuarded(
        m_ctx.prompter, chkgrid, &QWidget::customContextMenuRequested, this,
        [this](const QPoint& pos) { chkmnu->popup(chkgrid->viewport()->mapToGlobal(pos)); });

    peepsmnu = new QMenu(this);
    peepsmnu->setObjectName(QStringLiteral("peepsmnu"));
    connectGuarded(m_ctx.prompter, action(peepsmnu, "addpeeps", QStringLiteral("Add People")),
                   &QAction::triggered, this, &MainWindow::addPerson);
    connectGuarded(m_ctx.prompter, action(peepsmnu, "edpeeps", QStringLiteral("Edit entry")),
                   &QAction::triggered, this, &MainWindow::editSelectedPerson);
    connectGuarded(m_ctx.prompter, action(peepsmnu, "delpeeps", QStringLiteral("Delete Entries")),
                   &QAction::triggered, this, &MainWindow::deleteSelectedPerson);
    peepsmnu->addSeparator();
    connectGuarded(m_ctx.prompter, action(peepsmnu, "srcpeeps", QStringLiteral("FCC Search")),
                   &QAction::triggered, this, &MainWindow::lookUpSelectedPerson);
    peepsmnu->addSeparator();
    connectGuarded(m_ctx.prompter,
                   action(peepsmnu, "printpeeps", QStringLiteral("Print Member List")),
                   &QAction::triggered, this, &MainWindow::printRoster);
    connectGuarded(m_ctx.prompter, peeptab, &PeopleTab::menuRequested, this,
                   [this](const QPoint& at) { peepsmnu->popup(at); });

    // Desktop users reach a menu bar with F10; Alt pressed and released on its own is the menu
    // bar's own key.
    auto* f10 = new QShortcut(QKeySequence(Qt::Key_F10), this);
    f10->setObjectName(QStringLiteral("menukey"));
    connectGuarded(m_ctx.prompter, f10, &QShortcut::activated, this, &MainWindow::openMainMenu);
}

// Makes the first menu of the bar active so that the arrow keys work from there. If a menu or a
// drop-down list is already open, F10 leaves it alone.
void MainWindow::openMainMenu()
{
    QMenuBar* bar = menuBar();
    if (!bar->actions().isEmpty() && !QApplication::activePopupWidget())
        bar->setActiveAction(bar->actions().constFirst());
}

// Tells whether a net is running at all, whichever session is on screen. showNetState() asks the
// narrower question of whether the shown session is the running one.
bool MainWindow::sessionRunning() const
{
    return m_workflow && m_workflow->running();
}

void MainWindow::offerSessionButtons(bool newOffered, bool endOffered)
{
    // Until the first show sets them, the buttons stay as built.
    if (!isVisible())
        return;
    // A correction typed into the session boxes must not offer a second net meanwhile.
    newbtn->setEnabled(newOffered && !sessionRunning());
    endbtn->setEnabled(endOffered || sessionRunning() || m_workflow->shownRunsElsewhere());
}

void MainWindow::showCheckinCount(int count)
{
    chknum->setValue(QString::number(count));
}

void MainWindow::restartQuickSearch()
{
    srcbox->restart();
}

void MainWindow::refocus()
{
    srcbox->setFocus(Qt::OtherFocusReason);
    srcbox->lineEdit()->selectAll();
    m_typedSinceRefocus = false;
}

void MainWindow::setStatus(const QString& text)
{
    // Heard although the keyboard is in the Quick Search box.
    statuslbl->say(text);
}

void MainWindow::startIdTimer(bool running)
{
    if (running)
        idtimer->start(m_ctx.run.service.value_or(licence::Service::Ham));
    else
        idtimer->stop();
}

void MainWindow::showSharedState(const QString& text, bool offline)
{
    const bool wasOffline = sharedlbl->property("offline").toBool();
    sharedlbl->setText(text);
    sharedlbl->setProperty("offline", offline);
    sharedlbl->setStyleSheet(offline ? QStringLiteral("QLabel { background: #b00020; color: white; "
                                                      "font-weight: bold; padding: 2px; }")
                                     : QString());
    sharedlbl->show();
    QAccessibleEvent changed(sharedlbl, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&changed);
    // Losing the server, or getting it back, is worth hearing wherever the keyboard is.
    if (offline != wasOffline) {
        QAccessibleEvent alert(sharedlbl, QAccessible::Alert);
        QAccessible::updateAccessibility(&alert);
    }
}

void MainWindow::tellShared(const QString& text)
{
    // A message box would take the keys the operator is typing: the status line says it.
    setStatus(text);
}

void MainWindow::showNetState()
{
    const data::TableCursor& sess = m_dm->sessions;
    const bool has = sess.isActive() && !sess.isEmpty();
    const bool here = has && m_workflow->isRunning(sess.text(sf::id), sess.text(sf::date));
    // On a shared net today's session without an end time runs, whichever station started it,
    // and any station that shows it can end it.
    const bool elsewhere = has && !here && m_workflow->shownRunsElsewhere();
    endbtn->setEnabled(sessionRunning() || elsewhere ||
                       sess.state() == data::TableCursor::State::Insert);
    const QString text =
        has ? netStateText(true, here, sess.text(sf::startTime), sess.text(sf::endTime), elsewhere)
            : QString();
    if (statelbl->text() == text)
        return;
    statelbl->setText(text);
    QAccessibleEvent changed(statelbl, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&changed);
}

// Start-up

void MainWindow::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    // A window gets a show event each time it is shown again, but the start-up work must run once.
    if (m_showStarted)
        return;
    m_showStarted = true;
    // Queued, so the window is on screen before the Organization window may open over it.
    QMetaObject::invokeMethod(
        this,
        [this] {
            // A failure shown by the guard leaves the window running, as after any handler.
            bool ready = true;
            // ready turns false only when runFirstShow() returns false, which means the needed
            // settings were declined; the program then ends with exit code 5. Queuing matters here
            // too, because exit() has no effect before the event loop is running.
            guarded(m_ctx.prompter, [&] { ready = runFirstShow(); });
            if (!ready)
                QCoreApplication::exit(5);
        },
        Qt::QueuedConnection);
}

bool MainWindow::runFirstShow()
{
    setWindowTitle(kCaption);

    RunState& run = m_ctx.run;
    bool askSettings = false;
    try {
        m_ctx.settings.loadcfg();
        askSettings = run.setupNeeded;
        // A folder of an old file that could not be used was replaced: say which.
        if (!m_ctx.settings.notices().isEmpty())
            m_ctx.prompter.message(m_ctx.settings.notices());
    } catch (const Error& e) {
        // A configured directory that cannot be made: say why and let the operator mend it.
        m_ctx.prompter.error(e.text());
        askSettings = true;
    }
    // Settings that were asked for must be confirmed; closing the window declines them.
    if (askSettings && !(m_ctx.windows.cfgfrm && m_ctx.windows.cfgfrm->ask())) {
        m_ctx.prompter.warning(
            QStringLiteral("Without a configuaration file Vandrel cannot continue."));
        return false;
    }
    data::DataModule& dm = *m_dm;
    // A choice of database that cannot be used, or a shared database out of reach, is said;
    // the run keeps to net.db.
    if (!dm.sharedNotice().isEmpty())
        m_ctx.prompter.message(dm.sharedNotice());

    dm.members.first();
    run.setServiceFromDefmode(m_ctx.settings.record().defmode);
    restartQuickSearch();
    newbtn->setEnabled(true);
    endbtn->setEnabled(false);
    savebtn->setEnabled(false);
    dm.members.first();
    dm.sessions.first();
    fillPrinters();
    pages->setCurrentWidget(chktab);
    dm.checkins.first();
    dm.showCheckinCount();
    dm.showSharedState();
    // Asked over a window that shows the database in use and the net's check-ins.
    offerUnendedSession();
    showSession();
    showNetState();
    refocus();
    m_formShown = true;
    // The rest of a big roster cursor is read on a helper thread once the window has been
    // painted, so that it is whole before the operator's first key without holding up the
    // window.
    m_rosterReadDue = true;
    QTimer::singleShot(kRosterReadLatest, this, &MainWindow::startRosterRead);
    if (!dm.licenceProblem().isEmpty())
        m_ctx.prompter.error(dm.licenceProblem());
    return true;
}

void MainWindow::offerUnendedSession()
{
    const std::optional<SessionWorkflow::Unended> unended = m_workflow->unendedSession();
    if (!unended)
        return;
    if (m_ctx.prompter.warning(SessionWorkflow::resumeQuestion(*unended)) != WarningOk) {
        m_workflow->forgetUnended();
        return;
    }
    m_workflow->resumeUnended();
    if (sessionRunning()) {
        newbtn->setEnabled(false);
        endbtn->setEnabled(true);
    }
}

void MainWindow::fillPrinters()
{
    // Filling the box is not a choice: the stored printer name stays as it is.
    const QSignalBlocker quiet(prnbox);
    prnbox->clear();
    prnbox->addItems(Printing::printerNames());
    // The first printer in the list becomes the current one for this run. Without printers the box
    // stays empty and the printing object is left as it was.
    if (prnbox->count() > 0) {
        prnbox->setCurrentIndex(0);
        m_printing->setCurrent(prnbox->itemText(0));
    }
}

// Several paints may come before the queued call runs, and each queues another one. That does no
// harm, since startRosterRead() acts on the first and returns at once on the rest.
void MainWindow::paintEvent(QPaintEvent* event)
{
    QMainWindow::paintEvent(event);
    // Queued behind the repaints already asked for: on two cores the helper would slow the
    // painting of the first frames.
    if (m_rosterReadDue)
        QMetaObject::invokeMethod(this, &MainWindow::startRosterRead, Qt::QueuedConnection);
}

void MainWindow::startRosterRead()
{
    if (!m_rosterReadDue)
        return;
    // Cleared before the read starts, so that a paint or the timer arriving later cannot start it
    // again.
    m_rosterReadDue = false;
    m_dm->members.prefetch();
}

void MainWindow::changeEvent(QEvent* event)
{
    QMainWindow::changeEvent(event);
    // ActivationChange comes when the window loses activation as well as when it gains it, so
    // isActiveWindow() picks out the gain.
    if (event->type() == QEvent::ActivationChange && isActiveWindow() && m_formShown)
        guarded(m_ctx.prompter, [this] { focusQuickSearchOnActivation(); });
}

void MainWindow::focusQuickSearchOnActivation()
{
    if (pages->currentWidget() == chktab)
        srcbox->setFocus(Qt::ActiveWindowFocusReason);
    // Keys typed since the box was made ready are the next call sign, handed on by a notice
    // that had the keyboard before this window got it back: selecting them would let the next
    // key replace them.
    if (!m_typedSinceRefocus)
        srcbox->lineEdit()->selectAll();
    locateNet();
}

// The text also changes when the sessions cursor moves, so browsing sessions keeps the nets cursor
// in step. While the window is hidden nothing is looked up.
void MainWindow::onNetNameChanged()
{
    if (isVisible())
        locateNet();
}

void MainWindow::locateNet()
{
    // The Show Script window shows the script of the net the shown session belongs to.
    if (m_ctx.windows.scriptfrm.isMade()) {
        m_ctx.windows.scriptfrm->setSessionValues(runningScriptValues());
        m_ctx.windows.scriptfrm->showNetNamed(
            m_dm->sessions.isActive() ? m_dm->sessions.text(sf::netName) : QString());
    }
}

std::optional<console::ScriptValues> MainWindow::runningScriptValues() const
{
    // Only the running session speaks: a past one shown is read as the net holds its script.
    const std::optional<data::Session> shown = m_dm->shownSessionRecord();
    if (!shown || !m_workflow->isRunning(shown->id, shown->date))
        return std::nullopt;
    return console::scriptValuesOf(*shown, m_dm->checkinList().rowCount(),
                                   SettingsRecord::text(m_ctx.settings.record().orgname));
}

void MainWindow::closeEvent(QCloseEvent* event)
{
    // An end made at another station and not yet announced here is no net to end.
    if (sessionRunning() && m_dm->isShared() && m_dm->sharedLink()->isOnline()) {
        try {
            m_workflow->rereadRunning();
        } catch (const Error&) {
            // Gone offline on the way: asked below.
        }
    }
    // Without the server the end cannot be stored; the next start offers the net again.
    if (sessionRunning() && m_dm->isShared() && !m_dm->sharedLink()->isOnline()) {
        if (m_ctx.prompter.warning(QStringLiteral(
                "The shared database cannot be reached, so the end of the running net cannot "
                "be stored now. Quit anyway? The next start offers to resume the net.")) !=
            WarningOk) {
            event->ignore();
            refocus();
            return;
        }
        QMainWindow::closeEvent(event);
        if (event->isAccepted())
            saveWindowPlace();
        return;
    }
    // A net is not ended by a stray click on the title bar or Quit.
    if (sessionRunning() &&
        m_ctx.prompter.warning(QStringLiteral("End the running net and quit?")) != WarningOk) {
        event->ignore();
        refocus();
        return;
    }
    // A net whose end could not be stored keeps the window open, so that nothing is lost.
    bool ended = false;
    if (!guarded(m_ctx.prompter, [&] { ended = endRunningNetOnClose(); }) || !ended) {
        event->ignore();
        return;
    }
    QMainWindow::closeEvent(event);
    if (event->isAccepted())
        saveWindowPlace();
}

void MainWindow::placeWindow()
{
    const QSettings place(m_ctx.paths.file(kPlaceFile), QSettings::IniFormat);
    const bool restored = restoreGeometry(place.value(kPlaceKey).toByteArray());
    // Maximised, it fills whichever screen it is on.
    if (restored && isMaximized())
        return;
    const QScreen* screen = this->screen();
    if (!screen)
        return;
    // Qt takes a remembered place as it is when it does not know better (a file from a larger
    // screen, or one written by hand): it is brought onto this screen's free area.
    const WindowPlacement at =
        restored
            ? storedPlacement(geometry(), screen->availableGeometry(), expectedFrame(this))
            : firstPlacement({kWidth, kHeight}, screen->availableGeometry(), expectedFrame(this));
    setGeometry(at.geometry);
    if (at.maximised)
        setWindowState(windowState() | Qt::WindowMaximized);
}

// Called once the close has been accepted, so a refused close writes nothing. saveGeometry() gives
// the bytes that restoreGeometry() reads at the next start, under the same key. QSettings reports
// a failed write through its status and does not throw.
void MainWindow::saveWindowPlace()
{
    // Where the window was left is a convenience: a file that cannot be written loses nothing.
    QSettings place(m_ctx.paths.file(kPlaceFile), QSettings::IniFormat);
    place.setValue(kPlaceKey, saveGeometry());
}

bool MainWindow::endRunningNetOnClose()
{
    // The end time of a running net is stored before the program ends; endSession() says
    // why when it cannot be.
    if (sessionRunning())
        endSession();
    return !sessionRunning();
}

// Handlers

void MainWindow::saveChanges()
{
    // Whatever was typed is stored now, or there was nothing to store.
    if (storeTypedSession())
        savebtn->setEnabled(false);
    refocus();
}

void MainWindow::showSession()
{
    const std::optional<data::Session> now = m_dm->shownSessionRecord();
    const bool same = now && m_session && now->rowid == m_session->rowid;
    // Another station's change to the session being corrected here waits for Save; another
    // session shown drops what was typed.
    if (same && m_sessionTyped) {
        m_session = now;
        return;
    }
    m_session = now;
    m_sessionTyped = false;
    savebtn->setEnabled(false);
    const data::Session s = now.value_or(data::Session{});
    for (const auto& [box, text] :
         {std::pair{datetxt, s.date}, std::pair{timetxt, s.startTime},
          std::pair{netnametxt, s.netName}, std::pair{controltxt, s.control}}) {
        if (box->text() != text)
            box->setText(text);
    }
    sesslbl->setValue(s.id);
    serviceLabel->setValue(s.service);
}

bool MainWindow::storeTypedSession()
{
    if (!m_sessionTyped || !m_session)
        return true;
    data::Session edited = *m_session;
    edited.date = datetxt->text();
    edited.startTime = timetxt->text();
    edited.netName = netnametxt->text();
    edited.control = controltxt->text();
    if (edited != *m_session) {
        const data::Outcome stored = m_dm->store().saveSession(edited);
        if (!stored.stored()) {
            m_ctx.prompter.error(stored.message);
            return false;
        }
    }
    m_sessionTyped = false;
    // A store shows the newest session again, as it always has.
    if (m_dm->sessions.isActive() && !m_dm->sessions.isEditing())
        m_dm->sessions.first();
    showSession();
    return true;
}

void MainWindow::compressLicenceData()
{
    if (m_dm->licenceImportRunning()) {
        m_ctx.prompter.message(licence::importRunningMessage());
        return;
    }
    m_dm->compress();
    refocus();
}

void MainWindow::onPageChanged(int index)
{
    if (pages->widget(index) == chktab) {
        srcbox->setFocus(Qt::OtherFocusReason);
        srcbox->lineEdit()->selectAll();
    } else if (pages->widget(index) == peeptab) {
        m_dm->people();
    }
}

void MainWindow::backToCheckins()
{
    // If this changes the page, onPageChanged() runs first; refocus() then also covers the case
    // where the tab was already shown.
    pages->setCurrentWidget(chktab);
    refocus();
}

// Opened with show(), so the main window stays usable beside it. At start-up runFirstShow() uses
// ask() instead, because it needs an answer.
void MainWindow::openOrganization()
{
    if (m_ctx.windows.cfgfrm)
        m_ctx.windows.cfgfrm->show();
}

void MainWindow::openSharedDatabase()
{
    if (QWidget* window = m_ctx.windows.sharedfrm) {
        window->show();
        window->raise();
        window->activateWindow();
    }
}

void MainWindow::openAbout()
{
    // Made when first asked for, then kept.
    if (!m_about)
        m_about = new AboutDialog(this);
    m_about->show();
}

} // namespace vandrel::gui

namespace vandrel::gui {

// Sessions

void MainWindow::startSession()
{
    RunState& run = m_ctx.run;
    Windows& windows = m_ctx.windows;
    // One net at a time, and never one without a name: the menu's item and a button enabled
    // again by an edit of the session boxes lead here as well.
    QString refusal = m_workflow->startRefusal();
    if (refusal.isEmpty() && m_dm->nets.isEmpty())
        refusal = SessionWorkflow::noNetMessage();
    if (!refusal.isEmpty()) {
        m_ctx.prompter.message(refusal);
        refocus();
        return;
    }
    const std::optional<NetChoice> net =
        windows.netselfrm ? windows.netselfrm->choose() : std::nullopt;
    if (!net) {
        refocus();
        return;
    }
    if (net->name.trimmed().isEmpty()) {
        m_ctx.prompter.message(SessionWorkflow::noNetMessage());
        refocus();
        return;
    }
    run.service = serviceOfNet(net->servtyp, m_ctx.settings.record().defmode);
    QString servtyp = net->servtyp;
    if (servtyp.isEmpty()) {
        if (windows.choosefrm)
            run.service = windows.choosefrm->ask();
        servtyp = serviceTypeOf(run.service.value_or(licence::Service::Ham));
    }
    m_workflow->startSession(net->name, net->controller, servtyp);
    newbtn->setEnabled(false);
    endbtn->setEnabled(true);
    showNetState();
    refocus();
}

void MainWindow::endSession()
{
    // A correction typed into the session boxes is stored first; when it cannot be, the net
    // is not ended either (the store's text is said).
    if (!storeTypedSession()) {
        refocus();
        return;
    }
    const SessionWorkflow::EndOutcome ended = m_workflow->endSession();
    switch (ended.result) {
    case SessionWorkflow::EndResult::Ended:
        break;
    case SessionWorkflow::EndResult::EndedElsewhere:
        setStatus(QStringLiteral("The net was ended at another station already; its end time "
                                 "stays."));
        break;
    case SessionWorkflow::EndResult::NothingToEnd:
        m_ctx.prompter.message(QStringLiteral("No net is running: there is nothing to end."));
        break;
    case SessionWorkflow::EndResult::Gone:
        m_ctx.prompter.message(ended.message);
        break;
    case SessionWorkflow::EndResult::Failed:
        // Nothing was stored: the net runs on, and End Session can be pressed again.
        m_ctx.prompter.error(ended.message);
        break;
    }
    // The end time is stored: nothing is left for Save Changes.
    savebtn->setEnabled(m_sessionTyped);
    showNetState();
    refocus();
}

// The button does nothing but return the focus while a net runs, so its modal history window
// cannot move the operator away from the live session. openHistory() has no such check and opens
// the window beside this one.
void MainWindow::findPastSession()
{
    if (!sessionRunning() && m_ctx.windows.histfrm)
        m_ctx.windows.histfrm->exec();
    refocus();
}

void MainWindow::openHistory()
{
    if (m_ctx.windows.histfrm)
        m_ctx.windows.histfrm->show();
    // show() returns at once, so this runs while the history window is still open.
    refocus();
}

void MainWindow::openNetMaintenance()
{
    if (m_ctx.windows.netfrm)
        m_ctx.windows.netfrm->show();
}

void MainWindow::exportNetData()
{
    if (m_ctx.windows.exportfrm)
        m_ctx.windows.exportfrm->exec();
    refocus();
}

void MainWindow::openNetDataImport()
{
    if (QDialog* netImport = m_ctx.windows.netImport) {
        netImport->show();
        netImport->raise();
        netImport->activateWindow();
    }
}

// The context menu opens the window modally and takes the focus back when it closes, whereas
// openNetMaintenance() in the menu bar leaves it open beside the main window.
void MainWindow::openNetMaintenanceModal()
{
    if (m_ctx.windows.netfrm)
        m_ctx.windows.netfrm->exec();
    refocus();
}

void MainWindow::showNetScript()
{
    // The script is read aloud beside the net: the keyboard stays with the next call sign.
    if (NetScriptDialog* script = m_ctx.windows.scriptfrm) {
        locateNet();
        script->setAttribute(Qt::WA_ShowWithoutActivating);
        if (!script->isVisible())
            placeBesideGrid(script);
        script->show();
        script->raise();
    }
    activateWindow();
    refocus();
}

void MainWindow::placeBesideGrid(QWidget* window) const
{
    // Right of the check-ins and below the Quick Search box and its instructions: the
    // check-ins stay in sight while the script is read.
    const auto* grid = findChild<QWidget*>(QStringLiteral("GroupBox1"));
    const auto* help = findChild<QWidget*>(QStringLiteral("Label5"));
    const QScreen* screen = this->screen();
    if (!grid || !help || !screen)
        return;
    constexpr int gap = 6;
    const QRect free = screen->availableGeometry();
    const int left = grid->mapToGlobal(QPoint(grid->width(), 0)).x() + gap;
    const int top = help->mapToGlobal(QPoint(0, help->height())).y() + gap;
    const int bottom = std::min(free.bottom(), frameGeometry().bottom());
    const QRect frame(QPoint(left, top), QPoint(free.right(), bottom));
    // No room there (the main window reaches past the screen): the window manager places it.
    constexpr QSize least(240, 160);
    if (frame.width() < least.width() || frame.height() < least.height())
        return;
    window->setGeometry(frame.marginsRemoved(expectedFrame(window)));
}

void MainWindow::shareGridWidth()
{
    // The columns share the grid's width, so that every one shows on a laptop's screen: the
    // name and the location take what the call sign, the flags and the arrival time leave, and
    // those keep room for their usual text (and stay resizable): the call sign for its widest
    // letters, a GMRS call or a portable one.
    QHeaderView* header = chkgrid->horizontalHeader();
    header->setStretchLastSection(false);
    const data::TableModel* model = chkgrid->tableModel();
    const QFontMetrics metrics = chkgrid->fontMetrics();
    const int padding = 3 * chkgrid->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header);
    const std::pair<QString, QString> sized[] = {{cf::callsign, QStringLiteral("WWWW999/9")},
                                                 {cf::checkOnly, {}},
                                                 {cf::traffic, {}},
                                                 {cf::member, {}},
                                                 {cf::checkedIn, QStringLiteral("12:00:00 PM")}};
    for (const auto& [field, sample] : sized) {
        const int c = model->columnOfField(field);
        if (c < 0)
            continue;
        header->setSectionResizeMode(c, QHeaderView::Interactive);
        chkgrid->setColumnWidth(
            c, std::max(header->sectionSizeHint(c), metrics.horizontalAdvance(sample) + padding));
    }
    for (const QString& field : {cf::name, cf::location})
        if (const int c = model->columnOfField(field); c >= 0)
            header->setSectionResizeMode(c, QHeaderView::Stretch);
}

void MainWindow::openLicenceLookup()
{
    LicenceLookupDialog* search = m_ctx.windows.licenceSearch;
    if (!search)
        return;
    // The operator types into the window at once, so it takes the keyboard.
    search->show();
    search->raise();
    search->activateWindow();
    const QString text = selectedCellText(chkgrid);
    if (!text.isEmpty())
        search->searchFor(text);
}

void MainWindow::lookUpSelectedCall()
{
    if (LicenceLookupDialog* search = m_ctx.windows.licenceSearch)
        search->searchFor(selectedCellText(chkgrid));
}

// Check-in entry

void MainWindow::checkInFromQuickSearch()
{
    showRunningSession();
    const QString typed = srcbox->typedText();
    if (offerMatchingCalls(typed))
        return;
    const CheckinEntry::Outcome outcome = m_entry->checkIn(srcbox->selectedPerson(), typed);
    // A call found nowhere, or refused for its shape (an O typed for a zero), may be a slip.
    const bool slip =
        outcome.result == CheckinEntry::Result::NotFound ||
        (outcome.result == CheckinEntry::Result::NotACallsign && !typed.contains(u'='));
    if (slip && offerMeantCalls(typed, outcome))
        return;
    tell(outcome);
}

bool MainWindow::offerMatchingCalls(const QString& typed)
{
    if (!licence::hasWildcard(typed))
        return false;
    constexpr int listed = 20;
    const licence::Service service = m_ctx.run.service.value_or(licence::Service::Ham);
    std::vector<CallChoice> calls =
        callsMatching(m_dm->members, *m_licences, service, typed, listed + 1);
    const bool more = calls.size() > std::size_t(listed);
    calls.resize(std::min(calls.size(), std::size_t(listed)));
    if (calls.empty())
        setStatus(withReturnNote(QStringLiteral("No call sign matches ") + typed + u'.'));
    else if (more)
        setStatus(withReturnNote(QStringLiteral("More than %1 call signs match %2; the first %1 "
                                                "are listed under the box.")
                                     .arg(listed)
                                     .arg(typed)));
    else
        setStatus(
            withReturnNote(QStringLiteral("%1 call signs match %2: ").arg(calls.size()).arg(typed) +
                           offeredText(calls) + u'.'));
    callchoices->offer(calls);
    refocus();
    return true;
}

bool MainWindow::offerMeantCalls(const QString& typed, const CheckinEntry::Outcome& notFound)
{
    const licence::Service service = m_ctx.run.service.value_or(licence::Service::Ham);
    const std::vector<CallChoice> calls = meantCalls(m_dm->members, *m_licences, service, typed);
    if (calls.empty())
        return false;
    setStatus(withReturnNote(notFound.message + QStringLiteral(" Did you mean ") +
                             offeredText(calls) + u'?'));
    callchoices->offer(calls);
    refocus();
    return true;
}

void MainWindow::checkInChosenCall(const QString& callsign)
{
    showRunningSession();
    srcbox->lineEdit()->setText(callsign);
    tell(m_entry->checkIn(std::nullopt, callsign));
}

void MainWindow::checkInAsTyped()
{
    showRunningSession();
    tell(m_entry->addAsTyped(srcbox->typedText()));
}

// Makes sure that a check-in goes to the live net after the operator has browsed elsewhere. The
// old note is cleared first, so when no switch was needed later messages carry no note. After a
// switch the note is shown at once and kept for the message that follows.
void MainWindow::showRunningSession()
{
    m_returnNote.clear();
    if (!m_workflow->showRunning())
        return;
    m_returnNote =
        QStringLiteral("Back to the running net ") + m_dm->sessions.text(sf::netName) + u'.';
    setStatus(m_returnNote);
}

// Joins the note and the message so that the second does not wipe out the first: "Back to the
// running net Monday Net." and "K0ABC checked in as typed, without a name." appear as one line of
// status text.
QString MainWindow::withReturnNote(const QString& text) const
{
    return m_returnNote.isEmpty() ? text : m_returnNote + u' ' + text;
}

void MainWindow::tell(const CheckinEntry::Outcome& outcome)
{
    // Every Enter leaves its own line, whether a notice follows or not.
    const QString line = withReturnNote(checkinStatusLine(outcome, m_dm->checkinList().rowCount()));
    const bool notice = outcome.result != CheckinEntry::Result::Added &&
                        outcome.result != CheckinEntry::Result::Nothing;
    // A notice is heard as it appears: the line is heard too when it says more.
    statuslbl->say(line, notice && line == outcome.message ? StatusLine::Announce::No
                                                           : StatusLine::Announce::Yes);
    bool warning = false;
    switch (outcome.result) {
    case CheckinEntry::Result::Duplicate:
        warning = true;
        break;
    case CheckinEntry::Result::AddedNewUser:
        srcbox->update();
        break;
    case CheckinEntry::Result::AddedNotOnRoster:
    case CheckinEntry::Result::Refused:
        warning = true;
        break;
    case CheckinEntry::Result::Failed:
        // The database's own words, in the error box as any failure of the store.
        m_ctx.prompter.error(outcome.message);
        refocus();
        return;
    case CheckinEntry::Result::NotFound:
    case CheckinEntry::Result::NotLookedUp:
    case CheckinEntry::Result::NoSession:
    case CheckinEntry::Result::NotACallsign:
        break;
    case CheckinEntry::Result::Added:
    case CheckinEntry::Result::Nothing:
        refocus();
        return;
    }
    // Shown beside the box, which keeps the keyboard: the next call sign may follow at once.
    m_ctx.prompter.checkinNotice(outcome.message, warning);
    refocus();
}

// Connected to activated, so it runs for a pick with the mouse as well as with the keyboard.
void MainWindow::onQuickSearchPicked()
{
    // Picking an item from the list only fills the box; Enter checks it in.
    refocus();
}

// Handles keys typed in the check-in grid: Enter stores an edit in progress, Space flips a tick
// box, and then the keyboard goes back to the Quick Search box.
void MainWindow::onCheckinGridKey(QKeyEvent* event)
{
    const int key = event->key();
    if ((key == Qt::Key_Return || key == Qt::Key_Enter) &&
        m_dm->checkins.state() == data::TableCursor::State::Edit)
        m_dm->checkins.post();
    // The space bar ticks a flag, so that "Chk Only", "Traffic" and "Member" can be set
    // without a mouse; the tick is stored at once.
    const QModelIndex cell = chkgrid->currentIndex();
    data::TableModel* model = chkgrid->tableModel();
    // Space acts only on a valid cell in a tick-box column, so it does nothing on a name. The
    // model's column number stays the same when the user drags columns around, so the lookup still
    // finds the right one.
    if (key == Qt::Key_Space && cell.isValid() && model->columns().at(cell.column()).checkBox) {
        const bool ticked = model->data(cell, Qt::CheckStateRole).toInt() == Qt::Checked;
        // Written through the model, which takes the same path as a click on the box: a ticked
        // "Traffic" becomes unticked and the other way round.
        model->setData(cell, ticked ? Qt::Unchecked : Qt::Checked, Qt::CheckStateRole);
    }
    // Marks the key as dealt with here. onRosterGridKey() leaves its event alone, because typing
    // there edits the cell.
    event->accept();
    refocus();
}

void MainWindow::deleteSelectedCheckin()
{
    data::TableCursor& checkins = m_dm->checkins;
    if (checkins.isEmpty()) {
        refocus();
        return;
    }
    const QString call = checkins.text(cf::callsign);
    if (m_ctx.prompter.confirmDelete(QStringLiteral("Delete ") + isolated(call) + u'?') ==
        WarningOk)
        checkins.remove();
    refocus();
}

// People

void MainWindow::addPerson()
{
    // exec() waits until the window is closed, so the focus is settled after the person has been
    // added or the window cancelled.
    if (m_ctx.windows.addpeepfrm)
        m_ctx.windows.addpeepfrm->exec();
    refocusPeople();
}

void MainWindow::editSelectedPerson()
{
    EditPersonDialog* window = m_ctx.windows.edpeepfrm;
    if (!window)
        return;
    m_dm->people();
    window->editPerson(peeptab->selectedPerson());
    window->show();
    window->raise();
    window->activateWindow();
}

void MainWindow::deleteSelectedPerson()
{
    m_dm->people();
    const std::optional<data::Person> person = peeptab->selectedPerson();
    if (!person)
        return;
    if (m_ctx.prompter.confirmDelete(QStringLiteral("Delete ") + isolated(person->callsign) +
                                     u'?') != WarningOk)
        return;
    if (const data::Outcome o = m_dm->store().removePerson(person->rowid); !o.stored())
        m_ctx.prompter.error(o.message);
}

void MainWindow::lookUpSelectedPerson()
{
    if (LicenceLookupDialog* search = m_ctx.windows.licenceSearch)
        search->searchFor(peeptab->selectedCellText());
}

void MainWindow::refocusPeople()
{
    // The Quick Search box is hidden while the People tab is shown; it takes the focus when
    // the Check Ins tab comes back (onPageChanged), and the People grid keeps it meanwhile.
    if (pages->currentWidget() == chktab)
        refocus();
}

void MainWindow::openQuickAdd()
{
    if (m_ctx.windows.quickfrm) {
        // Comes before exec() so that the running net is the current session while the modal
        // window is open.
        showRunningSession();
        m_ctx.windows.quickfrm->exec();
    }
    refocus();
}

} // namespace vandrel::gui

namespace vandrel::gui {

// Printing

void MainWindow::printSession()
{
    m_printing->printSession();
    refocus();
}

void MainWindow::saveSessionPdf()
{
    // The window is passed along as parent. The focus returns to the Quick Search box whether or
    // not a file was saved.
    m_printing->saveSessionPdf(this);
    refocus();
}

// Started from the menu of the People grid, so it does not call refocus(), which would aim at a
// box on the hidden tab.
void MainWindow::printRoster()
{
    m_printing->printRoster();
}

void MainWindow::choosePrinter()
{
    // An unknown name throws before anything is stored.
    const QString name = prnbox->currentText();
    m_printing->setCurrent(name);
    m_ctx.settings.record().prnname = SettingsRecord::fit(name);
    m_ctx.settings.save();
}

void MainWindow::setUpPrinter()
{
    m_printing->setup(this);
}

} // namespace vandrel::gui
