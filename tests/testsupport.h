#pragma once

#include "core/app/prompter.h"
#include "core/app/settings.h"

#include <QStringList>
#include <QTemporaryDir>
#include <functional>
#include <linux/capability.h>

namespace vandrel::test {

// A throw-away home folder: HOME points at it for the life of the object, ~/.config exists,
// and paths() gives the program directory of the built templates and the data directory
// below this home.
class TempHome
{
public:
    TempHome();
    ~TempHome();
    TempHome(const TempHome&) = delete;
    TempHome& operator=(const TempHome&) = delete;

    QString home() const { return m_dir.path(); }
    AppPaths paths() const;
    // Creates the data directory (as the data module would).
    void makeDataDir() const;

private:
    QTemporaryDir m_dir;
    QByteArray m_oldHome;
    bool m_hadHome = false;
};

// Records what would have been said and answers the Warning window from a queue (OK when the
// queue is empty).
class ScriptedPrompter final : public Prompter
{
public:
    void message(const QString& text) override
    {
        messages << text;
        if (whileShown)
            whileShown();
    }
    int warning(const QString& text) override
    {
        warnings << text;
        return answers.isEmpty() ? WarningOk : answers.takeFirst();
    }
    // A delete question is a warning too; it is also listed on its own.
    int confirmDelete(const QString& text) override
    {
        deletions << text;
        return warning(text);
    }
    void error(const QString& text) override { errors << text; }

    QStringList messages, warnings, errors, deletions;
    QList<int> answers;
    // Run while a message is shown: a real box may hand the keyboard to another window.
    std::function<void()> whileShown;
};

// While it lives, file permissions apply to this thread as they do to any user, even when the
// test runs as root (root's override of them is set aside and given back at the end).
class PermissionsApply
{
public:
    PermissionsApply();
    ~PermissionsApply();
    PermissionsApply(const PermissionsApply&) = delete;
    PermissionsApply& operator=(const PermissionsApply&) = delete;
    bool active() const;

private:
    __user_cap_header_struct m_header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct m_saved[2] = {};
    bool m_lowered = false;
};

// A file's bytes; empty when it cannot be read.
QByteArray readAll(const QString& path);
// Replaces a file's bytes; a failure fails the test that called it.
void writeAll(const QString& path, const QByteArray& bytes);

// Folder of the built template databases net.db1 and fcc.db1.
QString templateDir();
// tests/data in the source tree.
QString testDataDir();
// The shared folder holding fcc/ (real licence files); empty when it is not there.
QString sharedDir();

} // namespace vandrel::test
