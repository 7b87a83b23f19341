#pragma once

#include "core/app/prompter.h"

#include <QPointer>

class QDialog;
class QWidget;

namespace vandrel::gui {

class ConfirmDialog;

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
    void checkinNotice(const QString& text, bool warning) override;
    bool checkinNoticeShown() const override;
    void closeCheckinNotice() override;

    // The one Warning window, made on first use and shown again each time.
    ConfirmDialog* warnfrm();

private:
    QWidget* owner() const;

    QPointer<QWidget> m_parent;
    QPointer<ConfirmDialog> m_warnfrm;
    QPointer<QDialog> m_notice;
};

} // namespace vandrel::gui
