#include "movie/EncoderPaths.h"

namespace encoder {

QString EscapePercent(const QString& path)
{
    QString escaped = path;
    return escaped.replace('%', "%%");
}

QString AsEncoderPath(const QString& path)
{
    if (path.startsWith('/'))
        return path;
    const QString firstSegment = path.section('/', 0, 0);
    if (path.startsWith('-') || firstSegment.contains(':'))
        return "./" + path;
    return path;
}

bool HoldsNumberField(const QString& path)
{
    // As ffmpeg's av_get_frame_filename2 reads a path: "%", digits, then "d"
    // is a field, "%%" a literal "%", and anything else after "%" no pattern at all.
    bool field = false;
    for (int i = 0; i < path.size(); ++i) {
        if (path[i] != '%')
            continue;
        int next = i + 1;
        while (next < path.size() && path[next].isDigit() && path[next].unicode() < 128)
            ++next;
        if (next >= path.size())
            return false;
        if (path[next] == 'd')
            field = true;
        else if (path[next] != '%')
            return false;
        i = next;
    }
    return field;
}

} // namespace encoder
