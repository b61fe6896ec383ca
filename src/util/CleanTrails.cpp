#include "util/CleanTrails.h"

#include "util/FolderEntries.h"
#include "util/ImageFormats.h"
#include "util/ToolFiles.h"
#include "util/plUtils.h"

#include <QFile>

#include <cstring>

namespace {

void Log(const char* event) { plUtils::LogMsg(std::string("PellixAnimationConsole::CleanTrails:") + event, false); }

// A staged frame's name after its prefix: digits, ".", an accepted image extension.
bool IsStagedNumberAndExtension(QStringView rest)
{
    const int dot = rest.indexOf('.');
    if (dot <= 0)
        return false;
    for (const QChar c : rest.left(dot)) {
        if (c < '0' || c > '9')
            return false;
    }
    return imageformats::FormatNameOf(rest.mid(dot + 1)) != nullptr;
}

} // namespace

bool IsSweptName(QStringView name)
{
    const QLatin1String stagedPrefix(toolfiles::kStagedPrefix);
    if (name.startsWith(stagedPrefix))
        return IsStagedNumberAndExtension(name.mid(stagedPrefix.size()));
    return name == QLatin1String(toolfiles::kPaletteName);
}

bool CleanTrails(QString folder)
{
    Log("Start");
    // Removal order does not matter, so the folder is read unsorted: the sweep
    // costs one pass over the names even for folders of many thousand frames.
    // Names that do not begin like the tool's own are passed over undecoded
    // (a folder of product frames holds many thousands of them).
    fsutil::ForEachEntryName(folder, [&folder](const char* rawName) {
        if (std::strncmp(rawName, toolfiles::kStagedPrefix, std::strlen(toolfiles::kStagedPrefix)) != 0
            && std::strcmp(rawName, toolfiles::kPaletteName) != 0)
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
