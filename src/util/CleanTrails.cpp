#include "util/CleanTrails.h"

#include "util/FolderEntries.h"
#include "util/ImageFormats.h"
#include "util/plUtils.h"

#include <QFile>

#include <cstring>

#include <string.h>

namespace {

void Log(const char* event) { plUtils::LogMsg(std::string("PellixAnimationConsole::CleanTrails:") + event, false); }

// The extension test on a name's raw bytes, for the sweep to pass over most
// names without decoding them; the five extensions are ASCII.
bool KeptBySweep(const char* rawName)
{
    const char* dot = std::strrchr(rawName, '.');
    return dot && imageformats::KeptBySweep(dot + 1);
}

} // namespace

bool IsSweptName(const QString& name)
{
    // The names a QDir listing with "*.*" and without hidden entries would show.
    if (name.startsWith('.') || !name.contains('.'))
        return false;
    return !imageformats::KeptBySweep(imageformats::ExtensionOf(name)) && name.contains("pltImg", Qt::CaseInsensitive);
}

bool CleanTrails(QString folder)
{
    Log("Start");
    // Removal order does not matter, so the folder is read unsorted: the sweep
    // costs one pass over the names even for folders of many thousand frames.
    // Names without the marker's letters are passed over before being decoded.
    fsutil::ForEachEntryName(folder, [&folder](const char* rawName) {
        if (!strcasestr(rawName, "pltimg") || KeptBySweep(rawName))
            return;
        const QString name = QFile::decodeName(rawName);
        if (!IsSweptName(name))
            return;
        const QString path = folder + "/" + name;
        if (fsutil::IsPlainFile(path))
            QFile::remove(path);
    });
    Log("End");
    return true;
}
