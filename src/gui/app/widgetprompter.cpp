#include "gui/app/widgetprompter.h"

#include "core/text/bidi.h"
#include "gui/session/confirmdialog.h"
#include "gui/widgets/statusline.h"

#include <QApplication>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QMessageBox>

namespace vandrel::gui {

namespace {

// A key that types a character into a call sign: no command key, nothing invisible. The
// space bar keeps its meaning of pressing the focused button.
bool typesText(const QKeyEvent* key)
{
    if (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        return false;
    const QString text = key->text();
    if (text.isEmpty())
        return false;
    for (const QChar c : text)
        if (!c.isPrint() || c.isSpace())
            return false;
    return true;
}

// A notice that the operator clicked, or that a window manager gave the keyboard, still
// lets the typing go on: a printable key closes it and goes to the window it came from, where
// the Quick Search box waits; Enter and Escape close it as any message.
class HandBack final : public QObject
{
public:
    explicit HandBack(QDialog* notice) : QObject(notice), m_notice(notice) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::KeyPress || !watched->isWidgetType() ||
            static_cast<QWidget*>(watched)->window() != m_notice)
            return false;
        const auto* key = static_cast<QKeyEvent*>(event);
        QWidget* back = m_notice->parentWidget() ? m_notice->parentWidget()->window() : nullptr;
        if (!typesText(key) || !back)
            return false;
        m_notice->done(QDialog::Rejected);
        back->activateWindow();
        if (QWidget* target = back->focusWidget()) {
            QKeyEvent again(QEvent::KeyPress, key->key(), key->modifiers(), key->text());
            QCoreApplication::sendEvent(target, &again);
        }
        return true;
    }

private:
    QDialog* m_notice;
};

} // namespace

WidgetPrompter::WidgetPrompter(QWidget* parent) : m_parent(parent) {}

WidgetPrompter::~WidgetPrompter()
{
    // Without a parent the window is ours to delete; with one, the parent deletes it.
    if (m_warnfrm && !m_warnfrm->parent())
        delete m_warnfrm.data();
}

QWidget* WidgetPrompter::owner() const
{
    // Over the window the operator works in, so that the keyboard returns to it afterwards.
    return m_parent ? m_parent.data() : QApplication::activeWindow();
}

void WidgetPrompter::message(const QString& text)
{
    QMessageBox box(QMessageBox::NoIcon, QStringLiteral("Vandrel"), boundedBidi(text),
                    QMessageBox::Ok, owner());
    // Call signs, names and file names are shown as typed, never read as markup.
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

int WidgetPrompter::warning(const QString& text)
{
    ConfirmDialog* dialog = warnfrm();
    dialog->setMessage(text);
    dialog->setCancelDefault(false);
    dialog->exec();
    return dialog->outcome();
}

int WidgetPrompter::confirmDelete(const QString& text)
{
    ConfirmDialog* dialog = warnfrm();
    dialog->setMessage(text);
    dialog->setCancelDefault(true);
    dialog->exec();
    return dialog->outcome();
}

void WidgetPrompter::error(const QString& text)
{
    QMessageBox box(QMessageBox::Critical, QStringLiteral("Error"), boundedBidi(text),
                    QMessageBox::Ok, owner());
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

void WidgetPrompter::checkinNotice(const QString& text, bool warning)
{
    closeCheckinNotice();
    QWidget* parent = owner();
    QDialog* notice = nullptr;
    if (warning) {
        // A Warning window of its own: the shared one may be asked a question meanwhile.
        auto* window = new ConfirmDialog(parent);
        window->setMessage(text);
        notice = window;
    } else {
        auto* box = new QMessageBox(QMessageBox::NoIcon, QStringLiteral("Vandrel"),
                                    boundedBidi(text), QMessageBox::Ok, parent);
        box->setTextFormat(Qt::PlainText);
        notice = box;
    }
    notice->setObjectName(QStringLiteral("checkinnotice"));
    // It does not take the keyboard, so a screen reader reads it as a notification.
    exposeAsNotification(notice);
    notice->setAttribute(Qt::WA_ShowWithoutActivating);
    notice->setModal(false);
    auto* handBack = new HandBack(notice);
    notice->installEventFilter(handBack);
    for (QWidget* part : notice->findChildren<QWidget*>())
        part->installEventFilter(handBack);
    QObject::connect(notice, &QDialog::finished, notice, &QObject::deleteLater);
    if (parent)
        QObject::connect(notice, &QDialog::finished, parent, [parent] {
            if (QApplication::activeWindow() == nullptr)
                parent->activateWindow();
        });
    m_notice = notice;
    notice->show();
    notice->raise();
}

bool WidgetPrompter::checkinNoticeShown() const
{
    return m_notice && m_notice->isVisible();
}

void WidgetPrompter::closeCheckinNotice()
{
    if (m_notice)
        m_notice->done(QDialog::Rejected);
}

ConfirmDialog* WidgetPrompter::warnfrm()
{
    if (!m_warnfrm)
        m_warnfrm = new ConfirmDialog(m_parent);
    return m_warnfrm;
}

} // namespace vandrel::gui
