#include "driver/StartupRuntimeFolder.h"

#include <QDir>
#include <QFile>

namespace {

const char* const kRuntimeVariable = "XDG_RUNTIME_DIR";

} // namespace

StartupRuntimeFolder::StartupRuntimeFolder()
{
    if (!qEnvironmentVariableIsEmpty(kRuntimeVariable))
        return;
    // Empty when $TMPDIR names no folder. Without a temporary folder to be had,
    // the variable is left alone and Qt's own warnings tell about it.
    const QString temporaryFolder = QDir::tempPath();
    if (temporaryFolder.isEmpty())
        return;
    m_stopsWait = std::make_unique<stopsignals::HeldBack>();
    // QTemporaryDir makes the folder with mode 0700, as a runtime folder must be.
    auto folder = std::make_unique<QTemporaryDir>(temporaryFolder + "/PellixAnimationConsole-runtime-XXXXXX");
    if (!folder->isValid()) {
        m_stopsWait.reset();
        return;
    }
    m_wasSet = qEnvironmentVariableIsSet(kRuntimeVariable);
    qputenv(kRuntimeVariable, QFile::encodeName(folder->path()));
    m_folder = std::move(folder);
}

StartupRuntimeFolder::~StartupRuntimeFolder()
{
    if (!m_folder)
        return;
    if (m_wasSet)
        qputenv(kRuntimeVariable, QByteArray());
    else
        qunsetenv(kRuntimeVariable);
    // The folder goes first; only then may a stop that came meanwhile end the process.
    m_folder.reset();
    m_stopsWait.reset();
}
