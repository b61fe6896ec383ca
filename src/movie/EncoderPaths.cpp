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

} // namespace encoder
