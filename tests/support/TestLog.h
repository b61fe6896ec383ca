#pragma once

// The run log of a unit test: opened on a file in a temporary folder, and
// read back as messages without their time stamps.

#include "util/plUtils.h"

#include <QString>
#include <QTemporaryDir>

#include <fstream>
#include <string>
#include <vector>

// The lines of a text file.
inline std::vector<std::string> ReadLines(const std::string& path)
{
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

class TestLog {
public:
    TestLog()
    {
        Close();
        if (m_folder.isValid())
            plUtils::InitLog(path().toStdString(), true);
    }
    ~TestLog() { Close(); }
    TestLog(const TestLog&) = delete;
    TestLog& operator=(const TestLog&) = delete;

    bool isValid() const { return m_folder.isValid(); }
    // The temporary folder, which holds the log and is free for the test's own files.
    QString folder() const { return m_folder.path(); }
    QString path() const { return folder() + "/PellixMovieConsole_Log.txt"; }

    // Starts the log afresh, as a run that has not logged yet.
    void Restart()
    {
        Close();
        QFile::remove(path());
        plUtils::InitLog(path().toStdString(), true);
    }

    // The messages logged so far, after "[h:m:s, d-m-yyyy] "; closes the stream so they are on disk.
    std::vector<std::string> Messages() const
    {
        Close();
        std::vector<std::string> messages;
        for (const std::string& line : ReadLines(path().toStdString())) {
            const auto end = line.find("] ");
            messages.push_back(end == std::string::npos ? line : line.substr(end + 2));
        }
        return messages;
    }

private:
    static void Close()
    {
        plUtils::m_Logfile.close();
        plUtils::m_Logfile.clear();
    }

    QTemporaryDir m_folder;
};
