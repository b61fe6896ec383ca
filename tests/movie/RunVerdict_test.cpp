/*
 * Checks how the observations in an encoder::RunOutcome become a verdict. RunFailureReason gives
 * an empty text for a good run, else one line with the reason that ranks first when several hold.
 * FramesWentMissing singles out runs whose only fault is lost frames, and MovieFrameProblem
 * compares the count found in the movie with the count handed over. The tables start from a fresh
 * outcome and set just the fields a case needs, so they also depend on the default values of
 * RunOutcome.
 */
#include "movie/RunVerdict.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

// ---------------------------------------------------------------------------
// Why a run failed: one line, naming what was observed.

TEST(EncoderRunFailure, OneReasonPerFailureKind)
{
    // A fresh outcome must count as success. Otherwise the cases below could pass because of a
    // default value and not because of the field they set.
    encoder::RunOutcome ok;
    EXPECT_TRUE(encoder::RunFailureReason(ok).isEmpty());

    // An expected output that exists and holds bytes adds no reason of its own.
    encoder::RunOutcome wroteOutput;
    wroteOutput.expectedOutput = "/data/out/anim.gif";
    wroteOutput.outputExists = true;
    wroteOutput.outputSize = 1234;
    EXPECT_TRUE(encoder::RunFailureReason(wroteOutput).isEmpty());

    struct FailureCase {
        const char* name;
        std::function<void(encoder::RunOutcome&)> set;
        // A part of the reason that must appear in it; the rest of the wording is left free.
        QString mentions;
    };
    const std::vector<FailureCase> cases = {
        {"not started",
         [](auto& o) {
             // The system's own error text has to reach the reason, not just the fact that nothing
             // started.
             o.started = false;
             o.startError = "No such file or directory";
         },
         "No such file or directory"},
        {"no progress",
         [](auto& o) {
             o.stoppedWithoutProgress = true;
             // The limit is held in milliseconds but told in seconds: 30000 becomes "30 s".
             o.limitMs = 30000;
         },
         // Names the setting and how to raise it.
         "the encoder made no progress for 30 s (raise the limit with PELLIX_ENCODER_TIMEOUT=SECONDS, 0 for none)"},
        // Killed after the grace once stopped: the lack of progress is the reason.
        {"no progress then killed",
         [](auto& o) {
             o.stoppedWithoutProgress = true;
             o.limitMs = 5000;
             o.crashed = true;
         },
         "no progress for 5 s"},
        // Terminated on request (a signal to the tool): the request is the reason.
        {"stop requested",
         [](auto& o) {
             o.stopRequested = true;
             o.crashed = true;
         },
         "stopped on request"},
        {"signal", [](auto& o) { o.crashed = true; }, "signal"},
        {"exit code", [](auto& o) { o.exitCode = 3; }, "3"},
        {"exit code before missing output",
         [](auto& o) {
             // Two reasons hold at once here. The exit code must win, since a missing file is only
             // what follows from an encoder that failed.
             o.exitCode = 1;
             o.expectedOutput = "/o/a.gif";
             o.outputExists = false;
         },
         "exit code"},
        {"no output file",
         [](auto& o) {
             o.expectedOutput = "/data/out/anim.gif";
             o.outputExists = false;
             o.outputSize = 0;
         },
         "/data/out/anim.gif"},
        {"empty output file",
         [](auto& o) {
             // Leaves outputExists at its default, so the zero size alone has to make this a
             // failure; the reason still names the path.
             o.expectedOutput = "/data/out/anim.mp4";
             o.outputSize = 0;
         },
         "/data/out/anim.mp4"},
        {"output not finished",
         [](auto& o) { o.writeError = "Error writing trailer of out.avi: No space left on device"; },
         "No space left on device"},
        {"frame not decoded",
         [](auto& o) { o.decodeError = "Error while decoding stream #0:0: Invalid data found when processing input"; },
         "could not decode a frame: Error while decoding stream #0:0"},
        {"fewer frames written",
         [](auto& o) {
             // The encoder's own count is 11 where 12 frames went in. With exit code 0 and no
             // error line, this comparison is the only sign of the loss.
             o.framesReported = 11;
             o.framesHandedOver = 12;
         },
         "wrote 11 of 12 frames"},
        {"exit code before an undecoded frame",
         [](auto& o) {
             // The exit code outranks the decode error, as it outranks a missing output.
             o.exitCode = 1;
             o.decodeError = "Error while";
         },
         "exit code 1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        encoder::RunOutcome outcome;
        c.set(outcome);
        const QString reason = encoder::RunFailureReason(outcome);
        EXPECT_FALSE(reason.isEmpty());
        // The reason must stay a single line, whatever error text was put into it.
        EXPECT_FALSE(reason.contains('\n'));
        EXPECT_TRUE(reason.contains(c.mentions)) << reason.toStdString();
    }
}

TEST(EncoderRunFailure, ReasonsAreDistinct)
{
    // One setter for each of eight kinds of failure. The missing and the empty output use the same
    // path, so their reasons can differ only by wording; the empty one relies on outputExists
    // being true by default.
    std::vector<std::function<void(encoder::RunOutcome&)>> kinds = {
        [](auto& o) { o.started = false; },
        [](auto& o) {
            o.stoppedWithoutProgress = true;
            o.limitMs = 30000;
        },
        [](auto& o) { o.crashed = true; },
        [](auto& o) { o.exitCode = 1; },
        [](auto& o) {
            o.expectedOutput = "/o/a.gif";
            o.outputExists = false;
        },
        [](auto& o) {
            o.expectedOutput = "/o/a.gif";
            o.outputSize = 0;
        },
        [](auto& o) { o.writeError = "Error closing file a.gif: No space left on device"; },
        [](auto& o) { o.decodeError = "Error while decoding stream #0:0"; },
        [](auto& o) {
            o.framesReported = 1;
            o.framesHandedOver = 12;
        },
    };
    QStringList reasons;
    for (const auto& set : kinds) {
        encoder::RunOutcome outcome;
        set(outcome);
        reasons << encoder::RunFailureReason(outcome);
    }
    // Two kinds sharing a text would shrink the list below the number of setters, and the size
    // check would fail.
    reasons.removeDuplicates();
    EXPECT_EQ(reasons.size(), static_cast<int>(kinds.size()));
}

// ---------------------------------------------------------------------------
// Frames that went missing on the way: a frame not decoded, or too few written.

TEST(EncoderRunFailure, FramesGoMissingOnlyWhenNothingElseWentWrong)
{
    // True is expected only where lost frames are the sole thing wrong; any other failure recorded
    // beside them turns the answer to false.
    const struct {
        const char* name;
        std::function<void(encoder::RunOutcome&)> set;
        bool missing;
    } cases[] = {
        {"success", [](auto&) {}, false},
        {"decode error", [](auto& o) { o.decodeError = "Error while decoding stream #0:0"; }, true},
        // ffmpeg says so of some whole JPEG files too: the frames are looked at instead.
        {"frame seemingly read in part", [](auto& o) { o.partialFrame = "EOI missing, emulating"; }, false},
        {"fewer written than handed over",
         [](auto& o) {
             // 4 of 12 written, with nothing else wrong: frames were lost.
             o.framesReported = 4;
             o.framesHandedOver = 12;
         },
         true},
        {"as many as handed over",
         [](auto& o) {
             o.framesReported = 12;
             o.framesHandedOver = 12;
         },
         false},
        {"more than handed over (frames repeated)",
         [](auto& o) {
             // Only a shortfall counts. An encoder may repeat frames to fill its rate, so 30
             // written for 12 handed over is no loss.
             o.framesReported = 30;
             o.framesHandedOver = 12;
         },
         false},
        {"no count printed",
         [](auto& o) {
             // -1 means no count was printed. Compared as a plain number it would be below 12 and
             // wrongly report lost frames.
             o.framesReported = -1;
             o.framesHandedOver = 12;
         },
         false},
        {"exit code as well",
         [](auto& o) {
             // The exit code already explains the run, so the decode error beside it does not make
             // this a case of missing frames.
             o.exitCode = 1;
             o.decodeError = "Error while decoding";
         },
         false},
        {"stopped as well",
         [](auto& o) {
             // 0 of 3 is a shortfall too, but a run stopped half-way is expected to have written
             // fewer; the stop is the cause.
             o.stoppedWithoutProgress = true;
             o.framesReported = 0;
             o.framesHandedOver = 3;
         },
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        encoder::RunOutcome outcome;
        c.set(outcome);
        EXPECT_EQ(encoder::FramesWentMissing(outcome), c.missing);
    }
    // The same line must not fail the run either: partialFrame alone leaves the reason empty.
    encoder::RunOutcome seeminglyPartial;
    seeminglyPartial.partialFrame = "EOI missing, emulating";
    EXPECT_TRUE(encoder::RunFailureReason(seeminglyPartial).isEmpty());
}

// The encoder's own last error line follows the exit code.
TEST(EncoderRunFailure, ExitCodeReasonNamesTheEncodersLastErrorLine)
{
    // Without an error line the reason ends after the code, with no colon left hanging; with one,
    // the line follows after ": ".
    encoder::RunOutcome failed;
    failed.exitCode = 1;
    EXPECT_EQ(encoder::RunFailureReason(failed).toStdString(), "the encoder ended with exit code 1");
    failed.lastError = "Error while filtering: Internal bug, should not have happened";
    EXPECT_EQ(encoder::RunFailureReason(failed).toStdString(),
              "the encoder ended with exit code 1: Error while filtering: Internal bug, should not have happened");
}

// The count here comes from the movie itself, not from what the encoder reported. Fewer frames
// than handed over is a problem, while an equal or larger count, such as 24 for 12, gives an empty
// text.
TEST(EncoderFrameCount, MovieHoldsFewerFramesThanHandedOver)
{
    EXPECT_EQ(encoder::MovieFrameProblem(1, 12).toStdString(), "the movie holds 1 of 12 frames");
    EXPECT_EQ(encoder::MovieFrameProblem(11, 12).toStdString(), "the movie holds 11 of 12 frames");
    EXPECT_TRUE(encoder::MovieFrameProblem(12, 12).isEmpty());
    EXPECT_TRUE(encoder::MovieFrameProblem(24, 12).isEmpty());
}

} // namespace
