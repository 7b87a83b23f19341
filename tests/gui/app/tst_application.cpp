// The program's last line of defence: a failure that escapes a handler all the same reaches
// Application::notify, which logs it and lets the program go on, with no box to answer.
#include "core/app/errors.h"
#include "gui/app/application.h"

#include <QtTest>

using namespace vandrel;

namespace {

// Fails on the first event of its kind, takes the later ones.
class FailingReceiver : public QObject
{
public:
    static constexpr QEvent::Type kKind = QEvent::User;
    int taken = 0;
    bool fail = true;

    bool event(QEvent* e) override
    {
        if (e->type() != kKind)
            return QObject::event(e);
        if (fail) {
            fail = false;
            // What the backstop is there for: a fault that no guard caught.
            throw Error(QStringLiteral("database or disk is full")); // NOLINT
        }
        ++taken;
        return true;
    }
};

} // namespace

class TestApplication : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void escapedFailureIsLoggedAndTheProgramGoesOn();
};

void TestApplication::escapedFailureIsLoggedAndTheProgramGoesOn()
{
    FailingReceiver receiver;
    receiver.setObjectName(QStringLiteral("netgrid"));
    QTest::ignoreMessage(QtCriticalMsg, QRegularExpression(QStringLiteral(
                                            "of QObject \"netgrid\": database or disk is full$")));
    QEvent first(FailingReceiver::kKind);
    QVERIFY(!QCoreApplication::sendEvent(&receiver, &first));
    // Nothing was shown to be answered.
    QVERIFY(QApplication::topLevelWidgets().isEmpty());

    // The next events are delivered as ever, from the event loop too.
    QEvent second(FailingReceiver::kKind);
    QVERIFY(QCoreApplication::sendEvent(&receiver, &second));
    QCoreApplication::postEvent(&receiver, new QEvent(FailingReceiver::kKind));
    QTRY_COMPARE(receiver.taken, 2);
}

int main(int argc, char** argv)
{
    gui::Application app(argc, argv);
    TestApplication test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_application.moc"
