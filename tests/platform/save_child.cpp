// Saves a file of `size` bytes again and again, alternately all 'A' and all
// 'B', until it is killed. The tests kill it in the middle of a save.
//   qp-save-child <path> <size> unnamed|named|inplace
#include <cstdio>
#include <cstring>

#include "platform/text_file.h"

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: qp-save-child <path> <size> unnamed|named|inplace\n");
        return 2;
    }
    const QString path = QString::fromLocal8Bit(argv[1]);
    const qsizetype size = QByteArray(argv[2]).toLongLong();
    platform::SaveSeamsForTests().unnamedTemporaryFiles = std::strcmp(argv[3], "named") != 0;
    platform::SaveSeamsForTests().folderTakesNewFiles = std::strcmp(argv[3], "inplace") != 0;
    const QByteArray contents[2] = {QByteArray(size, 'A'), QByteArray(size, 'B')};
    for (int i = 0;; i ^= 1) {
        try {
            platform::WriteFileAtomically(path, contents[i]);
        } catch (const platform::FileError& e) {
            std::fprintf(stderr, "%s\n", e.what());
            return 1;
        }
    }
}
