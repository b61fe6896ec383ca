#pragma once

#include <QByteArray>
#include <QTemporaryDir>

#include "util/StopSignals.h"

#include <memory>

// Qt's application object looks, while it starts, for a Flatpak marker in the
// session's runtime folder ($XDG_RUNTIME_DIR). Where no session set that
// variable (cron, CI, ssh without a session, containers), Qt warns on standard
// error and creates /tmp/runtime-<user> for that one look-up. The tool never
// uses a runtime folder itself: while this object lives, a missing or empty
// XDG_RUNTIME_DIR names an empty private folder of its own, so the look-up
// finds nothing, says nothing and leaves nothing behind. Its end removes the
// folder and restores the variable as it was. A variable that is set is left
// alone, and so are Qt's warnings about it. Stop signals wait while the folder
// stands, so that one cannot end the process before the folder is removed.
class StartupRuntimeFolder {
public:
    StartupRuntimeFolder();
    ~StartupRuntimeFolder();
    StartupRuntimeFolder(const StartupRuntimeFolder&) = delete;
    StartupRuntimeFolder& operator=(const StartupRuntimeFolder&) = delete;

private:
    std::unique_ptr<stopsignals::HeldBack> m_stopsWait; // while the folder stands
    std::unique_ptr<QTemporaryDir> m_folder;            // null when the variable was left alone
    bool m_wasSet = false;                              // set but empty, as opposed to unset
};
