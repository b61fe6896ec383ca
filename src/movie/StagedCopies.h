#pragma once

#include <QStringList>

// The one owner of a job's staged copies: it removes every copy listed when
// told to, or else when it goes away, so that no path out of the job (a
// failed staging, a missing encoder, an exception) leaves one behind. The
// list itself is left as it is.
class StagedCopies {
public:
    explicit StagedCopies(const QStringList& copies) : m_copies(copies) {}
    ~StagedCopies() { RemoveAll(); }
    StagedCopies(const StagedCopies&) = delete;
    StagedCopies& operator=(const StagedCopies&) = delete;

    // Removes every copy listed so far, once; a removal that fails is ignored.
    void RemoveAll();

private:
    const QStringList& m_copies;
    bool m_removed = false;
};
