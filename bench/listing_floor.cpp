// listing_floor FOLDER
//
// Lists FOLDER the way the tool lists its image folder and sweeps its working
// folder: QDir with the name filter "*.*", files only, no symbolic links, no
// "." and "..", sorted by name ignoring case. Prints the number of entries.
// Nothing else happens, so its time and memory are the floor for a tool run
// that has to list the same folder.

#include <QDir>
#include <QString>
#include <QStringList>

#include <cstdio>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: listing_floor FOLDER\n");
        return 2;
    }
    const QDir folder(QString::fromLocal8Bit(argv[1]), QStringLiteral("*.*"), QDir::Name | QDir::IgnoreCase,
                      QDir::Files | QDir::NoSymLinks | QDir::NoDotAndDotDot);
    const QStringList names = folder.entryList();
    std::printf("%d\n", names.size());
    return 0;
}
