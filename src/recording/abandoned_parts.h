#pragma once
// A take's part file is named after the process that writes it, so that a take cut
// off by a crash or a kill can be told from one that another running copy of the
// player is still writing, and removed when the next take starts.
#include <QString>

namespace lumaflux::recording {

// Removes the temporary files of fileName in folder whose writing process has ended.
// Returns how many were removed.
int removeAbandonedParts(const QString& folder, const QString& fileName);

} // namespace lumaflux::recording
