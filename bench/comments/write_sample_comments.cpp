// Writes the benchmark's comment file for use elsewhere:
//   write_sample_comments OUT.json [COUNT]
#include "comment_file_generator.h"

#include <QFile>

#include <cstdio>
#include <cstdlib>

int main(int argc, char* argv[])
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: write_sample_comments OUT.json [COUNT]\n");
        return 64;
    }
    // Text that is not a number counts as 0, which gives a file of three empty threads.
    const int count = argc > 2 ? std::atoi(argv[2]) : 100000;
    QFile file(QString::fromLocal8Bit(argv[1]));
    // The text is generated only once the output has opened; write returns -1 on failure.
    if (!file.open(QIODevice::WriteOnly) || file.write(lumaflux::bench::generateCommentFile(count)) < 0) {
        std::fprintf(stderr, "cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
