#pragma once

#include "core/app/prompter.h"

#include <QPointer>

class QWidget;

namespace vandrel::gui {

class Twarnfrm;

// Says things to the user in real windows: a message box, the Warning window, an error box,
// each modal over the given parent.
class WidgetPrompter final : public vandrel::Prompter
{
public:
    explicit WidgetPrompter(QWidget* parent = nullptr);
    ~WidgetPrompter() override;
    WidgetPrompter(const WidgetPrompter&) = delete;
    WidgetPrompter& operator=(const WidgetPrompter&) = delete;

    void message(const QString& text) override;
    int warning(const QString& text) override;
    int confirmDelete(const QString& text) override;
    void error(const QString& text) override;

    // The one Warning window, made on first use and shown again each time.
    Twarnfrm* warnfrm();

private:
    QPointer<QWidget> m_parent;
    QPointer<Twarnfrm> m_warnfrm;
};

} // namespace vandrel::gui
