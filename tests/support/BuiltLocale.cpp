/*
 * Compiles a locale with localedef into a temporary folder and switches a category of the process
 * to it on request. The constructor either finishes the build or leaves a reason in m_error, and
 * the Use methods do nothing but return false once such a reason is set.
 */
#include "support/BuiltLocale.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

#include <clocale>
#include <cstdlib>

const BuiltLocale& BuiltLocale::German()
{
    // A failed build is kept as well, so later calls return the same error without trying again.
    static const BuiltLocale german("de_DE", "UTF-8");
    return german;
}

const BuiltLocale& BuiltLocale::Turkish()
{
    static const BuiltLocale turkish("tr_TR", "ISO-8859-9");
    return turkish;
}

// m_path reads m_dir, so m_dir has to stay declared before it.
BuiltLocale::BuiltLocale(const QString& source, const QString& charmap)
    : m_path(m_dir.path())
    , m_name(source + "." + charmap)
{
    if (!m_dir.isValid()) {
        m_error = "no temporary folder for the locale";
        return;
    }
    const QString localedef = QStandardPaths::findExecutable("localedef");
    if (localedef.isEmpty()) {
        m_error = "localedef is not installed";
        return;
    }
    if (!QFileInfo::exists("/usr/share/i18n/locales/" + source)) {
        m_error = "the locale source " + source + " is missing (Debian's package locales installs it)";
        return;
    }
    QProcess process;
    // Merged so that the error text below includes what localedef writes to stderr.
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(localedef, {"-i", source, "-f", charmap, m_path + "/" + m_name});
    // localedef may end with 1 over warnings about the sources while the locale is complete.
    if (!process.waitForFinished(300000) || !QFileInfo::exists(m_path + "/" + m_name + "/LC_NUMERIC"))
        m_error = "localedef could not build " + m_name + ": " + QString::fromLocal8Bit(process.readAll()).simplified();
}

namespace {

bool UseFor(int category, const QString& path, const QString& name)
{
    ::setenv("LOCPATH", QFile::encodeName(path).constData(), 1);
    // The C library looks in LOCPATH during this call, so the variable must be set first. Neither
    // setting is put back afterwards.
    return std::setlocale(category, QFile::encodeName(name).constData()) != nullptr;
}

} // namespace

bool BuiltLocale::UseForNumbers() const { return isValid() && UseFor(LC_NUMERIC, m_path, m_name); }

bool BuiltLocale::UseForLetters() const { return isValid() && UseFor(LC_CTYPE, m_path, m_name); }
