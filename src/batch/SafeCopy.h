#pragma once

// Copy and move of single files that never leave a part-written file under the target's
// name: the copy is written beside the target under a temporary name and renamed over it
// only when complete, so a full disk or a vanished directory leaves an existing target as
// it was.

#include <QString>
#include <functional>

namespace quarrow {

// Copies source to target, replacing a file there. The copy gets the source's
// permissions and modification time. progress receives the percent done after each block.
// False with *error set when anything failed; nothing is left behind then.
bool SafeCopy(const QString& source, const QString& target, QString* error,
              const std::function<void(int)>& progress = {});
// Moves source to target, replacing a file there: a rename on one file system; across
// file systems a safe copy whose size is checked before the source is removed.
bool SafeMove(const QString& source, const QString& target, QString* error,
              const std::function<void(int)>& progress = {});
// True when both paths name the same file, through links and different spellings too.
bool SameFile(const QString& a, const QString& b);

}  // namespace quarrow
