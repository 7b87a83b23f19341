/*
 * Shows a message with OK and Cancel and remembers the answer for outcome(). Each showing starts
 * from Cancel in showEvent(), and only confirm() changes that to OK. The buttons and reject() all
 * end in confirm() or decline(), which set the answer before closing the window.
 */
#include "gui/session/confirmdialog.h"

#include "core/app/prompter.h"
#include "core/text/bidi.h"

#include <QFont>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace vandrel::gui {

ConfirmDialog::ConfirmDialog(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      m_attlbl(new QLabel(QStringLiteral("Attention!"), this)), m_msglbl(new QLabel(this)),
      m_okbtn(new QPushButton(QStringLiteral("OK"), this)),
      m_cancelbtn(new QPushButton(QStringLiteral("Cancel"), this)), m_outcome(WarningCancel)
{
    setObjectName(QStringLiteral("warnfrm"));
    setWindowTitle(QStringLiteral("Warning"));
    setMinimumSize(593, 240);

    m_attlbl->setObjectName(QStringLiteral("attlbl"));
    QFont titleFont = m_attlbl->font();
    titleFont.setBold(true);
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.6);
    m_attlbl->setFont(titleFont);
    m_attlbl->setAlignment(Qt::AlignCenter);
    QPalette titlePalette = m_attlbl->palette();
    titlePalette.setColor(QPalette::WindowText, QColor(0xc0, 0x00, 0x00));
    m_attlbl->setPalette(titlePalette);

    m_msglbl->setObjectName(QStringLiteral("msglbl"));
    m_msglbl->setWordWrap(true);
    m_msglbl->setAlignment(Qt::AlignCenter);
    // Plain text shows a name or call sign holding characters such as < or & as it is, instead of
    // reading it as markup.
    m_msglbl->setTextFormat(Qt::PlainText);
    m_msglbl->setTextInteractionFlags(Qt::TextSelectableByKeyboard | Qt::TextSelectableByMouse);

    m_okbtn->setObjectName(QStringLiteral("okbtn"));
    m_cancelbtn->setObjectName(QStringLiteral("cancelbtn"));

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_okbtn);
    buttons->addWidget(m_cancelbtn);
    buttons->addStretch();

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_attlbl);
    layout->addWidget(m_msglbl, 1);
    layout->addLayout(buttons);

    connect(m_okbtn, &QPushButton::clicked, this, &ConfirmDialog::confirm);
    connect(m_cancelbtn, &QPushButton::clicked, this, &ConfirmDialog::decline);
}

// The bounded text is what is stored, so message() may differ from the text passed in.
void ConfirmDialog::setMessage(const QString& text)
{
    // A mark of direction brought in by a call sign or a name ends with its line.
    const QString shown = boundedBidi(text);
    m_msglbl->setText(shown);
    // The message is what a screen reader should say when the window opens.
    setAccessibleDescription(shown);
}

QString ConfirmDialog::message() const
{
    return m_msglbl->text();
}

void ConfirmDialog::confirm()
{
    // Set before done(), which emits finished() and ends a modal exec(): whoever reads outcome()
    // then must find the new answer.
    m_outcome = WarningOk;
    done(QDialog::Accepted);
}

void ConfirmDialog::decline()
{
    m_outcome = WarningCancel;
    done(QDialog::Rejected);
}

// QDialog calls this on Escape. decline() ends through done() and not reject(), so the two do not
// call each other in a loop.
void ConfirmDialog::reject()
{
    decline();
}

// The dialog can be shown again, and an OK from the last time must not count for this one.
// m_cancelDefault is not reset here: it holds until setCancelDefault() is called again.
void ConfirmDialog::showEvent(QShowEvent* event)
{
    // Whatever ends the window without a button press is no confirmation.
    m_outcome = WarningCancel;
    QPushButton* answer = m_cancelDefault ? m_cancelbtn : m_okbtn;
    answer->setDefault(true);
    // Focus goes along with the default, so that the space bar and Enter give the same answer.
    answer->setFocus();
    QDialog::showEvent(event);
}

} // namespace vandrel::gui
