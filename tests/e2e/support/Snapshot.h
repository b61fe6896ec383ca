#pragma once

// What a folder holds, taken before and after a run and compared.

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace e2e {

// Every entry under `root`, by path relative to it: "dir <mode>", "link -> <target>",
// "file <mode>\n" followed by the bytes, or "special <type and mode>" (a FIFO, a device). Top-level names in `skipped`
// are left out.
using Tree = QMap<QString, QByteArray>;
Tree SnapshotTree(const QString& root, const QStringList& skipped = {});

// The entries of the tree whose path `keep` accepts.
Tree Only(const Tree& tree, const std::function<bool(const QString& path)>& keep);
// The entries of the tree at these paths.
Tree Only(const Tree& tree, const QStringList& paths);

struct TreeChanges {
    QStringList added;
    QStringList removed;
    QStringList changed;
    std::string describe() const;
};
TreeChanges CompareTrees(const Tree& before, const Tree& after);
// Success when both snapshots hold the same entries alike; otherwise names
// what was added, removed or changed.
::testing::AssertionResult SameTree(const Tree& before, const Tree& after);

} // namespace e2e
