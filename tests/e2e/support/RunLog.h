#pragma once

// The run log: its messages without time stamps, the prefixes its lines
// carry, its opening lines, and matching its messages against expected ones.

#include "support/E2eSupport.h"

#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

namespace e2e {

// The messages of a run log without their time stamps, in order. A line that
// does not carry a well-formed "[h:m:s, d-m-yyyy] " stamp comes back as
// "MALFORMED: " + the line, so that comparisons fail on it.
QStringList LogMessages(const QString& logFile);
// The messages of the run log in `folder`.
QStringList LogIn(const QString& folder);
// Every run log under the folder, subfolders included.
QStringList LogFilesUnder(const QString& folder);

// The prefixes of the job's lines, of the movie job's and of its encoder runs'.
inline const QString kJob = QStringLiteral("PellixAnimationConsole::");
inline const QString kCreator = QStringLiteral("PellixAnimationConsole::p3dAviCreator::");
inline const QString kRunner = QStringLiteral("PellixAnimationConsole::p3dAviCreator::RunExternalApp():");

// The first lines of every log: the version, the platform and the argument
// line, whose text (the tool's path and its arguments) is `argsLine`.
QStringList LogOpening(const QString& argsLine);

// Whether a message matches an expected line: "text*" matches every message
// beginning with text, "~text" every message containing it, anything else
// only itself.
bool LineMatches(const QString& message, const QString& expected);
// Success when the messages match the expected lines one for one.
::testing::AssertionResult LogMatches(const QStringList& messages, const QStringList& expected);
// Success when the messages hold lines matching the expected ones in this
// order, others possibly between them.
::testing::AssertionResult LogHoldsInOrder(const QStringList& messages, const QStringList& expected);

} // namespace e2e
