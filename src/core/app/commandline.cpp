#include "core/app/commandline.h"

#include "core/app/errors.h"
#include "core/app/startup.h"
#include "core/data/sharedschema.h"

namespace vandrel {

namespace {

const QString kRoleSqlOption = QStringLiteral("--shared-role-sql");

} // namespace

std::optional<CommandLineResult> runCommandLine(const QStringList& arguments)
{
    if (arguments.isEmpty() || arguments.first() != kRoleSqlOption)
        return std::nullopt;
    CommandLineResult result;
    if (arguments.size() != 3) {
        result.exitCode = ExitUsage;
        result.err = "usage: vandrel " + kRoleSqlOption.toUtf8() + " ROLE DATABASE\n";
        return result;
    }
    try {
        result.out = data::sharedRoleSql(arguments.at(1), arguments.at(2)).toUtf8();
    } catch (const Error& e) {
        result.exitCode = ExitCannotStart;
        result.err = "vandrel: " + e.text().toUtf8() + '\n';
    }
    return result;
}

} // namespace vandrel
