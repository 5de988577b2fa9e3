// One save (or one move) through the program's one writer, for a test that
// watches the system calls it makes: save_once PATH TEXT, or
// save_once --move FROM TO.
#include "platform/AtomicFile.h"

#include <QByteArray>
#include <QFile>

#include <cstring>

int main(int argc, char **argv)
{
    if (argc != 3 && argc != 4)
        return 2;
    if (argc == 4 && std::strcmp(argv[1], "--move") == 0)
        return Quillory::AtomicFile::move(QFile::decodeName(argv[2]), QFile::decodeName(argv[3])) ? 0 : 1;
    if (argc != 3)
        return 2;
    return Quillory::AtomicFile::write(QFile::decodeName(argv[1]), QByteArray(argv[2])) ? 0 : 1;
}
