#pragma once

// A locale compiled for the tests with localedef into a private folder, so
// that a test can run under it whatever locales the machine has installed:
// LOCPATH=path() and LC_ALL (or LANG, LC_NUMERIC) = name().

#include <QString>
#include <QTemporaryDir>

class BuiltLocale {
public:
    // de_DE.UTF-8, which writes numbers with a decimal comma; built once per
    // test program, on first use.
    static const BuiltLocale& German();
    // tr_TR.ISO-8859-9, whose single-byte tolower turns "I" into a dotless i.
    static const BuiltLocale& Turkish();

    bool isValid() const { return m_error.isEmpty(); }
    // Why it could not be built (localedef or the locale sources missing, ...).
    const QString& error() const { return m_error; }
    const QString& path() const { return m_path; }
    const QString& name() const { return m_name; }

    // Sets LC_NUMERIC of this process to the locale (LOCPATH set to its
    // folder); false when the C library does not take it.
    bool UseForNumbers() const;
    // The same for LC_CTYPE (letter case of single bytes).
    bool UseForLetters() const;

private:
    BuiltLocale(const QString& source, const QString& charmap);

    QTemporaryDir m_dir;
    QString m_path;
    QString m_name;
    QString m_error;
};
