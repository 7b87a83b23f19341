/*
 * Builds the window once, in its constructor: two selectable texts above a centred Close button.
 * It keeps no state and has no other method, so wording and layout are both changed here.
 */
#include "gui/session/aboutdialog.h"

#include "core/app/commandline.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace vandrel::gui {

AboutDialog::AboutDialog(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("aboutfrm"));
    setWindowTitle(QStringLiteral("About"));

    auto* text = new QLabel(
        QStringLiteral("Vandrel was written to help document the net meetings of our radio "
                       "club: who called the net, who checked in and when.\n\n"
                       "Comments and suggestions are always welcome."),
        this);
    text->setObjectName(QStringLiteral("textlbl"));
    text->setWordWrap(true);
    text->setAlignment(Qt::AlignCenter);
    text->setTextInteractionFlags(Qt::TextSelectableByKeyboard | Qt::TextSelectableByMouse);
    // A wrapped label can settle for a narrow, tall shape; this minimum keeps its lines at a
    // readable length.
    text->setMinimumWidth(420);

    auto* licence = new QLabel(
        QStringLiteral("Vandrel %1\nCopyright (C) 2026 the Vandrel developers\n\n"
                       "Free software under the GNU General Public License, version 3 or any "
                       "later version (GPL-3.0-or-later). It comes with NO WARRANTY, to the "
                       "extent permitted by law.")
            .arg(kProgramVersion),
        this);
    licence->setObjectName(QStringLiteral("licencelbl"));
    licence->setWordWrap(true);
    licence->setAlignment(Qt::AlignCenter);
    licence->setTextInteractionFlags(Qt::TextSelectableByKeyboard | Qt::TextSelectableByMouse);

    auto* closebtn = new QPushButton(QStringLiteral("Close"), this);
    closebtn->setObjectName(QStringLiteral("closebtn"));
    closebtn->setDefault(true);
    // Closing only hides the window, since WA_DeleteOnClose is not set here: whoever keeps the
    // pointer can call show() again.
    connect(closebtn, &QPushButton::clicked, this, &QDialog::close);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(closebtn);
    buttons->addStretch();

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(18, 18, 18, 12);
    layout->setSpacing(16);
    // The stretch of 1 gives spare height to this text when the window grows, so the licence and
    // the button stay at the bottom.
    layout->addWidget(text, 1);
    layout->addWidget(licence);
    layout->addLayout(buttons);
}

} // namespace vandrel::gui
