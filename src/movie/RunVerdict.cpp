/*
 * Turns the observations of one encoder run into a single reason for its failure, or an empty
 * text. The checks run in a fixed order and the first that applies wins: first how the run ended
 * and what became of its output, then its frames. Both public questions about a run rest on the
 * same two helpers, so they cannot disagree. MovieFrameProblem stands apart and compares only two
 * counts.
 */
#include "movie/RunVerdict.h"

namespace encoder {

namespace {

// Reasons for a run to fail about its frames, after every other reason.
QString MissingFramesReason(const RunOutcome& outcome)
{
    if (!outcome.decodeError.isEmpty())
        return "the encoder ended with code 0 but could not decode a frame: " + outcome.decodeError;
    // A count of -1 means the encoder printed none, which is no sign of missing frames. With 12
    // handed over, a report of 11 fails the run.
    if (outcome.framesReported >= 0 && outcome.framesReported < outcome.framesHandedOver)
        return QString("the encoder ended with code 0 but wrote %1 of %2 frames")
            .arg(outcome.framesReported)
            .arg(outcome.framesHandedOver);
    return QString();
}

// The order matters: a run that was stopped may also carry a crash or an exit code, and the stop
// must be named as the cause. The output is looked at only after exit code 0.
QString RunProblemReason(const RunOutcome& outcome)
{
    if (!outcome.started)
        return "the encoder could not be started: " + outcome.startError;
    if (outcome.stopRequested)
        return "the encoder was stopped on request";
    if (outcome.stoppedWithoutProgress)
        return QString("the encoder made no progress for %1 s (raise the limit with PELLIX_ENCODER_TIMEOUT=SECONDS, "
                       "0 for none)")
            .arg(outcome.limitMs / 1000);
    if (outcome.crashed)
        return "the encoder was killed by a signal";
    if (outcome.exitCode != 0)
        return QString("the encoder ended with exit code %1").arg(outcome.exitCode)
            + (outcome.lastError.isEmpty() ? QString() : ": " + outcome.lastError);
    // An empty expected path skips both this check and the one for size.
    if (!outcome.expectedOutput.isEmpty() && !outcome.outputExists)
        return "the encoder ended with code 0 but wrote no output file " + outcome.expectedOutput;
    if (!outcome.expectedOutput.isEmpty() && outcome.outputSize == 0)
        return "the encoder ended with code 0 but left an empty output file " + outcome.expectedOutput;
    if (!outcome.writeError.isEmpty())
        return "the encoder ended with code 0 but could not finish its output: " + outcome.writeError;
    return QString();
}

} // namespace

QString RunFailureReason(const RunOutcome& outcome)
{
    const QString problem = RunProblemReason(outcome);
    return problem.isEmpty() ? MissingFramesReason(outcome) : problem;
}

bool FramesWentMissing(const RunOutcome& outcome)
{
    // Missing frames count only when nothing else went wrong: with exit code 1 and a decoding
    // error this is false.
    return RunProblemReason(outcome).isEmpty() && !MissingFramesReason(outcome).isEmpty();
}

QString MovieFrameProblem(int packets, int handedOver)
{
    // More packets than frames handed over are accepted; only a shortfall is a problem.
    if (packets >= handedOver)
        return QString();
    return QString("the movie holds %1 of %2 frames").arg(packets).arg(handedOver);
}

} // namespace encoder
