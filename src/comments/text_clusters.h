#pragma once
// Grapheme clusters: the characters a reader sees. An emoji with a skin tone,
// a family joined by U+200D, a flag of two regional indicators or a letter
// with its combining marks is one cluster of several UTF-16 code units. Counts
// and cuts stay in code units; these move a cut so that no cluster is split.
#include <QStringView>

namespace lumaflux {

// pos when a cluster starts there (or at either end), else the end of the
// cluster that pos falls in.
qsizetype clusterEndFrom(QStringView text, qsizetype pos);

// pos when a cluster starts there (or at either end), else the start of the
// cluster that pos falls in.
qsizetype clusterStartBefore(QStringView text, qsizetype pos);

} // namespace lumaflux
