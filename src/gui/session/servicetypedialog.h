#pragma once

#include <QDialog>

class QButtonGroup;
class QGroupBox;
class QPushButton;

namespace vandrel::data {
class DataModule;
}

namespace vandrel::gui {

struct Context;

// Asks GMRS or HAM when a net carries no service type, or when a licence search has no
// service mode. The answer stays selected for the next asking.
class ServiceTypeDialog : public QDialog
{
    Q_OBJECT

public:
    ServiceTypeDialog(Context& ctx, data::DataModule& dm, QWidget* parent = nullptr);

    // Sets the service mode from the selection and closes.
    void acceptChoice();

    // 0 = GMRS, 1 = HAM.
    int grpIndex() const;
    void setGrpIndex(int index);
    // "GMRS" or "HAM", as a new session stores it.
    QString serviceType() const;

public Q_SLOTS:
    // The window offers one answer only: closing it any other way takes the selection shown,
    // so the service mode and a new session's service type always agree.
    void reject() override;

private:
    Context& m_ctx;

public:
    QButtonGroup* grpgroup = nullptr; // filled when grp is made
    QGroupBox* grp;
    QPushButton* BCButton1;
};

} // namespace vandrel::gui
