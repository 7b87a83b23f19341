#include "gui/widgets/statusline.h"

#include <QAccessible>
#include <QApplication>
#include <QTest>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;
using vandrel::gui::StatusLine;

class TestStatusLine : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void longLinesStayInTheirRoom();
};

// A line of the length of a refusal that names a file and a server (five lines at the main
// window's width) is cut to the lines the label may take; the whole of it stays in the tooltip
// and in what a screen reader reads. A line that fits is shown as it is.
void TestStatusLine::longLinesStayInTheirRoom()
{
    QWidget window;
    auto* column = new QVBoxLayout(&window);
    auto* line = new StatusLine(&window);
    line->setWordWrap(true);
    column->addWidget(line);
    column->addStretch(1);
    line->setFixedWidth(340);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    const QString brief = u"W1AW Hiram Percy Maxim checked in, 3 in the net"_s;
    line->say(brief);
    QCOMPARE(line->text(), brief);
    QVERIFY(line->toolTip().isEmpty());

    const QString refusal =
        u"Not stored on the shared database: the queued row dc2e34a8-159a-45a0-a2c5-2da3874ffe77 "
        "was refused by the shared database and set aside in /home/operator/.config/Vandrel/"
        "outbox.db: db.club.example.org:5432/net: permission denied for table sessions"_s;
    line->say(refusal);
    const int lines = line->text().count(u'\n') + 1;
    QCOMPARE(lines, StatusLine::kMaxLines);
    QVERIFY2(line->text().endsWith(u'…'), qPrintable(line->text()));
    QTRY_VERIFY(line->height() <= StatusLine::kMaxLines * line->fontMetrics().lineSpacing() +
                                      line->contentsMargins().top() +
                                      line->contentsMargins().bottom() + 2);
    QCOMPARE(line->toolTip(), refusal);
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(line);
    QVERIFY(iface);
    QCOMPARE(iface->text(QAccessible::Name), refusal);
}

QTEST_MAIN(TestStatusLine)
#include "tst_statusline.moc"
