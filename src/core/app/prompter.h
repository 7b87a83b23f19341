#pragma once

#include <QString>

namespace vandrel {

// Answers of the Warning window.
enum WarningOutcome : int
{
    WarningOk = 1,
    WarningCancel = 2
};

// Everything the program says to the user in a box goes through here, so that a test can
// read what was said and answer the Warning window in advance.
class Prompter
{
public:
    virtual ~Prompter() = default;
    // A plain message box with an OK button.
    virtual void message(const QString& text) = 0;
    // The Warning window ("Attention!", OK and Cancel); returns WarningOk or WarningCancel.
    virtual int warning(const QString& text) = 0;
    // The Warning window asking to delete what the text names: Cancel is the answer that Enter
    // gives, so that a key pressed by mistake deletes nothing.
    virtual int confirmDelete(const QString& text) { return warning(text); }
    // The error box for failures no handler expected.
    virtual void error(const QString& text) = 0;

    // What a check-in says back (a plain message, or the Warning window's when warning is
    // set), shown without taking the keyboard: during a net the operator types the next call
    // sign at once. Returns at once; the notice stays until closed.
    virtual void checkinNotice(const QString& text, bool warning)
    {
        if (warning)
            this->warning(text);
        else
            message(text);
    }
    // Whether a check-in notice is still shown, and closing it.
    virtual bool checkinNoticeShown() const { return false; }
    virtual void closeCheckinNotice() {}
};

} // namespace vandrel
