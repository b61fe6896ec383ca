/*
 * Checks the functions that pick one fact out of what ffmpeg printed on standard error: a frame
 * number, the line that explains a failure, or the sign of a damaged frame. Most tests are tables
 * of printed text and expected result, and one reads captured output from files. The functions
 * that take a whole text treat a carriage return as a line end just like a newline, since
 * statistics lines end that way. Where nothing fits, a number comes back as -1 and a line as the
 * empty string. KindOfMessage judges a single line, and its kinds match what LastErrorLine is
 * expected to skip or return.
 */
#include "movie/FfmpegMessages.h"

#include <QFile>

#include <gtest/gtest.h>

namespace {

// The frame count of ffmpeg's last statistics line, as it overwrites the line with carriage returns.
TEST(FfmpegMessages, FrameFromTheLastStatisticsLine)
{
    // The last statistics line counts: "frame=    1", a carriage return and "frame=   12" give 12,
    // although a summary line follows. 0 is a real count, so -1 stands for none. 2147483647 is the
    // largest 32-bit int; one more gives -1 and must not wrap round to some other number. Text
    // without digits and a negative number give -1 too.
    const struct {
        const char* printed;
        int frame;
    } cases[] = {
        {"frame=   57 fps=0.0 q=-0.0 size=N/A time=00:00:02.28", 57},
        {"frame=    1 fps=0.0\rframe=   12 fps=9.1 q=-0.0 Lsize=  52kB\nvideo:52kB audio:0kB\n", 12},
        {"frame=0 fps=0.0", 0},
        {"frame=2147483647 fps=0.0", 2147483647},
        {"frame=2147483648 fps=0.0", -1},
        {"frame=   N/A fps=0.0", -1},
        {"frame=", -1},
        {"frame=  -3", -1},
        {"[mjpeg @ 0x1] EOI missing, emulating\n", -1},
        {"", -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.printed);
        EXPECT_EQ(ffmpeg::FrameFromStatistics(c.printed), c.frame);
    }
}

TEST(FfmpegMessages, OutputWriteErrorIsFoundInWhatTheEncoderPrinted)
{
    // The first matching line wins. On a full disk both the trailer and the closing of the file
    // fail, and the trailer line, printed first, is returned. The carriage return after "frame=
    // 3" has to split the text there, or the statistics would become part of the error. A line
    // ended by "\r\n" comes back without either character. A complaint about skipped frames is no
    // write error.
    const struct {
        const char* printed;
        const char* error;
    } cases[] = {
        {"", ""},
        {"frame=   12 fps=0.0 q=-0.0 Lsize=  52kB time=00:00:00.75\n", ""},
        {"[avi @ 0x1] Too large number of skipped frames\n", ""},
        {"frame=    3\rError writing trailer of /o/a.avi: No space left on device\nError closing file /o/a.avi: "
         "No space left on device\n",
         "Error writing trailer of /o/a.avi: No space left on device"},
        {"Error closing file a.gif: Input/output error\r\n", "Error closing file a.gif: Input/output error"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.printed);
        // Compared as std::string, so that a failed check prints readable text and not the single
        // elements of a QString.
        EXPECT_EQ(ffmpeg::OutputWriteError(c.printed).toStdString(), c.error);
    }
}

// What ffmpeg 5.1 printed when it failed, and the line that tells why.
TEST(FfmpegMessages, LastErrorLineSkipsReportsAndFollowUps)
{
    // The search runs for the last line that is neither report nor follow-up. In the frame rate
    // case that passes over "Conversion failed!", the output stream line and the header line, and
    // ends at the [mxf] line. In the missing folder case the very last line is already the answer.
    // Statistics printed after an error must not hide it, and a text of reports alone gives the
    // empty string.
    const struct {
        const char* name;
        const char* printed;
        const char* line;
    } cases[] = {
        {"GIF of frames in two sizes",
         "Error while filtering: Internal bug, should not have happened\n"
         "Failed to inject frame into filter network: Internal bug, should not have happened\n"
         "Error while processing the decoded data for stream #0:0\n",
         "Error while filtering: Internal bug, should not have happened"},
        {"output folder missing",
         "Input #0, image2, from '/w/_console_pltImgTemp_%1d.png':\n  Duration: 00:00:00.38, start: 0.000000\n"
         "  Stream #0:0: Video: png, rgb24(pc), 320x240\n/o/nodir/o.mp4: No such file or directory\n",
         "/o/nodir/o.mp4: No such file or directory"},
        {"container that cannot take the frame rate",
         "[mxf @ 0x1] Unsupported frame rate 16/1.\nCould not write header for output file #0 (incorrect codec "
         "parameters ?): Invalid argument\nError initializing output stream 0:0 -- x\nConversion failed!\n",
         "[mxf @ 0x1] Unsupported frame rate 16/1."},
        {"statistics after the error, carriage returns between them",
         "[image2 @ 0x1] Could not open file : /o/a.png\rframe=   12 fps=0.0 q=-0.0 size=N/A\r"
         "video:12kB audio:0kB\n",
         "[image2 @ 0x1] Could not open file : /o/a.png"},
        {"nothing but a report", "  Stream #0:0: Video: png\nframe=   12 fps=0.0\r", ""},
        {"nothing", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ffmpeg::LastErrorLine(c.printed).toStdString(), c.line);
    }
}

// What ffmpeg 5.1 printed on standard error in real failed runs (captured
// into tests/movie/ffmpeg-messages), and the line the failure reason takes.
TEST(FfmpegMessages, LastErrorLineOfCapturedRuns)
{
    // The pointers in brackets are part of the expected text and differ from run to run, so a
    // capture made anew needs its row changed too.
    const struct {
        const char* capture;
        const char* line;
    } cases[] = {
        // 40 noisy frames to MP4 on a 200 KiB tmpfs; libx264's statistics come after the error.
        {"full_disk_mp4.txt", "Error closing file full/o.mp4: No space left on device"},
        // Text files named .png, to MP4 and the GIF palette run.
        {"text_named_png_mp4.txt", "Error while decoding stream #0:0: Invalid data found when processing input"},
        {"text_named_png_gif_palette.txt",
         "Error while decoding stream #0:0: Invalid data found when processing input"},
        // JPEG data named .gif, read as GIF frames by the palette run.
        {"jpeg_named_gif_gif_palette.txt", "[buffer @ 0x558b52278cc0] Error setting option video_size to value 0x0."},
        {"odd_width_mp4.txt", "[libx264 @ 0x558126140d40] width not divisible by 2 (321x241)"},
        {"unknown_container.txt", "[NULL @ 0x558d74fbc540] Unable to find a suitable output format for 'o.xyz'"},
        {"output_exists_mp4.txt", "File 'o.mp4' already exists. Overwrite? [y/N] Not overwriting - exiting"},
        {"two_sizes_gif.txt", "Error while filtering: Internal bug, should not have happened"},
        // Photos turned by their orientation tag: the scaler's warnings are no errors.
        {"rotated_photos_gif.txt", "Error while filtering: Internal bug, should not have happened"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.capture);
        QFile file(QString(PELLIX_TEST_SOURCE_DIR) + "/tests/movie/ffmpeg-messages/" + c.capture);
        // This leaves the whole test at the first capture that cannot be opened, and the captures
        // after it go unchecked. Going on would compare the expected line with the result for an
        // empty text.
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(ffmpeg::LastErrorLine(file.readAll()).toStdString(), c.line);
    }
}

// Each kind of line, from those captures and from other encoders.
TEST(FfmpegMessages, KindOfMessage)
{
    using ffmpeg::MessageKind;
    // Neither the start of a line nor its shape settles the kind. Lines from [libx264] are reports
    // or other messages, "Error writing trailer" is an error but "Error marking filters" a
    // follow-up. "o.xyz: Invalid argument" is a follow-up, while "/o/o.mp4: Permission denied" has
    // the same form and is an error, because its reason says what went wrong. The image sequence
    // pattern message sounds like a complaint but counts as a report.
    const struct {
        const char* line;
        MessageKind kind;
    } cases[] = {
        {"[libx264 @ 0x56381bdd3980] kb/s:619.09", MessageKind::Report},
        {"[libx264 @ 0x56381bdd3980] frame I:1     Avg QP:17.16  size: 13742", MessageKind::Report},
        {"[libx264 @ 0x56381bdd3980] mb P  I16..4:  0.0%  0.2%  0.0%  P16..4:  2.9%", MessageKind::Report},
        {"frame=   40 fps=4.8 q=-1.0 Lsize=       0kB time=00:00:02.31", MessageKind::Report},
        {"video:4296kB audio:0kB subtitle:0kB other streams:0kB global headers:0kB", MessageKind::Report},
        {"    Last message repeated 37 times", MessageKind::Report},
        {"[image2 @ 0x1] The specified filename 'pal.png' does not contain an image sequence pattern or a pattern "
         "is invalid.",
         MessageKind::Report},
        {"Conversion failed!", MessageKind::FollowUp},
        {"Error marking filters as finished", MessageKind::FollowUp},
        {"Cannot determine format of input stream 0:0 after EOF", MessageKind::FollowUp},
        {"[graph 0 input from stream 0:0 @ 0x1] Error applying options to the filter.", MessageKind::FollowUp},
        {"o.xyz: Invalid argument", MessageKind::FollowUp},
        {"av_interleaved_write_frame(): No space left on device", MessageKind::Error},
        {"Error writing trailer of full/o.mp4: No space left on device", MessageKind::Error},
        {"/o/o.mp4: Permission denied", MessageKind::Error},
        {"[png @ 0x1] Invalid PNG signature 0x68656C6C6F207468.", MessageKind::Error},
        {"[gif @ 0x1] cannot decode frame without keyframe", MessageKind::Error},
        {"[swscaler @ 0x1] [swscaler @ 0x2] deprecated pixel format used, make sure you did set range correctly",
         MessageKind::Other},
        {"[libx264 @ 0x1] -qscale is ignored, -crf is recommended.", MessageKind::Other},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(ffmpeg::KindOfMessage(c.line), c.kind);
    }
}

TEST(FfmpegMessages, DecodeErrorIsTheFirstSuchLine)
{
    // Only the line that speaks of decoding a stream counts: "[png @ 0x1] chunk too big" comes
    // earlier and is passed over. Of two such lines the first is kept, so the one ending in
    // "second" is never returned. A lone carriage return at the end is cut off.
    const struct {
        const char* printed;
        const char* line;
    } cases[] = {
        {"", ""},
        {"frame=   12 fps=0.0 q=-0.0 Lsize=  52kB\n", ""},
        {"[png @ 0x1] chunk too big\nError while decoding stream #0:0: Invalid data found when processing input\n"
         "frame=   12\rError while decoding stream #0:0: second\n",
         "Error while decoding stream #0:0: Invalid data found when processing input"},
        {"Error while decoding stream #0:0: Invalid data\r", "Error while decoding stream #0:0: Invalid data"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.printed);
        EXPECT_EQ(ffmpeg::DecodeErrorLine(c.printed).toStdString(), c.line);
    }
}

// What ffmpeg 5.1 printed for JPEG frames cut short or damaged, which it
// draws from what there is, and for sound ones.
TEST(FfmpegMessages, PartialFrameIsTheFirstLineSayingSo)
{
    // The line comes back without its bracketed prefix. It need not start a line of the text: in
    // the second case the [mjpeg] message follows the statistics on the same line, and "error
    // count: 65" must still be found. "overread 8" alone does not count, so the first case gives
    // the message after it. With two signs in one text the earlier wins, whichever kind it is. A
    // frame that was not decoded at all gives nothing here; DecodeErrorLine finds that one.
    const struct {
        const char* name;
        const char* printed;
        const char* line;
    } cases[] = {
        {"cut short, GIF list", "[mjpeg @ 0x1] overread 8\n[mjpeg @ 0x1] EOI missing, emulating\n",
         "EOI missing, emulating"},
        {"damaged, after a statistics line",
         "frame=    1 fps=0.0 q=0.0 size=       0kB time=00:00:00.00 bitrate=N/A speed=N/A    "
         "[mjpeg @ 0x1] error count: 65\n[mjpeg @ 0x1] error y=4 x=16\n",
         "error count: 65"},
        {"the earlier of both", "[mjpeg @ 0x1] error count: 3\r[mjpeg @ 0x2] EOI missing, emulating\n",
         "error count: 3"},
        {"sound JPEG frames",
         "[swscaler @ 0x1] deprecated pixel format used, make sure you did set range correctly\n"
         "    Last message repeated 3 times\nframe=   12 fps=0.0 q=-0.0 Lsize=  52kB\n",
         ""},
        {"damaged GIF data", "[gif @ 0x1] LZW decode failed\nframe=   12 fps=0.0 q=-0.0 Lsize=  52kB\n",
         "LZW decode failed"},
        {"damaged TIFF data", "[tiff @ 0x1] Copy went out of bounds\n", "Copy went out of bounds"},
        {"damaged TIFF runs", "[tiff @ 0x1] Run went out of bounds\n", "Run went out of bounds"},
        {"a frame not decoded is another matter",
         "[png @ 0x1] chunk too big\nError while decoding stream #0:0: Invalid data found when processing input\n", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ffmpeg::PartialFrameLine(c.printed).toStdString(), c.line);
    }
}

} // namespace
