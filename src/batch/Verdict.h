#pragma once

// What a batch step concluded of one archive, and the word for it in the console's JSON.

#include <QString>

namespace quarrow {

enum class Verdict {
    Good,
    Bad,          // its bytes are damaged, or it is no archive at all
    Skipped,      // tested OK, some files left out (not found, not chosen)
    Unsupported,  // a format or method Quarrow cannot read: never called bad
    Encrypted,    // encrypted files untested for want of the password; the rest tested OK
    Done,         // a step that judges nothing went through
    Failed,       // a step did not do what was asked
};

// "good", "bad", "skipped", "unsupported", "encrypted", "done", "failed".
QString VerdictName(Verdict verdict);

}  // namespace quarrow
