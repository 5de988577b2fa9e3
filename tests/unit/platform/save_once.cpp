// One save through the program's one writer, for a test that watches the
// system calls it makes: save_once PATH TEXT.
#include "platform/AtomicFile.h"

#include <QByteArray>
#include <QFile>

int main(int argc, char **argv)
{
    if (argc != 3)
        return 2;
    return Quillory::AtomicFile::write(QFile::decodeName(argv[1]), QByteArray(argv[2])) ? 0 : 1;
}
