#pragma once

// "Change Archive Comments": every archive's comment replaced by the comment file's text.

#include "batch/Session.h"

namespace quarrow {

// Empties the batch when it ran. A cancelled comment-file dialog (or an unreadable file)
// changes no comment; an empty comment file clears them all.
void UpdateComments(Session& session);

}  // namespace quarrow
