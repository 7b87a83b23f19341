#pragma once

#include "core/app/prompter.h"

#include <QStringList>

namespace vandrel::bench {

// Says nothing back and never blocks; what the program said is kept, so that a run can be
// checked for what it should (or should not) have said instead of being timed blindly.
class RecordingPrompter final : public Prompter
{
public:
    void message(const QString& text) override { said << text; }
    int warning(const QString& text) override
    {
        said << text;
        return WarningOk;
    }
    void error(const QString& text) override { said << text; }

    QStringList said;
};

} // namespace vandrel::bench
