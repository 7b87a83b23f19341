#pragma once

#include "core/licence/service.h"

#include <QDialog>

class QButtonGroup;
class QGroupBox;
class QPushButton;

namespace vandrel::gui {

// Asks GMRS or HAM when a net carries no service type, or when a licence search has no
// service mode. The answer stays selected for the next asking.
class ServiceTypeDialog : public QDialog
{
    Q_OBJECT

public:
    explicit ServiceTypeDialog(QWidget* parent = nullptr);

    // Runs the window modally and returns the service chosen. There is always an answer:
    // the window has no way to decline.
    licence::Service ask();

    // Closes with the selection as the answer.
    void acceptChoice();

    // 0 = GMRS, 1 = HAM.
    int grpIndex() const;
    void setGrpIndex(int index);
    // "GMRS" or "HAM", as a new session stores it.
    QString serviceType() const;
    licence::Service service() const;

public Q_SLOTS:
    // The window offers one answer only: closing it any other way takes the selection shown,
    // so the service mode and a new session's service type always agree.
    void reject() override;

public:
    QButtonGroup* grpgroup = nullptr; // filled when grp is made
    QGroupBox* grp;
    QPushButton* okButton;
};

} // namespace vandrel::gui
