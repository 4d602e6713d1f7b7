#include "icon_set.h"

#include "app_icon.h"
#include "icon_files.h"

namespace lumaflux {

QByteArray makeAppIco()
{
    QList<QImage> images;
    for (const int size : {32, 16, 24, 48, 64, 256})
        images << makeAppIcon(size);
    return icoFile(images);
}

QByteArray makeAppIcns()
{
    return icnsFile({
        {"icp4", makeAppIcon(16)}, {"icp5", makeAppIcon(32)}, {"icp6", makeAppIcon(64)}, {"ic07", makeAppIcon(128)},
        {"ic08", makeAppIcon(256)}, {"ic11", makeAppIcon(32)}, // 16 at twice the density
        {"ic12", makeAppIcon(64)},                             // 32 at twice the density
        {"ic13", makeAppIcon(256)},                            // 128 at twice the density
    });
}

} // namespace lumaflux
